/*
 * Feeds small generated Evernote exports to ENEXStreamReader::read and checks what comes out: the
 * notes handed to a callback during the reading, and the result returned at its end with the
 * skipped notes and the export's header fields. Two builders assemble the XML, and one helper runs
 * a reading from memory with a chosen chunk size. A bad note inside an export is expected to land
 * in the skipped list while its neighbours are still read. Input that is no export at all is
 * expected to throw an ImportError instead.
 */
#include <QBuffer>
#include <QCryptographicHash>
#include <gtest/gtest.h>
#include "ImportExport/Evernote/ENEXState.h"
#include "ImportExport/Evernote/ENEXStreamReader.h"
#include "ImportExport/ImportError.h"
#include "../Markup/MarkupTestSupport.h"

using namespace ondrix;

namespace {

// Keeps the notes gathered by the callback beside the returned result, so that a test can check
// both sides of the same run.
struct ENEXReading {
    QList<ENEXNote> notes;
    ENEXStreamReader::Result result;
};

// Notes are collected while read() is still running, and the result is assigned when it returns.
// An ImportError passes straight through to the caller, which loses the notes gathered so far; the
// foreign input cases below rely on that.
ENEXReading readENEX(const QByteArray &bytes, qint64 chunkSize) {
    // QBuffer works on a QByteArray it does not own and wants it non-const, so the copy has to
    // live until the reading is over.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    ENEXReading reading;
    reading.result = ENEXStreamReader::read(buffer, [&](ENEXNote &&note) { reading.notes.append(std::move(note)); }, chunkSize);
    return reading;
}

QByteArray enexFile(const QByteArray &notes) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE en-export SYSTEM \"http://xml.evernote.com/pub/evernote-export3.dtd\">\n"
           "<en-export export-date=\"20200101T000000Z\" application=\"Evernote\" version=\"10.0\">\n" +
           notes + "</en-export>\n";
}

// The title is inserted as raw XML, so a caller writes markup characters as entities. The same
// text inside the CDATA block is not decoded there. What is passed as inside follows the content
// element, still within the note.
QByteArray enexNote(const QByteArray &title, const QByteArray &inside = {}) {
    return "<note><title>" + title + "</title><content><![CDATA[<en-note><div>" + title +
           "</div></en-note>]]></content>" + inside + "</note>\n";
}

QStringList titlesOf(const QList<ENEXNote> &notes) {
    QStringList titles;
    for (const ENEXNote &note : notes)
        titles.append(note.title);
    return titles;
}

// Each reading runs with tiny chunks too, so that every event can fall
// across a chunk boundary.
constexpr qint64 enexChunkSizes[] = {7, 256 * 1024};

} // namespace

TEST(ENEXStreamReaderTests, notesTitlesTagsAndSkips) {
    struct Row {
        const char *name;
        QByteArray file;
        QStringList titles;
        QStringList skipped;   // fragments each skip message holds, in order
    };
    const QByteArray pdf = QByteArray("%PDF-1.4 body").toBase64();
    const Row rows[] = {
        {"no notes", enexFile(""), {}, {}},
        {"title in several runs", enexFile(enexNote("Fish &amp; Chips &lt;3")), {"Fish & Chips <3"}, {}},
        {"empty and missing titles are skipped; the next note is read",
         enexFile("<note><title></title><content><![CDATA[<en-note/>]]></content></note>\n"
                  "<note><content><![CDATA[<en-note/>]]></content></note>\n" + enexNote("After")),
         {"After"},
         {"at position 1, line 4", "at position 2, line 5"}},
        {"content without a data block is skipped",
         enexFile("<note><title>Empty</title><content>text only</content></note>" + enexNote("B")), {"B"}, {"\"Empty\""}},
        {"a malformed note in the middle; the notes after it import",
         enexFile(enexNote("A") + "<note><title>Broken</title><content><![CDATA[x]]></content><tag>t</note>\n" +
                  enexNote("C") + enexNote("D")),
         {"A", "C", "D"},
         {"\"Broken\""}},
        {"a broken note start tag",
         enexFile(enexNote("A") + "<note a=\"1\" a=\"2\"><title>Twice</title></note>\n" + enexNote("C")),
         {"A", "C"},
         {"at position 2, line 5"}},
        {"a truncated file keeps the notes before the cut",
         enexFile(enexNote("A") + enexNote("B")).left(enexFile(enexNote("A") + enexNote("B")).indexOf("B</title>") + 10),
         {"A"},
         {"\"B\""}},
        {"garbage between notes is passed over",
         enexFile(enexNote("A") + "<<>>&&\n" + enexNote("B")), {"A", "B"}, {}},
    };
    for (const Row &row : rows) {
        for (const qint64 chunk : enexChunkSizes) {
            ENEXReading reading;
            const QString log = markuptests::loggedWhile([&] { reading = readENEX(row.file, chunk); });
            EXPECT_EQ(titlesOf(reading.notes), row.titles) << row.name << " chunk " << chunk;
            // Has to be an ASSERT: the loop below indexes the skipped notes by the row's count and
            // would run past the end of a shorter list.
            ASSERT_EQ(reading.result.skippedNotes.size(), row.skipped.size()) << row.name << " chunk " << chunk
                                                                              << reading.result.skippedNotes.join(u'|').toStdString();
            for (qsizetype index = 0; index < row.skipped.size(); ++index) {
                EXPECT_TRUE(reading.result.skippedNotes.at(index).contains(row.skipped.at(index)))
                    << row.name << ": " << reading.result.skippedNotes.at(index).toStdString();
                // The log must carry the same message as the result, behind a fixed prefix.
                EXPECT_TRUE(log.contains(QStringLiteral("Skipped note ") + reading.result.skippedNotes.at(index))) << row.name;
            }
            // The header fields are expected in every row, including those with a truncated file
            // or no notes at all.
            EXPECT_EQ(reading.result.application, QStringLiteral("Evernote")) << row.name;
            EXPECT_EQ(reading.result.version, QStringLiteral("10.0")) << row.name;
            EXPECT_EQ(reading.result.date, QStringLiteral("20200101T000000Z")) << row.name;
        }
    }
}

TEST(ENEXStreamReaderTests, contentTagsAndResources) {
    const QByteArray pdf("%PDF-1.4 some bytes of a document");
    // Line breaks as exporters put them into base64. The second index counts the four characters
    // already inserted, so the breaks fall after 8 and 16 characters of the original text.
    // Decoding must ignore them and give the same bytes as the unwrapped copy.
    const QByteArray wrapped = pdf.toBase64().insert(8, "\n   ").insert(20, "\r\n");
    // Six resources, of which the first two hold equal bytes. The other four each lack one thing:
    // base64 as the encoding, any encoding attribute, well-formed base64 text, and a type.
    const QByteArray file = enexFile(
        "<note><title>N</title><created>20200101T000000Z</created>"
        "<content><![CDATA[first]]> <![CDATA[<en-note>second</en-note>]]></content>"
        "<tag>one</tag><tag></tag><tag>two</tag>"
        "<resource><data encoding=\"base64\">" + wrapped + "</data><mime>application/pdf</mime>"
        "<resource-attributes><file-name>a.pdf</file-name></resource-attributes></resource>"
        "<resource><data encoding=\"base64\">" + pdf.toBase64() + "</data><mime>application/pdf</mime></resource>"
        "<resource><data encoding=\"hex\">00</data><mime>text/plain</mime></resource>"
        "<resource><data>" + pdf.toBase64() + "</data><mime>text/plain</mime></resource>"
        "<resource><data encoding=\"base64\">QU=JD</data><mime>text/plain</mime></resource>"
        "<resource><data encoding=\"base64\">QUJD</data></resource>"
        "</note>\n");
    for (const qint64 chunk : enexChunkSizes) {
        const ENEXReading reading = readENEX(file, chunk);
        ASSERT_EQ(reading.notes.size(), 1);
        const ENEXNote &note = reading.notes.constFirst();
        // Of two data blocks in one content element the last one wins; they are not joined.
        EXPECT_EQ(note.content, QByteArray("<en-note>second</en-note>"));
        // An empty tag element is kept as an empty string, in its place between the others.
        EXPECT_EQ(note.tags, (QStringList{"one", "", "two"}));
        // Equal bytes are one resource; the ones without base64 data or a type are dropped.
        ASSERT_EQ(note.resources.size(), 1) << chunk;
        // Resources are keyed by the lowercase hex MD5 of the decoded bytes, the form in which a
        // note's media elements refer to them.
        const QString hash = QString::fromLatin1(QCryptographicHash::hash(pdf, QCryptographicHash::Md5).toHex());
        ASSERT_TRUE(note.resources.contains(hash));
        const ENEXResource &resource = note.resources.value(hash);
        EXPECT_EQ(resource.data, pdf);
        EXPECT_EQ(resource.mime, QStringLiteral("application/pdf"));
        // The created element belongs to the note and must not leak into the metadata of a
        // resource that follows it.
        EXPECT_FALSE(resource.metadata.contains(QStringLiteral("created")));
    }
    // The later of two equal resources stays: it has no file name.
    const ENEXReading reading = readENEX(file, 1 << 20);
    // Only the first of the equal pair had a file name, so its absence shows which one was kept.
    // The chunk here is larger than the whole file.
    EXPECT_FALSE(reading.notes.constFirst().resources.constBegin()->metadata.contains(QStringLiteral("file-name")));
    const ENEXReading named = readENEX(enexFile("<note><title>N</title><content><![CDATA[x]]></content>"
                                                "<resource><data encoding=\"base64\">" + pdf.toBase64() +
                                                "</data><mime>application/pdf</mime><resource-attributes>"
                                                "<file-name>a.pdf</file-name><source-url>u</source-url>"
                                                "</resource-attributes></resource></note>"),
                                       7);
    const QVariantMap metadata = named.notes.constFirst().resources.constBegin()->metadata;
    EXPECT_EQ(metadata.value(QStringLiteral("file-name")).toString(), QStringLiteral("a.pdf"));
    EXPECT_EQ(metadata.value(QStringLiteral("source-url")).toString(), QStringLiteral("u"));
    // The enclosing element gets a key of its own next to its children, which are stored flat
    // under their own names.
    EXPECT_TRUE(metadata.contains(QStringLiteral("resource-attributes")));
}

TEST(ENEXStreamReaderTests, unsafeAndForeignInput) {
    // Entities declared in the file expand at most to a bound; external
    // ones are never opened; a declared encoding is honoured.
    QByteArray laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE en-export [\n<!ENTITY a \"aaaaaaaaaa\">\n";
    // Each level names the one before it ten times. Entity a has 10 characters, b has 100, and j,
    // the ninth level, would reach 10 to the power of 10 characters if expanded in full.
    for (int level = 1; level < 10; ++level)
        laughs += QStringLiteral("<!ENTITY %1 \"&%2;&%2;&%2;&%2;&%2;&%2;&%2;&%2;&%2;&%2;\">\n")
                      .arg(QChar('a' + level)).arg(QChar('a' + level - 1)).toLatin1();
    laughs += "]>\n<en-export><note><title>&j;</title><content><![CDATA[x]]></content></note></en-export>";
    const ENEXReading bomb = readENEX(laughs, 4096);
    // Both outcomes are accepted: the note is dropped, or its title stays below 209,715,200
    // characters.
    EXPECT_TRUE(bomb.notes.isEmpty() || bomb.notes.constFirst().title.size() < 200 * 1024 * 1024);

    const QByteArray external = "<?xml version=\"1.0\"?>\n<!DOCTYPE en-export [\n"
                                "<!ENTITY secret SYSTEM \"file:///etc/passwd\">]>\n"
                                "<en-export><note><title>t&secret;</title><content><![CDATA[x]]></content></note>"
                                "<note><title>ok</title><content><![CDATA[x]]></content></note></en-export>";
    // The test does not demand that the first note survives, only that no title holds text from
    // the file the entity points to.
    const ENEXReading outside = readENEX(external, 4096);
    for (const ENEXNote &note : outside.notes)
        EXPECT_FALSE(note.title.contains(QStringLiteral("root:"))) << note.title.toStdString();

    // A lone 0xE9 byte followed by "<" is not valid UTF-8, so the title comes out right only if
    // the declared encoding is used. Chunks of three bytes also split the declaration itself.
    const QByteArray latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<en-export><note><title>Caf\xe9</title>"
                              "<content><![CDATA[x]]></content></note></en-export>";
    EXPECT_EQ(titlesOf(readENEX(latin1, 3).notes), QStringList{QStringLiteral("Caf\u00e9")});

    // Nothing at all, text that is not XML, and well-formed XML with a different root element must
    // all be refused with the same error case.
    for (const QByteArray &foreign : {QByteArray(), QByteArray("plain text"),
                                      QByteArray("<?xml version=\"1.0\"?><en-note><div>x</div></en-note>")}) {
        try {
            (void)readENEX(foreign, 4096);
            // Reached only when no exception was thrown, which would mean foreign input passed as
            // an export without notes.
            ADD_FAILURE() << foreign.constData();
        } catch (const ImportError &error) {
            EXPECT_EQ(error.errorCase(), ImportError::Case::invalidFormat);
        }
    }
}
