/*
 * Gives the markup readers documents that are broken, very large or full of entity references, and
 * checks what reaches the client. No note is built: a RecordingClient collects events, text length
 * and counts of starts and ends, and the tests draw their conclusions from those. Small helpers
 * generate the documents, since most are too large to write out. Most cases go to the adaptors,
 * while one test also reads a table cell.
 */
#include <QDir>
#include <QUrl>
#include "ImportExport/Markup/HTMLAdaptor.h"
#include "ImportExport/Markup/XMLAdaptor.h"
#include "ImportExport/RichText/TableHTMLReader.h"
#include "MarkupTestSupport.h"

using namespace ondrix;

namespace {

// Written into files that the documents refer to. If it turns up among the events, a reader has
// opened one of those files.
const QString secretMarker = QStringLiteral("LOCAL-FILE-CONTENTS-7f3a");

// Each level refers ten times to the one below. lol1 stands for 30 characters, and lol9 would come
// to 3,000,000,000 from a document of very modest size.
QByteArray billionLaughs() {
    QByteArray doc = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n<!ENTITY lol \"lol\">\n";
    doc += "<!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">\n";
    for (int level = 2; level <= 9; ++level) {
        doc += "<!ENTITY lol" + QByteArray::number(level) + " \"";
        for (int i = 0; i < 10; ++i)
            doc += "&lol" + QByteArray::number(level - 1) + ";";
        doc += "\">\n";
    }
    doc += "]>\n<lolz>&lol9;</lolz>";
    return doc;
}

// One entity of 100,000 characters is used 20,000 times, which would make 2,000,000,000
// characters. The references are only one level deep, so a limit on nesting alone would not stop
// this.
QByteArray quadraticBlowup() {
    const QByteArray big(100000, 'a');
    QByteArray doc = "<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY a \"" + big + "\">]>\n<r>";
    for (int i = 0; i < 20000; ++i)
        doc += "&a;";
    return doc + "</r>";
}

QByteArray nested(const QByteArray &open, const QByteArray &close, int depth) {
    return open.repeated(depth) + "x" + close.repeated(depth);
}

} // namespace

TEST(MarkupBadInputTests, entitiesAreNeverExpandedBeyondTheLimitsNorLoadedFromOutside) {
    testsupport::ScratchFolder folder;
    const QString secretPath = testsupport::writtenFile(folder.filePath(QStringLiteral("secret.txt")),
                                                        secretMarker.toUtf8());
    // Declares the entity that the DTD rows use. It can have a value only if this file is loaded.
    const QString dtdPath = testsupport::writtenFile(
        folder.filePath(QStringLiteral("outside.dtd")),
        "<!ENTITY leak \"" + secretMarker.toUtf8() + "\">");
    // Without the files on disk the marker could never show up, and the checks below would pass
    // without testing anything.
    ASSERT_FALSE(secretPath.isEmpty());
    ASSERT_FALSE(dtdPath.isEmpty());
    const QByteArray fileUrl = QUrl::fromLocalFile(secretPath).toEncoded();
    const QByteArray dtdUrl = QUrl::fromLocalFile(dtdPath).toEncoded();

    struct Row {
        const char *name;
        QByteArray xml;
    };
    const std::vector<Row> rows = {
        {"billion laughs", billionLaughs()},
        {"quadratic blowup", quadraticBlowup()},
        {"external entity naming a local file",
         "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY x SYSTEM \"" + fileUrl + "\">]><r>&x;</r>"},
        {"external entity naming a network address",
         "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY x SYSTEM \"http://127.0.0.1:9/x\">]><r>&x;</r>"},
        {"external DTD naming a local file",
         "<?xml version=\"1.0\"?><!DOCTYPE r SYSTEM \"" + dtdUrl + "\"><r>&leak;</r>"},
        {"parameter entity naming a local file",
         "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY % p SYSTEM \"" + dtdUrl + "\"> %p;]><r>&leak;</r>"},
        {"external DTD at a network address",
         "<?xml version=\"1.0\"?><!DOCTYPE r SYSTEM \"http://127.0.0.1:9/x.dtd\"><r>y</r>"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        markuptests::RecordingClient client;
        XMLAdaptor(client).parse(row.xml);
        EXPECT_FALSE(client.events.join(QString()).contains(secretMarker));
        // Far above what these rows hold as plain text, and far below the billions that full
        // expansion would give.
        EXPECT_LT(client.textLength, 10'000'000);
    }
}

TEST(MarkupBadInputTests, malformedDocumentsEndWithoutCrashOrRunaway) {
    // C3 opens a two-byte sequence, but 28 cannot continue one; FF and FE occur nowhere in UTF-8.
    QByteArray invalidUtf8 = "<r><p>ok \xC3\x28 bad \xFF\xFE</p></r>";
    const QByteArray hugeText = "<r>" + QByteArray(4'000'000, 'x') + "</r>";
    const QByteArray hugeAttribute = "<r a=\"" + QByteArray(4'000'000, 'y') + "\">t</r>";
    struct Row {
        const char *name;
        QByteArray markup;
    };
    const std::vector<Row> rows = {
        {"10,000-deep elements", nested("<q>", "</q>", 10000)},
        {"10,000-deep blocks", nested("<div>", "</div>", 10000)},
        {"misnested tags", "<r><b><i>x</b>y</i></r>"},
        {"invalid UTF-8", invalidUtf8},
        {"huge text", hugeText},
        {"huge attribute", hugeAttribute},
        {"unterminated", "<r><a href=\"x"},
        {"empty", ""},
    };
    const std::vector<std::pair<const char *, ParserAdaptorType>> adaptors = {{"xml", &XMLAdaptor::create},
                                                                              {"html", &HTMLAdaptor::create}};
    for (const auto &[adaptorName, adaptor] : adaptors) {
        for (const Row &row : rows) {
            SCOPED_TRACE(std::string(adaptorName) + ": " + row.name);
            // A new client for each row, so that counts and events never add up across documents.
            markuptests::RecordingClient client;
            adaptor(client)->parse(row.markup);
            // Reading may stop with elements still open, so there can be more starts than ends.
            // The reverse would mean an end was reported for something that never started.
            EXPECT_GE(client.starts, client.ends);
        }
    }
}

// libxml2 stops at a single text past 10,000,000 bytes unless told
// otherwise; a long note is no reason to lose it.
TEST(MarkupBadInputTests, aTextPastTenMillionBytesIsReadWhole) {
    const QByteArray text(12'000'000, 'x');
    const std::vector<std::pair<const char *, ParserAdaptorType>> adaptors = {{"xml", &XMLAdaptor::create},
                                                                              {"html", &HTMLAdaptor::create}};
    for (const auto &[adaptorName, adaptor] : adaptors) {
        markuptests::RecordingClient client;
        adaptor(client)->parse("<r><p>" + text + "</p><q>after</q></r>");
        // The 5 is the length of "after", which proves that reading went on past the huge text.
        EXPECT_EQ(client.textLength, text.size() + 5) << adaptorName;
        EXPECT_EQ(client.ends, client.starts) << adaptorName << ": the reading went on to the end";
    }
    const std::optional<platform::AttributedString> cell =
        attributedStringOfTableHTML("<table><tr><td>" + text + "</td></tr></table>");
    ASSERT_TRUE(cell.has_value());
    // Only lost text counts as a failure here; additional characters are allowed.
    EXPECT_GE(cell->length(), text.size());
}

// Reading text of any size lifts libxml2's own guards on entities; the
// readers keep bounds of their own on how deep references nest.
TEST(MarkupBadInputTests, entityReferencesNestOnlySoDeep) {
    // Each entity refers once to the one before it, down to e0. However long the chain, the result
    // is just "leaf", so depth is tested apart from size.
    const auto chain = [](int depth) {
        QByteArray doc = "<?xml version=\"1.0\"?>\n<!DOCTYPE r [\n<!ENTITY e0 \"leaf\">\n";
        for (int level = 1; level <= depth; ++level)
            doc += "<!ENTITY e" + QByteArray::number(level) + " \"&e" + QByteArray::number(level - 1) + ";\">\n";
        return doc + "]>\n<r>&e" + QByteArray::number(depth) + ";</r>";
    };
    const struct {
        int depth;
        // The limit lies somewhere between 15 and 100 levels; the cases keep clear of it and do
        // not fix its exact value.
        bool reachesTheLeaf;
    } cases[] = {{5, true}, {15, true}, {100, false}, {1000, false}};
    for (const auto &c : cases) {
        markuptests::RecordingClient client;
        XMLAdaptor(client).parse(chain(c.depth));
        EXPECT_EQ(client.events.join(QString()).contains(QStringLiteral("leaf")), c.reachesTheLeaf) << c.depth;
    }
}
