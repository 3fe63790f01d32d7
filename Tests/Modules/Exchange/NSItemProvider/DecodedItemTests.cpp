/*
 * Checks how a shared item, made of an optional title, an optional content text and a list of
 * decoded attachments, is classified, summed up for display and turned into note text. Small
 * factories build the attachments, and rendered() flattens the attributed result to a plain string
 * so that tables of cases can be compared directly. The fixture puts a main bundle with known
 * summary texts in place, because counts such as "2 images" are formatted from it. The later tests
 * look at the files put into a store, at the result without a store, and at inline styles read
 * from RTF.
 */
#include "NSItemProvider/DecodedItem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include "LibraryManager/Components/BucketManager/Store.h"
#include "Models/InlineMetadata.h"
#include "NSItemProvider/DecodedData.h"
#include "NSItemProvider/DecodedImage.h"
#include "NSItemProvider/DecodedItemTextServices.h"
#include "NSItemProvider/DecodedSection.h"
#include "NSItemProvider/DecodedString.h"
#include "NSItemProvider/DecodedURL.h"
#include "Platform/Resources/Bundle.h"
#include "Modules/NoteText/TextTransformation/ScreenStyleSheets/ScreenStyleSheetDouble.h"
#include "NSItemProvider/AttributedStringReading.h"
#include "Platform/TextStyles/Font.h"
#include "Support/TestSupport.h"
#include "Models/InlineStyle.h"

using namespace ondrix;
using platform::AttributedString;

namespace {

// Without a name the image has to borrow one from the item's title, its content text or the
// summary text, which several rows below rely on.
DecodedNSItemPtr image(std::optional<QString> name = std::nullopt) {
    return std::make_shared<DecodedImage>(std::move(name), platform::Image::filled(6, 4, 0x3366CC));
}
DecodedNSItemPtr link(const char *url, std::optional<QString> label = std::nullopt) {
    return std::make_shared<DecodedURL>(QUrl(QString::fromLatin1(url)), std::move(label));
}
DecodedNSItemPtr string(const QString &text) { return std::make_shared<DecodedString>(AttributedString(text)); }
// The default bytes are a PDF header even when the type is "public.png". Rows that expect an image
// therefore show that the declared type decides, not the content.
DecodedNSItemPtr data(const char *uti, const QString &name, const QByteArray &bytes = QByteArray("%PDF-1.4")) {
    return std::make_shared<DecodedData>(bytes, QString::fromLatin1(uti), name);
}
DecodedNSItemPtr copiedNote() { return std::make_shared<DecodedSection>(QVariantMap{{QStringLiteral("title"), 1}}); }

// A null pointer gives no text at all, which differs from an empty text.
std::optional<AttributedString> decodedText(const char *plain) {
    if (!plain)
        return std::nullopt;
    // Content text from the sharing program carries attributes of its own.
    return AttributedString(QString::fromUtf8(plain), {{QStringLiteral("sharedFont"), QStringLiteral("Serif")}});
}

// The key is read from a link made for the purpose, so the tests follow whatever attribute name
// InlineMetadata uses.
const QString linkKey = InlineMetadata::link(QStringLiteral("x")).stringAttributeValue().key();
const QString attachmentKey = QStringLiteral("attachment");

/// The text with links as <text→url> (checking the style sheet's mark too)
/// and each attachment character as [attachment name].
QString rendered(const AttributedString &text, const QString &styleLinkKey) {
    QString out;
    const QString characters = text.string();
    // Within a run all characters share the same attributes, so each run is plain text, a link or
    // attachments as a whole.
    for (const platform::AttributeRun &run : text.runs()) {
        const QString segment = characters.mid(run.range.location, run.range.length);
        const QVariant linkValue = run.attributes.value(linkKey);
        std::optional<InlineMetadata> attachment;
        // The attachment is found by decoding each attribute and looking for an attachment
        // payload, so no attribute name has to be assumed.
        for (auto it = run.attributes.cbegin(); it != run.attributes.cend(); ++it) {
            const std::optional<InlineMetadata> metadata = InlineMetadata::withStringAttributeValue({it.key(), it.value()});
            if (metadata && metadata->attachmentPayload())
                attachment = metadata;
        }
        // An attachment wins over a link on the same run, so a linked attachment would show in
        // brackets.
        if (attachment) {
            // Writes one name for each character, so that neighbouring attachments that ended up
            // in one run are still counted.
            for (qsizetype index = 0; index < segment.size(); ++index)
                out += u'[' + attachment->attachmentPayload()->name() + u']';
        } else if (linkValue.isValid()) {
            const std::optional<InlineMetadata> metadata = InlineMetadata::withStringAttributeValue({linkKey, linkValue});
            // A link attribute that does not decode to a link shows as "?", which matches no
            // expected text and so fails the row.
            const QString url = metadata && metadata->linkPayload() ? *metadata->linkPayload() : QStringLiteral("?");
            // The style sheet's own link attribute has to hold the same address. If it is absent
            // or differs, "(unstyled)" is added and the comparison fails.
            const bool styled = run.attributes.value(styleLinkKey).toString() == url;
            out += u'<' + segment + QStringLiteral("→") + url + (styled ? QString() : QStringLiteral("(unstyled)")) + u'>';
        } else {
            out += segment;
        }
    }
    return out;
}

/// Installs a main bundle whose summary texts show the count.
class SummaryBundle {
public:
    // The previous bundle is saved in the initialiser list, before the body replaces it.
    SummaryBundle() : m_previous(platform::Bundle::main()) {
        QFile table(m_folder.filePath(QStringLiteral("Localizable.strings.json")));
        // This is EXPECT and not ASSERT because a fatal assertion returns from its function, which
        // GoogleTest does not support in a constructor.
        EXPECT_TRUE(table.open(QIODevice::WriteOnly));
        table.write(R"({"sharingextension.numberOfSharedItemsSummaryTitle": "%d items",
                        "sharingextension.numberOfSharedImagesSummaryTitle": "%d images",
                        "sharingextension.numberOfSharedLinksSummaryTitle": "%d links",
                        "sharingextension.numberOfSharedFilesSummaryTitle": "%d files"})");
        // Closing flushes the table to disk before the folder becomes the main bundle; otherwise a
        // lookup could meet an incomplete file.
        table.close();
        platform::Bundle::setMain(platform::Bundle::withResourcePrefix(m_folder.path()));
    }
    ~SummaryBundle() { platform::Bundle::setMain(m_previous); }

private:
    testsupport::ScratchFolder m_folder;
    platform::Bundle m_previous;
};

// The summary bundle is a member, so it is installed before the test body runs and the earlier
// bundle returns when the fixture is destroyed.
class DecodedItemTests : public ::testing::Test {
protected:
    SummaryBundle m_bundle;
    testsupport::ScratchFolder m_folder;
};

} // namespace

// With content text the item counts as text, unless a link is among its attachments, which makes
// it a URL even behind an image. Without content the attachments decide: one common kind gives its
// category, while a string beside a link gives file. An empty item and a copied note both count as
// text.
TEST_F(DecodedItemTests, CategoryFollowsContentTextAndTheFirstAttachment) {
    const struct {
        const char *name;
        DecodedItem item;
        DecodedItem::Category expected;
    } cases[] = {
        {"nothing", DecodedItem(std::nullopt, std::nullopt), DecodedItem::Category::text},
        {"content and an image", DecodedItem(std::nullopt, decodedText("c"), QList{image()}), DecodedItem::Category::text},
        {"content and a link among others", DecodedItem(std::nullopt, decodedText("c"), QList{image(), link("https://a.b")}),
         DecodedItem::Category::url},
        {"mixed kinds", DecodedItem(std::nullopt, std::nullopt, QList{string(QStringLiteral("s")), link("https://a.b")}),
         DecodedItem::Category::file},
        {"images", DecodedItem(std::nullopt, std::nullopt, QList{image(), image()}), DecodedItem::Category::image},
        {"a link", DecodedItem(std::nullopt, std::nullopt, QList{link("https://a.b")}), DecodedItem::Category::url},
        {"a text", DecodedItem(std::nullopt, std::nullopt, QList{string(QStringLiteral("s"))}), DecodedItem::Category::text},
        {"image data", DecodedItem(std::nullopt, std::nullopt, QList{data("public.png", QStringLiteral("p"))}),
         DecodedItem::Category::image},
        {"a PDF", DecodedItem(std::nullopt, std::nullopt, QList{data("com.adobe.pdf", QStringLiteral("p"))}),
         DecodedItem::Category::file},
        {"a copied note", DecodedItem(std::nullopt, std::nullopt, QList{copiedNote()}), DecodedItem::Category::text},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.item.category(), c.expected) << c.name;
}

// Content text comes first, with line breaks turned into spaces, and wins over title and
// attachments. Otherwise a single attachment is described by the title or its own name, and
// several by a count: a string with a link gives "2 items", two images "2 images". Several strings
// are the exception, as the first one is shown. An unnamed image without a title falls back to its
// count, hence "1 images".
TEST_F(DecodedItemTests, DescriptionSummarisesInOneLine) {
    const struct {
        DecodedItem item;
        QString expected;
    } cases[] = {
        {DecodedItem(std::nullopt, std::nullopt), QStringLiteral("0 items")},
        {DecodedItem(decodedText("Title"), decodedText("First\nSecond"), QList{image()}), QStringLiteral("First Second")},
        {DecodedItem(std::nullopt, std::nullopt, QList{string(QStringLiteral("s")), link("https://a.b")}),
         QStringLiteral("2 items")},
        {DecodedItem(std::nullopt, std::nullopt, QList{image(), image()}), QStringLiteral("2 images")},
        {DecodedItem(decodedText("A\ntitle"), std::nullopt, QList{image(QStringLiteral("p.png"))}), QStringLiteral("A\ntitle")},
        {DecodedItem(std::nullopt, std::nullopt, QList{image(QStringLiteral("p.png"))}), QStringLiteral("p.png")},
        {DecodedItem(std::nullopt, std::nullopt, QList{image()}), QStringLiteral("1 images")},
        {DecodedItem(std::nullopt, std::nullopt, QList{link("https://a.b/1"), link("https://a.b/2")}),
         QStringLiteral("2 links")},
        {DecodedItem(decodedText("Page\ntitle"), std::nullopt, QList{link("https://example.com/a/", QStringLiteral("L"))}),
         QStringLiteral("Page title - example.com/a")},
        {DecodedItem(std::nullopt, std::nullopt, QList{link("https://example.com/a", QStringLiteral("Label"))}),
         QStringLiteral("Label - example.com/a")},
        {DecodedItem(std::nullopt, std::nullopt, QList{link("https://example.com/a%20b")}),
         QStringLiteral("https://example.com/a%20b")},
        {DecodedItem(std::nullopt, std::nullopt, QList{string(QStringLiteral("one\ntwo")), string(QStringLiteral("x"))}),
         QStringLiteral("one two")},
        {DecodedItem(decodedText("Scan\nA"), std::nullopt, QList{data("com.adobe.pdf", QStringLiteral("Manual"))}),
         QStringLiteral("Scan\nA")},
        {DecodedItem(std::nullopt, std::nullopt, QList{data("com.adobe.pdf", QStringLiteral("Manual"))}),
         QStringLiteral("Manual")},
        {DecodedItem(std::nullopt, std::nullopt,
                     QList{data("public.png", QStringLiteral("a")), data("public.png", QStringLiteral("b"))}),
         QStringLiteral("2 images")},
        {DecodedItem(std::nullopt, std::nullopt,
                     QList{data("com.adobe.pdf", QStringLiteral("a")), data("com.adobe.pdf", QStringLiteral("b"))}),
         QStringLiteral("2 files")},
        {DecodedItem(std::nullopt, std::nullopt, QList{copiedNote()}), QStringLiteral("1 shared items")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.item.description(), c.expected);
}

// The content text comes first and attachments follow, with a line break as separator except after
// an image: "Look" with two images gives "Look\n[a][Look]". The separator is written even if the
// attachment then adds nothing, as when a string repeats the content or a copied note is skipped.
// A lone file whose name equals the content replaces that text.
TEST_F(DecodedItemTests, NoteTextJoinsTheAttachmentsAndStoresTheirFiles) {
    // A single link shows just its label, or turns the content text into the link. With several
    // links each one spells out its address, as in "One - example.com/1". A javascript: address
    // stays plain text without a link attribute.
    const struct {
        const char *name;
        DecodedItem item;
        // Attachments appear under their names without extension, so "a.png" reads "[a]". An
        // unnamed image takes the item's title, then the content text, and at last the summary
        // text, which gives "[1 images]".
        QString expected;
    } rows[] = {
        {"a labelled link alone reads as its label",
         DecodedItem(std::nullopt, std::nullopt, QList{link("https://example.com/a", QStringLiteral("Label"))}),
         QStringLiteral("<Label→https://example.com/a>")},
        {"a link the desktop must not open stays text",
         DecodedItem(std::nullopt, std::nullopt, QList{link("javascript:alert(1)")}), QStringLiteral("javascript:alert(1)")},
        {"content text and one link: the content becomes the link",
         DecodedItem(std::nullopt, decodedText("Read this"), QList{link("https://example.com/a")}),
         QStringLiteral("<Read this→https://example.com/a>")},
        {"content text and the same string: the separator stays",
         DecodedItem(std::nullopt, decodedText("Same"), QList{string(QStringLiteral("Same"))}), QStringLiteral("Same\n")},
        {"content text and two images: no separator after an image",
         DecodedItem(std::nullopt, decodedText("Look"), QList{image(QStringLiteral("a.png")), image()}),
         QStringLiteral("Look\n[a][Look]")},
        {"two links, each with its label",
         DecodedItem(std::nullopt, std::nullopt,
                     QList{link("https://example.com/1", QStringLiteral("One")), link("https://example.com/2")}),
         QStringLiteral("<One - example.com/1→https://example.com/1>\n<example.com/2→https://example.com/2>")},
        {"a string, an image and a string",
         DecodedItem(std::nullopt, std::nullopt, QList{string(QStringLiteral("first")), image(), string(QStringLiteral("second"))}),
         QStringLiteral("first\n[1 images]second")},
        {"a copied note alone gives nothing", DecodedItem(std::nullopt, std::nullopt, QList{copiedNote()}), QString()},
        {"a copied note after content text", DecodedItem(std::nullopt, decodedText("C"), QList{copiedNote()}),
         QStringLiteral("C\n")},
        {"one image named by the item's title", DecodedItem(decodedText("Holiday"), std::nullopt, QList{image()}),
         QStringLiteral("[Holiday]")},
        {"content naming the only file is replaced by it",
         DecodedItem(std::nullopt, decodedText("Manual"), QList{data("com.adobe.pdf", QStringLiteral("Manual"))}),
         QStringLiteral("[Manual]")},
        {"content and a file of another name",
         DecodedItem(std::nullopt, decodedText("See"), QList{data("com.adobe.pdf", QStringLiteral("Manual"))}),
         QStringLiteral("See\n[Manual]")},
        {"nothing at all", DecodedItem(std::nullopt, std::nullopt), QString()},
    };
    // Links are marked by the screen style sheet the text is shown with.
    const auto sheet = std::make_shared<transformertest::ScreenStyleSheetDouble>();
    // The same sheet supplies the key and goes into the services, so rendered() looks for exactly
    // the mark that the services should have set.
    const QString styleLinkKey = sheet->linkAttributeKey();
    const RecordDecodedItemTextServices services(sheet);
    for (const auto &row : rows) {
        // Each row gets a new Store object, though all of them point to the same path in the
        // scratch folder.
        Store store(QUrl::fromLocalFile(m_folder.filePath(QStringLiteral("P.ondrix-document"))), std::nullopt);
        const AttributedString note = row.item.attributedString(services, &store);
        EXPECT_EQ(rendered(note, styleLinkKey), row.expected) << row.name;
        // Every attachment character names a blob of the store.
        for (const platform::AttributeRun &run : note.runs()) {
            for (auto it = run.attributes.cbegin(); it != run.attributes.cend(); ++it) {
                const std::optional<InlineMetadata> metadata = InlineMetadata::withStringAttributeValue({it.key(), it.value()});
                if (!metadata || !metadata->attachmentPayload())
                    continue;
                const InlineMetadata::AttachmentInfo info = *metadata->attachmentPayload();
                const std::optional<QUrl> blob = store.blobURL(info.blobIdentifier());
                // Fatal because the optional is dereferenced right below.
                ASSERT_TRUE(blob) << row.name;
                // The stored file is named by its blob identifier and extension, not by the name
                // the user sees, so two attachments with equal names do not collide.
                EXPECT_EQ(QFileInfo(blob->toLocalFile()).fileName(), info.blobIdentifier() + u'.' + info.fileExtension());
                EXPECT_EQ(QFileInfo(blob->toLocalFile()).size(), qint64(info.fileSize()));
                // The attachment's own identifier and that of its blob are separate values; code
                // that looks up the file must use the blob's.
                EXPECT_NE(info.identifier(), info.blobIdentifier());
            }
        }
    }
}

// A PDF and an image go through one item here, so the order of the collected infos follows the
// order of the attachments.
TEST_F(DecodedItemTests, StoredFilesKeepTheirBytesAndImagesBecomeJPEG) {
    Store store(QUrl::fromLocalFile(m_folder.filePath(QStringLiteral("P.ondrix-document"))), std::nullopt);
    const RecordDecodedItemTextServices services;
    const QByteArray pdf("%PDF-1.4 the whole file");
    const DecodedItem item(std::nullopt, std::nullopt,
                           QList{data("com.adobe.pdf", QStringLiteral("../../Report"), pdf), image(QStringLiteral("photo.png"))});
    const AttributedString note = item.attributedString(services, &store);
    // U+FFFC is the object replacement character that stands for an attachment in text. Exactly
    // two of them also shows that no separator was put between the file and the image after it.
    ASSERT_EQ(note.string(), QString(2, QChar(0xFFFC)));

    QList<InlineMetadata::AttachmentInfo> infos;
    for (const platform::AttributeRun &run : note.runs()) {
        for (auto it = run.attributes.cbegin(); it != run.attributes.cend(); ++it) {
            const auto metadata = InlineMetadata::withStringAttributeValue({it.key(), it.value()});
            if (metadata && metadata->attachmentPayload())
                infos.append(*metadata->attachmentPayload());
        }
    }
    ASSERT_EQ(infos.size(), 2);
    // The outside name is one safe component; the file keeps its bytes.
    EXPECT_EQ(infos[0].originalFilename(), QStringLiteral("Report.pdf"));
    // The display settings checked here are those of the PDF: a large thumbnail with details that
    // can also be opened at full size.
    EXPECT_EQ(infos[0].displayStyle(), Attachment::DisplayStyle::thumbnailWithDetails);
    EXPECT_EQ(infos[0].displaySize(), Attachment::DisplaySize::large);
    EXPECT_TRUE(infos[0].canDisplayFullSize());
    QFile stored(store.blobURL(infos[0].blobIdentifier())->toLocalFile());
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    // Data attachments are written unchanged; just decoded images, like the second one, are
    // encoded on the way into the store.
    EXPECT_EQ(stored.readAll(), pdf);
    // An image keeps the extension of its name but is written as JPEG.
    EXPECT_EQ(infos[1].originalFilename(), QStringLiteral("photo.png"));
    EXPECT_TRUE(store.blobURL(infos[1].blobIdentifier())->toLocalFile().endsWith(QStringLiteral(".png")));
    QFile jpeg(store.blobURL(infos[1].blobIdentifier())->toLocalFile());
    ASSERT_TRUE(jpeg.open(QIODevice::ReadOnly));
    // Every JPEG file begins with the bytes FF D8. The check reads the content because the
    // extension still says png.
    EXPECT_TRUE(jpeg.readAll().startsWith("\xFF\xD8"));
}

TEST_F(DecodedItemTests, WithoutAStoreFilesAddNothing) {
    const RecordDecodedItemTextServices services;
    const DecodedItem item(std::nullopt, decodedText("Before"), QList{data("com.adobe.pdf", QStringLiteral("Manual")), image()});
    // The line break before the first file remains, but neither attachment leaves a character,
    // since there is no blob it could name.
    EXPECT_EQ(item.attributedString(services, nullptr).string(), QStringLiteral("Before\n"));
}

TEST_F(DecodedItemTests, SharedRichTextKeepsItsInlineStylesInTheNote) {
    // Bold, italic and underline read from shared RTF reach the note as its
    // inline styles once the screen style sheet recovers them from fonts.
    const QByteArray rtf("{\\rtf1\\ansi{\\fonttbl\\f0\\fnil Avenir Next;}\\f0\\fs28 "
                         "plain \\b bold\\b0  \\i slanted\\i0  \\ul under\\ulnone  "
                         "{\\field{\\*\\fldinst{HYPERLINK \"https://example.com\"}}{\\fldrslt site}}}");
    // In RTF one space after a control word only ends that word, so the two spaces after "\b0"
    // give a single space in the text. That is how the words come out separated by exactly one
    // space below.
    const std::optional<AttributedString> shared = attributedStringFromDocumentData(rtf);
    ASSERT_TRUE(shared);
    const auto sheet = std::make_shared<transformertest::ScreenStyleSheetDouble>();
    const RecordDecodedItemTextServices services(sheet);
    // The list type is spelled out because deduction from the braces would give a list of pointers
    // to DecodedString, not to the base type that DecodedItem takes.
    const DecodedItem item(std::nullopt, std::nullopt, QList<DecodedNSItemPtr>{std::make_shared<DecodedString>(*shared)});
    platform::MutableAttributedString note(item.attributedString(services, nullptr));
    // The styles are recovered from the fonts on a mutable copy. Without this step the lookups
    // below would not find them under their inline style names.
    sheet->repairInlineStylesAttributes(note, note.wholeRange());
    // Fatal because the checks below find their positions by searching for words in this text.
    ASSERT_EQ(note.string(), QStringLiteral("plain bold slanted under site"));

    // Each word lists its complete set of styles, so a style that spreads to a neighbouring word
    // fails as well. The link text "site" must have none.
    const struct {
        const char *word;
        QStringList styles;
    } cases[] = {
        {"plain", {}},
        {"bold", {QStringLiteral("bold")}},
        {"slanted", {QStringLiteral("italic")}},
        {"under", {QStringLiteral("underline")}},
        {"site", {}},
    };
    for (const auto &c : cases) {
        // Just the first character of each word is examined. None of the words occurs earlier in
        // the text, so the first match is the right place.
        const qsizetype at = note.string().indexOf(QString::fromLatin1(c.word));
        QStringList found;
        // Going through all known style names, instead of asking for the expected one, is what
        // reveals extra styles.
        for (const QString &style : InlineStyles::allAttributeNames()) {
            if (note.attribute(style, at).isValid())
                found.append(style);
        }
        EXPECT_EQ(found, c.styles) << c.word;
    }
    // The target of the RTF hyperlink field is found under the platform's general link attribute,
    // not under the key that rendered() reads.
    EXPECT_EQ(note.attribute(platform::TextAttributeName::link, note.string().indexOf(u"site")).toString(),
              QStringLiteral("https://example.com"));
}
