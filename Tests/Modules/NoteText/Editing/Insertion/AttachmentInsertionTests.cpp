/*
 * Runs the insertion functions for pictures, raw data and files against a real Store, and inspects
 * the one-character text they return. The attachment metadata is read from that character, and its
 * blob identifier then leads to the stored file. The fixture points TMPDIR at a folder of its own,
 * so each test can also show that an insertion, whether it worked or failed, left no temporary
 * file behind.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include "LibraryManager/Components/BucketManager/Store.h"
#include "Models/InlineMetadata.h"
#include "Platform/Images/Image.h"
#include "Platform/TextStyles/TextAttributeName.h"
#include "Models/InlineMetadataText.h"
#include "Editing/Insertion/AttachmentInsertion.h"

using namespace ondrix;
using platform::AttributedString;

namespace {

class AttachmentInsertionTests : public ::testing::Test {
protected:
    // Runs before each test body, so the insertions called there already see the changed variable.
    void SetUp() override {
        // Temporary files of the insertions land here, so the test sees what is left.
        m_previousTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", m_temp.path().toUtf8());
    }
    // The variable belongs to the whole process, so the earlier value is put back for the tests
    // that follow.
    void TearDown() override { qputenv("TMPDIR", m_previousTemp); }

    // Expects exactly one object replacement character, U+FFFC, and reads the metadata attached at
    // position 0. Use it only for insertions meant to succeed, because it dereferences the
    // payload.
    InlineMetadata::AttachmentInfo infoOf(const AttributedString &text) {
        EXPECT_EQ(text.string(), QString(QChar(0xFFFC)));
        const std::optional<InlineMetadata> metadata = inlineMetadata(text, InlineMetadata::AttributeKey::attachment, 0);
        EXPECT_TRUE(metadata && metadata->attachmentPayload());
        return *metadata->attachmentPayload();
    }
    // Empty when the store knows no such blob, so a comparison with a real name fails instead of
    // crashing.
    QString blobName(const InlineMetadata::AttachmentInfo &info) {
        const std::optional<QUrl> url = m_store.blobURL(info.blobIdentifier());
        return url ? QFileInfo(url->toLocalFile()).fileName() : QString();
    }
    bool temporaryFolderIsEmpty() const {
        // Hidden entries are listed too, so a leftover whose name starts with a dot also counts.
        return QDir(m_temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty();
    }

    QTemporaryDir m_folder;
    QTemporaryDir m_temp;
    QByteArray m_previousTemp;
    // Built from m_folder, which must stay declared above it because members are initialised in
    // declaration order.
    Store m_store{QUrl::fromLocalFile(m_folder.filePath(QStringLiteral("N.ondrix-document"))), std::nullopt};
};

} // namespace

TEST_F(AttachmentInsertionTests, AnUnnamedPictureIsStoredAsJPEGUnderADefaultName) {
    // An attribute unrelated to attachments, used to show that the typing attributes carry over to
    // the inserted character.
    const platform::Attributes typing{{platform::TextAttributeName::font, QStringLiteral("kept")}};
    const AttributedString text = attributedStringForInserting(platform::Image::filled(4, 3, 0xFF0000), std::nullopt,
                                                               Attachment::DisplayStyle::fullWidth,
                                                               Attachment::DisplaySize::medium, &m_store, typing);
    const InlineMetadata::AttachmentInfo info = infoOf(text);
    EXPECT_EQ(info.name(), "Image");
    EXPECT_EQ(info.originalFilename(), "Image.jpeg");
    // The blob file is named after the blob identifier. The readable name lives only in the
    // metadata, so equal names cannot collide in the store.
    EXPECT_EQ(blobName(info), info.blobIdentifier() + ".jpeg");
    EXPECT_NE(info.identifier(), info.blobIdentifier());
    EXPECT_EQ(info.displayStyle(), Attachment::DisplayStyle::fullWidth);
    EXPECT_TRUE(info.canDisplayFullSize());
    EXPECT_EQ(text.attribute(platform::TextAttributeName::font, 0), QStringLiteral("kept"));
    EXPECT_TRUE(temporaryFolderIsEmpty());

    // A second insertion into the same store must get new identifiers of both kinds. Its given
    // name ends in .png, and that extension is kept instead of the JPEG default.
    const InlineMetadata::AttachmentInfo next =
        infoOf(attributedStringForInserting(platform::Image::filled(4, 3, 0), QStringLiteral("photo.png"),
                                            Attachment::DisplayStyle::thumbnail, Attachment::DisplaySize::small,
                                            &m_store, {}));
    EXPECT_NE(next.identifier(), info.identifier());
    EXPECT_NE(next.blobIdentifier(), info.blobIdentifier());
    EXPECT_EQ(blobName(next), next.blobIdentifier() + ".png");
}

TEST_F(AttachmentInsertionTests, DataTakesItsTypesExtension) {
    const InlineMetadata::AttachmentInfo text = infoOf(attributedStringForInsertingFileData(
        "some words", "public.plain-text", "notes", Attachment::DisplayStyle::inline_, Attachment::DisplaySize::large,
        &m_store, {}));
    // The name has no extension, so the type supplies "txt", while the display name stays "notes".
    EXPECT_EQ(text.originalFilename(), "notes.txt");
    EXPECT_EQ(text.name(), "notes");
    EXPECT_EQ(text.fileSize(), 10u);
    EXPECT_FALSE(text.canDisplayFullSize());

    const InlineMetadata::AttachmentInfo unknown = infoOf(attributedStringForInsertingFileData(
        "x", "org.example.nothing-known", "bare", Attachment::DisplayStyle::inline_, Attachment::DisplaySize::large,
        &m_store, {}));
    EXPECT_EQ(unknown.originalFilename(), "bare");
    // A type without a known extension adds nothing to the file name, but the blob name still
    // keeps its separating dot.
    EXPECT_EQ(blobName(unknown), unknown.blobIdentifier() + ".");
    EXPECT_TRUE(temporaryFolderIsEmpty());
}

TEST_F(AttachmentInsertionTests, OutsideNamesNeverLeaveTheirPrivateFolder) {
    // Where "../escaped" would land if it were joined unchanged to a folder directly inside the
    // temporary folder.
    const QString outside = m_temp.filePath(QStringLiteral("escaped"));
    // Only what follows the last slash is used, so "../../../tmp/x/report" becomes "report". When
    // that part is empty or "..", the name falls back to "Data". A NUL is dropped and the letters
    // around it join to "ab".
    const struct {
        QString name;
        QString stored;
    } cases[] = {
        {QStringLiteral("../escaped"), QStringLiteral("escaped")},
        {QStringLiteral("../../../tmp/x/report"), QStringLiteral("report")},
        {QStringLiteral(".."), QStringLiteral("Data")},
        {QStringLiteral("folder/"), QStringLiteral("Data")},
        {QString(), QStringLiteral("Data")},
        {QStringLiteral("a") + QChar(0) + QStringLiteral("b"), QStringLiteral("ab")},
    };
    for (const auto &c : cases) {
        const AttributedString text = attributedStringForInsertingFileData(
            "bytes", "org.example.nothing-known", c.name, Attachment::DisplayStyle::inline_,
            Attachment::DisplaySize::large, &m_store, {});
        // The extension of this type is unknown, so the stored name is the cleaned name with
        // nothing added.
        EXPECT_EQ(infoOf(text).originalFilename(), c.stored) << c.name.toStdString();
        EXPECT_FALSE(QFile::exists(outside));
        EXPECT_TRUE(temporaryFolderIsEmpty()) << c.name.toStdString();
    }
}

TEST_F(AttachmentInsertionTests, FailuresGiveEmptyText) {
    // Without a store there is nowhere to put the blob, so the result is empty text rather than an
    // exception.
    EXPECT_TRUE(attributedStringForInsertingFileData("x", "public.plain-text", "n", Attachment::DisplayStyle::inline_,
                                                     Attachment::DisplaySize::large, nullptr, {})
                    .isEmpty());
    // An empty picture has no JPEG data: nothing is written and the import fails.
    EXPECT_TRUE(attributedStringForInserting(platform::Image(), QStringLiteral("p"), Attachment::DisplayStyle::inline_,
                                             Attachment::DisplaySize::large, &m_store, {})
                    .isEmpty());
    // The path lies inside the watched temporary folder but is never created, so the final check
    // still expects that folder to be empty.
    EXPECT_TRUE(attributedStringForInsertingFile(m_temp.filePath(QStringLiteral("missing.pdf")),
                                                 Attachment::DisplayStyle::inline_, Attachment::DisplaySize::large,
                                                 &m_store, {})
                    .isEmpty());
    EXPECT_TRUE(temporaryFolderIsEmpty());
}
