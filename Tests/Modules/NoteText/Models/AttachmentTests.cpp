/*
 * Checks how an attachment value is stored in a dictionary, how its blob file name is put
 * together, how display sizes are parsed and how two edited copies are merged. Several tests start
 * from photo(), which fixes both identifiers so that expected texts such as "B.JPG" can be written
 * out in full. Setters then change a local value, and getters or a dictionary round trip are
 * compared with constants. The tests share no mutable state, so their order does not matter.
 */
#include "Models/Attachment.h"
#include "Modules/NoteText/Models/ModelTestSupport.h"

#include <QUrl>
#include <gtest/gtest.h>
#include "Core/FoundationBundle.h"
#include "OrvexFoundation/Text/Localization.h"
#include "OrvexFoundation/Core/RawRepresentable.h"
#include "Support/TestSupport.h"

namespace ondrix {
// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of the
// type. Without it a failed comparison would print a generic form instead of the description.
inline void PrintTo(const Attachment &attachment, std::ostream *os) { *os << attachment.description().toStdString(); }
} // namespace ondrix

using namespace ondrix;
using DisplaySize = Attachment::DisplaySize;
using DisplayStyle = Attachment::DisplayStyle;

namespace {

// "A" becomes the identifier and "B" the blob identifier, which is why expected blob names below
// begin with "B". With no argument the attachment has no original file name at all, which differs
// from having one without an extension.
Attachment photo(const std::optional<QString> &originalFilename = std::nullopt) {
    Attachment attachment(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("PARA"), QStringLiteral("S"));
    attachment.setOriginalFilename(originalFilename);
    return attachment;
}

} // namespace

TEST(AttachmentTests, TheStoredDictionaryReadsAndIsWrittenBackUnchanged) {
    modeltests::expectStoredDictionaryReadsAndWritesBackUnchanged<Attachment>(QStringLiteral("Attachment"));
}

TEST(AttachmentTests, DisplayStylesAndSizesReadOnlyTheirRawValues) {
    EXPECT_EQ(orvex::fromRawValue<DisplayStyle>(3), DisplayStyle::inline_);
    // 4 and -1 lie just outside the accepted raw values, so a range check that is off by one fails
    // here.
    EXPECT_EQ(orvex::fromRawValue<DisplayStyle>(4), std::nullopt);
    EXPECT_EQ(orvex::fromRawValue<DisplayStyle>(-1), std::nullopt);
    EXPECT_EQ(orvex::fromRawValue<DisplaySize>(0.75f), DisplaySize::medium);
    // 0.3 lies between tiny (0.25) and small (0.5). It must give nothing, because sizes are
    // matched exactly and not rounded to the nearest one.
    EXPECT_EQ(orvex::fromRawValue<DisplaySize>(0.3f), std::nullopt);
    EXPECT_EQ(Attachment::allDisplayStyles().size(), 4);
    EXPECT_EQ(Attachment::allDisplaySizes(),
              QList<DisplaySize>({DisplaySize::tiny, DisplaySize::small, DisplaySize::medium, DisplaySize::large}));
}

TEST(AttachmentTests, DisplaySizeFromTypedWords) {
    // Names match in any letter case, and numbers match as exact texts, not by value: "0.75" is
    // read, but "0.50" and "1.0" are not, though they equal valid sizes. Nothing is trimmed, so "
    // tiny" and "25 %" give no size.
    const struct {
        const char *text;
        std::optional<DisplaySize> expected;
    } cases[] = {
        {"Tiny", DisplaySize::tiny}, {"25%", DisplaySize::tiny},   {"0.25", DisplaySize::tiny},
        {"SMALL", DisplaySize::small}, {"50", DisplaySize::small}, {"0.75", DisplaySize::medium},
        {"100", DisplaySize::large}, {"1", DisplaySize::large},    {"0.50", std::nullopt},
        {"1.0", std::nullopt},       {"25 %", std::nullopt},       {" tiny", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Attachment::displaySizeWithString(c.text), c.expected) << c.text;
}

TEST(AttachmentTests, AFreshAttachmentIsALargeThumbnailWithDetails) {
    const Attachment attachment;
    EXPECT_EQ(attachment.displayStyle(), DisplayStyle::thumbnailWithDetails);
    EXPECT_EQ(attachment.displaySize(), DisplaySize::large);
    EXPECT_TRUE(attachment.canBeFullSize());
    EXPECT_EQ(attachment.fileSize(), 0u);
    EXPECT_EQ(attachment.name(), orvex::localized("models.attachmentDefaultName", foundationBundle()));
    // If the lookup handed back the bare key, both sides of the comparison above would hold that
    // key and still agree. This line catches a missing text.
    EXPECT_NE(attachment.name(), "models.attachmentDefaultName");
    // 36 is the length of a UUID text without braces: 32 hexadecimal digits and 4 hyphens.
    EXPECT_EQ(attachment.blobIdentifier().size(), 36);
    EXPECT_NE(attachment.blobIdentifier(), attachment.identifier());
}

TEST(AttachmentTests, BlobFilenameKeepsTheOriginalExtension) {
    // Only the last extension counts and its letter case is kept, so "archive.tar.gz" gives
    // "B.gz". A dot in a folder name or at the start of the name opens no extension. A name
    // without an extension still leaves the dot, "B.", and an empty extension, while no name at
    // all gives "B" and no extension.
    const struct {
        std::optional<QString> originalFilename;
        QString blobFilename;
        std::optional<QString> pathExtension;
    } cases[] = {
        {"Photo.JPG", "B.JPG", "JPG"},
        {"archive.tar.gz", "B.gz", "gz"},
        {"README", "B.", ""},
        {"folder.d/README", "B.", ""},
        {".profile", "B.", ""},
        {std::nullopt, "B", std::nullopt},
    };
    for (const auto &c : cases) {
        const Attachment attachment = photo(c.originalFilename);
        EXPECT_EQ(attachment.blobFilename(), c.blobFilename);
        EXPECT_EQ(attachment.pathExtension(), c.pathExtension);
    }
}

TEST(AttachmentTests, BlobFilenamesForNewFiles) {
    EXPECT_EQ(Attachment::blobFilename("ID", QUrl::fromLocalFile("/tmp/Scan.pdf")), "ID.pdf");
    EXPECT_EQ(Attachment::blobFilename("ID", QUrl::fromLocalFile("/tmp/Makefile")), "ID.");
    // Type identifiers are matched in any letter case. An unrecognised type, here a MIME type or
    // an empty text, gives the bare "ID" without a dot, whereas a file without an extension gives
    // "ID." above.
    const struct {
        const char *type;
        const char *expected;
    } cases[] = {
        {"public.jpeg", "ID.jpg"},       {"public.png", "ID.png"},   {"com.adobe.pdf", "ID.pdf"},
        {"public.plain-text", "ID.txt"}, {"Public.JPEG", "ID.jpg"}, {"image/jpeg", "ID"},
        {"", "ID"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Attachment::blobFilename(QStringLiteral("ID"), QString::fromUtf8(c.type)), c.expected) << c.type;
}

TEST(AttachmentTests, OnlyOneSafePathComponentIsABlobFilename) {
    // Only the exact names "." and ".." are refused, so "..hidden" and "B." pass. The last row is
    // joined from pieces because a C string literal would end at the NUL character and test just
    // "a".
    const struct {
        QString name;
        bool safe;
    } cases[] = {
        {"6F1B2C3D-0000-4000-8000-000000000000.jpg", true},
        {"B.", true},
        {"..hidden", true},
        {"", false},
        {".", false},
        {"..", false},
        {"../Stores/x", false},
        {"a/b", false},
        {"/etc/passwd", false},
        {QString("a") + QChar(u'\0') + "b", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Attachment::isSafeBlobFilename(c.name), c.safe) << c.name.toStdString();

    // A blob identifier from synced data can make a name that must be refused.
    Attachment hostile = photo("x.png");
    // blobFilename() builds the name from the identifier as it stands, so the refusal has to come
    // from checking the finished name.
    hostile.setBlobIdentifier("../../outside");
    EXPECT_FALSE(Attachment::isSafeBlobFilename(hostile.blobFilename()));
}

TEST(AttachmentTests, EveryFieldRoundTripsThroughTheDictionary) {
    Attachment attachment = photo("Photo.JPG");
    attachment.setStoreIdentifier("D-1");
    attachment.setName("Holiday");
    attachment.setMimeType("public.jpeg");
    // The style, the size, the full-size flag and the file size are all set to values other than
    // those of a fresh attachment, so a key lost on the way would show as a default.
    attachment.setDisplayStyle(DisplayStyle::inline_);
    attachment.setDisplaySize(DisplaySize::medium);
    attachment.setCanBeFullSize(false);
    // This is the largest unsigned 64-bit number. It does not fit a signed one, so a detour
    // through qint64 would not bring it back.
    attachment.setFileSize(Q_UINT64_C(18446744073709551615));
    attachment.setMarkedDeleted(true);
    const QVariantMap dictionary = attachment.propertyDictionary();
    EXPECT_EQ(dictionary.size(), 13);
    EXPECT_EQ(dictionary.value("displayStyle").toLongLong(), 3);
    // 0.75 is exact both as float and as double, so comparing values could not show a change of
    // the stored type.
    EXPECT_EQ(dictionary.value("displaySize").metaType().id(), QMetaType::Float);
    const Attachment read = Attachment::withPropertyDictionary(dictionary);
    EXPECT_EQ(read, attachment);
    EXPECT_EQ(read.fileSize(), attachment.fileSize());
}

TEST(AttachmentTests, UnknownRawValuesLeaveTheFieldAsItWas) {
    Attachment attachment = photo();
    // The style is moved away from its default first. Otherwise a field that was reset could not
    // be told from one that was left alone.
    attachment.setDisplayStyle(DisplayStyle::fullWidth);
    attachment.setPropertyValues({{"displayStyle", qint64(9)}, {"displaySize", 0.3}, {"fileSize", -1}});
    EXPECT_EQ(attachment.displayStyle(), DisplayStyle::fullWidth);
    EXPECT_EQ(attachment.displaySize(), DisplaySize::large);
    EXPECT_EQ(attachment.fileSize(), 0u);
    // A double is accepted for the size when its value matches a raw value, although the
    // dictionary is written with a float.
    attachment.setPropertyValues({{"displaySize", 0.5}});
    EXPECT_EQ(attachment.displaySize(), DisplaySize::small);
}

TEST(AttachmentTests, EqualityComparesFieldsAndOrderOnlyIdentifiers) {
    const Attachment attachment = photo();
    Attachment renamed = attachment;
    renamed.setName("Other");
    EXPECT_NE(renamed, attachment);
    // Neither value is less than the other, though they are unequal. A container ordered by this
    // operator, such as std::set, would therefore treat them as one entry.
    EXPECT_FALSE(renamed < attachment);
    EXPECT_FALSE(attachment < renamed);
    EXPECT_EQ(qHash(renamed), qHash(attachment));
    // The two identifiers are crossed, so the result shows that the first one decides and the blob
    // identifier does not.
    EXPECT_TRUE(Attachment("A", "B", std::nullopt, std::nullopt) < Attachment("B", "A", std::nullopt, std::nullopt));
}

TEST(AttachmentTests, DescriptionEndsWithALoneParenthesis) {
    Attachment attachment = photo("x.png");
    attachment.setName("Scan");
    // The file name shown is the blob name "B.png", not the original "x.png".
    EXPECT_EQ(attachment.description(), "Attachment - A - Scan: B.png)");
}

TEST(AttachmentTests, MergeOnConflictTakesTheFirstKnownFileSize) {
    // Both sides differ from the ancestor, so the merge goes field by field: the name comes from
    // the own side and the size from the counterpart. The own file size is still 0, which counts
    // as unknown, so 2048 is taken.
    const Attachment ancestor = photo("x.png");
    Attachment own = ancestor;
    own.setName("Own name");
    Attachment counterpart = ancestor;
    counterpart.setDisplaySize(DisplaySize::tiny);
    counterpart.setFileSize(2048);

    const Attachment merged = own.merged(counterpart, ancestor);
    EXPECT_EQ(merged.name(), "Own name");
    EXPECT_EQ(merged.displaySize(), DisplaySize::tiny);
    EXPECT_EQ(merged.fileSize(), 2048u);

    Attachment deleted = ancestor;
    deleted.setMarkedDeleted(true);
    // The own side has changed its name and the other is marked deleted. The deletion survives the
    // conflict.
    EXPECT_TRUE(own.merged(deleted, ancestor).markedDeleted());
    // Without a conflict the changed side is taken whole.
    EXPECT_EQ(ancestor.merged(counterpart, ancestor), counterpart);
}
