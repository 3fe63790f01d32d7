// The text, link, data, note-text and image decoders, each alone in a session.
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include "Modules/Exchange/NSItemProvider/ScriptedProviders.h"
#include "Models/InlineMetadata.h"
#include "Models/InlineStyle.h"
#include "Models/Paragraph.h"
#include "Models/ParagraphStyle.h"
#include "Models/Section.h"
#include "NSItemProvider/AttributedStringDecoder.h"
#include "NSItemProvider/DecodedString.h"
#include "OrvexFoundation/Core/StringAttribute.h"
#include "NSItemProvider/DataDecoder.h"
#include "NSItemProvider/ImageDecoder.h"
#include "NSItemProvider/NSItemProviderDecodeSession.h"
#include "NSItemProvider/PlainStringDecoder.h"
#include "NSItemProvider/SectionDecoder.h"
#include "NSItemProvider/URLDecoder.h"
#include "Support/TestSupport.h"

using namespace ondrix;

namespace {

/// Decodes the provider with the one decoder; "none" when it gave up.
QString decoded(const NSItemProviderDecoderPtr &decoder, const platform::ItemProviderPtr &provider) {
    // Counts callbacks instead of noting just that one came, so that a session which completes
    // twice is caught as well.
    int calls = 0;
    QString result;
    // The session gets a single decoder, so a null item means that this decoder declined and no
    // other could step in. The callback writes to locals by reference, so this function has to
    // stay on the stack until the callback has run.
    auto session = NSItemProviderDecodeSession::create(
        {decoder}, provider, platform::DispatchQueue::main(),
        [&](const NSItemProviderDecodeSessionPtr &, DecodedNSItemPtr item) {
            ++calls;
            result = item ? sharetests::describe(item) : QStringLiteral("none");
        });
    session->run();
    // The callback comes through the main queue, which nothing else pumps during a test, so the
    // wait runs the queue itself. This is an EXPECT because the fatal ASSERT macros need a
    // function that returns void.
    EXPECT_TRUE(platform::DispatchQueue::main()->runUntil([&] { return calls > 0; }));
    // Draining the queue after the first callback gives a second one the chance to arrive. Without
    // this step the count checked below could be read too early.
    platform::DispatchQueue::main()->runUntilIdle();
    EXPECT_EQ(calls, 1);
    return result;
}

/// A provider whose loads are counted, per type.
struct CountingProvider {
    platform::ItemProviderPtr provider = platform::ItemProvider::create();
    // Shared with the registered handlers, which hold their own reference, so the counter stays
    // valid even if a handler outlives this struct. It is atomic so that the count holds whichever
    // thread a load runs on.
    std::shared_ptr<std::atomic_int> loads = std::make_shared<std::atomic_int>(0);

    // Registers a handler that counts the request and completes at once with the item and no
    // error. All types added to one instance share the counter, so it tells how many loads a
    // decoder asked for in total.
    void add(const QString &type, platform::ProvidedItem item) {
        provider->registerItem(type, [loads = loads, item](const platform::ItemProvider::ItemCompletion &completion) {
            ++*loads;
            completion(item, nullptr);
        });
    }
};

class DecodersTests : public ::testing::Test {
protected:
    // Returns the full path, which the tests turn into file URLs or hand to registerFile. The name
    // matters as much as the content, since the decoders derive the item's name from it.
    QString writeFile(const QString &name, const QByteArray &content) const {
        const QString path = m_folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The QFile is closed by its destructor on return, which flushes the bytes to disk before
        // the caller can use the path.
        file.write(content);
        return path;
    }

    // The fixture is built anew for every test, so files written by one test are not expected by
    // another.
    testsupport::ScratchFolder m_folder;
};

} // namespace

// The form in which the text is handed over decides about emptiness: an empty QString counts as no
// text, while an empty byte array is valid UTF-8 of length zero and gives an empty string item.
TEST_F(DecodersTests, AttributedStringDecoderSkipsEmptyTextButKeepsEmptyBytes) {
    CountingProvider emptyText;
    emptyText.add(QStringLiteral("public.plain-text"), QString());
    EXPECT_EQ(decoded(std::make_shared<AttributedStringDecoder>(), emptyText.provider), QStringLiteral("none"));
    // Two of the eight types reach the plain text: itself and "public.text".
    EXPECT_EQ(emptyText.loads->load(), 2);

    CountingProvider emptyBytes;
    emptyBytes.add(QStringLiteral("public.plain-text"), QByteArray());
    EXPECT_EQ(decoded(std::make_shared<AttributedStringDecoder>(), emptyBytes.provider), QStringLiteral("string:"));

    CountingProvider notUtf8;
    // 0xC3 opens a two-byte UTF-8 sequence, but 0x28 lies outside the continuation range 0x80 to
    // 0xBF. The decoder has to refuse such bytes and not put replacement characters in their
    // place.
    notUtf8.add(QStringLiteral("public.plain-text"), QByteArray("\xC3\x28"));
    EXPECT_EQ(decoded(std::make_shared<AttributedStringDecoder>(), notUtf8.provider), QStringLiteral("none"));
}

TEST_F(DecodersTests, AttributedStringDecoderTakesTheFirstReadableTypeAndNoLater) {
    CountingProvider provider;
    provider.add(QStringLiteral("public.rtf"), QByteArray("{\\rtf1 Rich \\i text}"));
    provider.add(QStringLiteral("public.plain-text"), QStringLiteral("Plain"));
    EXPECT_EQ(decoded(std::make_shared<AttributedStringDecoder>(), provider.provider), QStringLiteral("string:Rich text"));
    // Both types feed the same counter, so 1 shows that the plain text was not even requested once
    // the rich text had been read.
    EXPECT_EQ(provider.loads->load(), 1);
}

TEST_F(DecodersTests, AttributedStringDecoderReadsAWebPageAsItsTextNotItsSource) {
    // The title and the script both sit in the head, but only the title is readable text: it
    // becomes the first line of the result, and the script's source must not appear at all.
    const QByteArray page = "<html><head><title>Page</title><script>var x = 1;</script></head><body>"
                            "<h1>Heading</h1><p>Some <b>bold</b> and <a href=\"https://example.com/\">a link</a></p>"
                            "<ul><li>one</li><li>two</li></ul></body></html>";
    // Representations are registered in the order listed. The page comes as bytes in the first
    // case and as a QString in the second, so both forms are read. In the last case the body holds
    // a single blank, which counts as no text, so the decoder goes on to "Plain" and does not stop
    // at the page.
    const struct {
        const char *name;
        QList<std::pair<QString, platform::ProvidedItem>> representations;
        QString expected;
    } cases[] = {
        {"a page alone", {{QStringLiteral("public.html"), page}}, QStringLiteral("string:Page\nHeading\nSome bold and a link\none\ntwo")},
        {"a page before its plain text",
         {{QStringLiteral("public.html"), QString::fromUtf8(page)}, {QStringLiteral("public.plain-text"), QStringLiteral("Plain")}},
         QStringLiteral("string:Page\nHeading\nSome bold and a link\none\ntwo")},
        {"rich text before a page",
         {{QStringLiteral("public.rtf"), QByteArray("{\\rtf1 Rich}")}, {QStringLiteral("public.html"), page}},
         QStringLiteral("string:Rich")},
        {"a page without text gives way to the plain text",
         {{QStringLiteral("public.html"), QByteArray("<html><body> </body></html>")},
          {QStringLiteral("public.plain-text"), QStringLiteral("Plain")}},
         QStringLiteral("string:Plain")},
    };
    for (const auto &c : cases) {
        CountingProvider provider;
        for (const auto &[type, item] : c.representations)
            provider.add(type, item);
        EXPECT_EQ(decoded(std::make_shared<AttributedStringDecoder>(), provider.provider), c.expected) << c.name;
    }

    // The emphasis and the link travel with the text.
    CountingProvider provider;
    provider.add(QStringLiteral("public.html"), page);
    // Being optional, it tells text that has not arrived from text that is empty, and the wait
    // below relies on that.
    std::optional<platform::AttributedString> text;
    std::shared_ptr<const Section> section;
    // The session is built by hand here because the helper above returns only a description, in
    // which neither attributes nor paragraph styles show.
    auto session = NSItemProviderDecodeSession::create(
        {std::make_shared<AttributedStringDecoder>()}, provider.provider, platform::DispatchQueue::main(),
        [&](const NSItemProviderDecodeSessionPtr &, DecodedNSItemPtr item) {
            // Any other kind of item, or none, leaves both variables unset, so the wait below is
            // not met and the test stops there. Both values are kept in locals because the item is
            // only at hand inside the callback.
            if (const auto *string = itemAs<DecodedString>(item)) {
                text = string->attributedString();
                section = string->section();
            }
        });
    session->run();
    // Fatal on failure, unlike the check in the helper, because the optional is dereferenced from
    // here on.
    ASSERT_TRUE(platform::DispatchQueue::main()->runUntil([&] { return text.has_value(); }));
    // Attributes are looked up by character position, so the first letter of the word stands for
    // its run. In the text expected above, "Page" and "Heading" with their line breaks take 13
    // characters and "Some " takes 5, which puts "bold" at 18 and "a link" at 27.
    const qsizetype bold = text->string().indexOf(QStringLiteral("bold"));
    EXPECT_TRUE(text->attribute(rawValue(InlineStyle::bold), bold).toBool());
    const qsizetype link = text->string().indexOf(QStringLiteral("a link"));
    const QString key = rawValue(InlineMetadata::AttributeKey::link);
    // The raw attribute is passed back through InlineMetadata instead of being compared directly.
    // This proves that the decoder stored the link in the form the model itself can read.
    const std::optional<InlineMetadata> metadata =
        InlineMetadata::withStringAttributeValue(orvex::StringAttribute(key, text->attribute(key, link)));
    ASSERT_TRUE(metadata);
    EXPECT_EQ(metadata->linkPayload(), QStringLiteral("https://example.com/"));

    // The page keeps the note it reads as, so its heading and list items go
    // in as paragraphs of their own.
    ASSERT_TRUE(section);
    QStringList styles;
    for (const Paragraph &paragraph : section->paragraphs())
        styles.append(QString::number(int(paragraph.paragraphStyle().styleCase())));
    // One paragraph per line: the expected text has four line breaks, hence five paragraphs for
    // the title, the heading, the sentence and the two list items.
    EXPECT_EQ(section->paragraphs().size(), text->string().count(u'\n') + 1);
    // Styles are collected as numbers so that a failure can print them. Only their presence is
    // checked, not which paragraph carries them.
    EXPECT_TRUE(styles.contains(QString::number(int(ParagraphStyle::Case::heading)))) << styles.join(u',').toStdString();
    EXPECT_TRUE(styles.contains(QString::number(int(ParagraphStyle::Case::list)))) << styles.join(u',').toStdString();
}

TEST_F(DecodersTests, PlainStringDecoderTakesUtf8BytesAndNonEmptyText) {
    // Every row is registered under the same type, so only the form and content of the item
    // decide. Bytes must be valid UTF-8 but may be empty, while text must not be empty. 0xFF
    // occurs nowhere in valid UTF-8, and a URL is not turned into text even under a text type.
    const struct {
        platform::ProvidedItem item;
        const char *expected;
    } cases[] = {
        {QByteArray("bytes"), "string:bytes"},
        {QByteArray(), "string:"},
        {QStringLiteral("text"), "string:text"},
        {QString(), "none"},
        {QByteArray("\xFF"), "none"},
        {QUrl(QStringLiteral("https://example.com")), "none"},
    };
    for (const auto &c : cases) {
        CountingProvider provider;
        provider.add(QStringLiteral("public.plain-text"), c.item);
        EXPECT_EQ(decoded(std::make_shared<PlainStringDecoder>(), provider.provider), QString::fromLatin1(c.expected));
    }
}

TEST_F(DecodersTests, URLDecoderLabelsLinksAndReadsFiles) {
    const QUrl link(QStringLiteral("https://example.com/a?b=c"));
    // Builds a provider for the link with an optional companion text. With nullopt no text type is
    // registered at all, which differs from registering an empty string.
    const auto linkWith = [&](std::optional<QString> text) {
        platform::ItemProviderPtr provider = platform::ItemProvider::create();
        provider->registerURL(QStringLiteral("public.url"), link);
        if (text)
            provider->registerString(QStringLiteral("public.plain-text"), *text);
        return provider;
    };
    // The part after the bar is the label, and "-" means there is none. A text that merely repeats
    // the link adds nothing and is dropped, so the first two providers give the same result; only
    // "Page title" becomes a label.
    EXPECT_EQ(decoded(std::make_shared<URLDecoder>(), linkWith(std::nullopt)),
              QStringLiteral("url:https://example.com/a?b=c|-"));
    EXPECT_EQ(decoded(std::make_shared<URLDecoder>(), linkWith(QStringLiteral("https://example.com/a?b=c"))),
              QStringLiteral("url:https://example.com/a?b=c|-"));
    EXPECT_EQ(decoded(std::make_shared<URLDecoder>(), linkWith(QStringLiteral("Page title"))),
              QStringLiteral("url:https://example.com/a?b=c|Page title"));

    // A file URL to a PDF: its bytes, typed by its extension; no image.
    const QString pdf = writeFile(QStringLiteral("Manual.pdf"), QByteArray("%PDF-1.4 tiny"));
    platform::ItemProviderPtr file = platform::ItemProvider::create();
    file->registerURL(QStringLiteral("public.file-url"), QUrl::fromLocalFile(pdf));
    // The description holds type, name and size: the extension gives the type and is left out of
    // the name, and "%PDF-1.4 tiny" is 13 bytes long.
    EXPECT_EQ(decoded(std::make_shared<URLDecoder>(), file), QStringLiteral("data:com.adobe.pdf:Manual:13"));
    // Both objects hold no bytes, so the answer can only come from the type identifier.
    EXPECT_FALSE(DecodedData(QByteArray(), QStringLiteral("com.adobe.pdf"), QString()).representsImage());
    EXPECT_TRUE(DecodedData(QByteArray(), QStringLiteral("public.png"), QString()).representsImage());

    // A file that cannot be read, and no text: a link to the file.
    const QUrl missing = QUrl::fromLocalFile(m_folder.filePath(QStringLiteral("gone.txt")));
    platform::ItemProviderPtr unreadable = platform::ItemProvider::create();
    unreadable->registerURL(QStringLiteral("public.file-url"), missing);
    // The file was never written, so reading it fails. The decoder then keeps the URL as an
    // unlabelled link and does not give up.
    EXPECT_EQ(decoded(std::make_shared<URLDecoder>(), unreadable), QStringLiteral("url:") + missing.toString() + "|-");

    EXPECT_EQ(decoded(std::make_shared<URLDecoder>(), platform::ItemProvider::create()), QStringLiteral("none"));
}

TEST_F(DecodersTests, DataDecoderNamesFilesAndNeverUnarchives) {
    const QString notes = writeFile(QStringLiteral("Notes.txt"), QByteArray("hello"));
    platform::ItemProviderPtr named = platform::ItemProvider::create();
    named->registerFile(QStringLiteral("public.plain-text"), notes);
    // The name comes from the file without its extension, and the size is that of "hello", 5
    // bytes.
    EXPECT_EQ(decoded(std::make_shared<DataDecoder>(), named), QStringLiteral("data:public.plain-text:Notes:5"));

    // A file without a base name is named after its kind of file.
    const QString nameless = writeFile(QStringLiteral(".png"), sharetests::imageBytes(2, 2));
    platform::ItemProviderPtr unnamed = platform::ItemProvider::create();
    unnamed->registerFile(QStringLiteral("public.png"), nameless);
    const QString result = decoded(std::make_shared<DataDecoder>(), unnamed);
    // Only the type and the start of the made-up name are checked, so the wording after "Shared "
    // can change without breaking this test.
    EXPECT_TRUE(result.startsWith(QStringLiteral("data:public.png:Shared "))) << qPrintable(result);

    // Data under the generic image type stays data: nothing is unarchived.
    platform::ItemProviderPtr archive = platform::ItemProvider::create();
    archive->registerData(QStringLiteral("public.image"), QByteArray("bplist00 pretend archive"));
    archive->setSuggestedName(QStringLiteral("Archived"));
    // Bare data has no file name to borrow, so the suggested name is used. The size of 24 equals
    // the length of the bytes registered, which shows that they were passed on whole.
    EXPECT_EQ(decoded(std::make_shared<DataDecoder>(), archive), QStringLiteral("data:public.image:Archived:24"));

    // A file representation that cannot be had: the session moves on.
    platform::ItemProviderPtr missing = platform::ItemProvider::create();
    missing->registerFile(QStringLiteral("public.data"), m_folder.filePath(QStringLiteral("missing.bin")));
    EXPECT_EQ(decoded(std::make_shared<DataDecoder>(), missing), QStringLiteral("none"));
    // A provider that offers nothing must end the same way as one whose load fails: with no item,
    // and still with one callback.
    EXPECT_EQ(decoded(std::make_shared<DataDecoder>(), platform::ItemProvider::create()), QStringLiteral("none"));
}

TEST_F(DecodersTests, SectionDecoderReadsAJSONObjectOnly) {
    const QString type = QStringLiteral("com.tarvelo.ondrix.sectiontext");
    // The description lists the keys of the object. An empty object is still an object and gives a
    // section without keys, whereas an array is valid JSON of the wrong kind, and a property list
    // or no bytes at all is not JSON.
    const struct {
        QByteArray data;
        const char *expected;
    } cases[] = {
        {QByteArray("{\"identifier\": \"N1\", \"title\": \"Note\"}"), "section:identifier,title"},
        {QByteArray("{}"), "section:"},
        {QByteArray("[1, 2]"), "none"},
        {QByteArray("<?xml version=\"1.0\"?><plist><dict/></plist>"), "none"},
        {QByteArray(), "none"},
    };
    for (const auto &c : cases) {
        platform::ItemProviderPtr provider = platform::ItemProvider::create();
        provider->registerData(type, c.data);
        EXPECT_EQ(decoded(std::make_shared<SectionDecoder>(), provider), QString::fromLatin1(c.expected)) << c.data.constData();
    }
    // Without the type the session moves on at once, and nothing is loaded.
    CountingProvider other;
    // The type differs from the expected one only in its ending, and "{}" would be accepted under
    // the right type. So the refusal can only come from the type.
    other.add(QStringLiteral("com.tarvelo.ondrix.section"), QByteArray("{}"));
    EXPECT_EQ(decoded(std::make_shared<SectionDecoder>(), other.provider), QStringLiteral("none"));
    EXPECT_EQ(other.loads->load(), 0);
}

TEST_F(DecodersTests, ImageDecoderHandsFilesOnUnchangedAndDecodesItems) {
    const QByteArray png = sharetests::imageBytes(5, 4);
    const QString path = writeFile(QStringLiteral("Holiday.png"), png);

    // The file URL and the file's own type: the file's bytes, unchanged.
    platform::ItemProviderPtr file = platform::ItemProvider::withContentsOf(QUrl::fromLocalFile(path));
    // The result is a data item and not an image: a readable file is handed on without being
    // decoded. The size has to match the encoded bytes exactly, which re-encoding would be likely
    // to change.
    EXPECT_EQ(decoded(std::make_shared<ImageDecoder>(), file),
              QStringLiteral("data:public.png:Holiday:%1").arg(png.size()));

    // The same provider whose file is gone loads the item for the type.
    platform::ItemProviderPtr gone = platform::ItemProvider::create();
    gone->registerData(QStringLiteral("public.png"), png);
    gone->registerURL(QStringLiteral("public.file-url"), QUrl::fromLocalFile(m_folder.filePath(QStringLiteral("gone.png"))));
    gone->setSuggestedName(QStringLiteral("Shared.png"));
    // With no file to hand on, the data is decoded and the result is an image of 5 by 4. The
    // suggested name is kept whole, with its extension, while the name taken from a file above
    // lost it.
    EXPECT_EQ(decoded(std::make_shared<ImageDecoder>(), gone), QStringLiteral("image:5x4:Shared.png"));

    // A URL where image data was expected gives nothing for that type, and
    // the next type is tried.
    platform::ItemProviderPtr urlThenGif = platform::ItemProvider::create();
    urlThenGif->registerURL(QStringLiteral("public.jpeg"), QUrl(QStringLiteral("https://example.com/a.jpg")));
    // Reaching this type proves that the URL under the JPEG type ended only that attempt and not
    // the whole decoder.
    urlThenGif->registerData(QStringLiteral("com.microsoft.bmp"), sharetests::imageBytes(3, 3, "BMP"));
    EXPECT_EQ(decoded(std::make_shared<ImageDecoder>(), urlThenGif), QStringLiteral("image:3x3:-"));

    // An image object is taken as it is.
    platform::ItemProviderPtr object = platform::ItemProvider::create();
    object->registerImage(QStringLiteral("public.tiff"), platform::Image::filled(7, 2, 0xFF0000));
    EXPECT_EQ(decoded(std::make_shared<ImageDecoder>(), object), QStringLiteral("image:7x2:-"));

    // Text, or data that is no picture (an archive included), gives nothing.
    platform::ItemProviderPtr text = platform::ItemProvider::create();
    text->registerString(QStringLiteral("public.plain-text"), QStringLiteral("not a picture"));
    EXPECT_EQ(decoded(std::make_shared<ImageDecoder>(), text), QStringLiteral("none"));
    platform::ItemProviderPtr archive = platform::ItemProvider::create();
    // The type claims a PNG, but the bytes do not decode as a picture. The declared type alone
    // must not be enough to produce an image.
    archive->registerData(QStringLiteral("public.png"), QByteArray("bplist00 pretend archive of an image"));
    EXPECT_EQ(decoded(std::make_shared<ImageDecoder>(), archive), QStringLiteral("none"));
}
