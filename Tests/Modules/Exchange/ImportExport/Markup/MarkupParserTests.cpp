/*
 * Checks how markup becomes nested values and how the XML and HTML adaptors report events. Most
 * parser tests send markup through an adaptor into CaptureParser, whose doc element stores what
 * its children produce in a map that the test then reads. One test calls start, add and end by
 * hand to pin down the rules without an adaptor. The event tests leave the parser out and attach a
 * RecordingClient to the adaptor, so they see the raw order of tags and text.
 */
#include <QByteArrayList>
#include "ImportExport/Markup/HTMLAdaptor.h"
#include "ImportExport/Markup/MarkupParser.h"
#include "ImportExport/Markup/XMLAdaptor.h"
#include "MarkupTestSupport.h"

using namespace ondrix;

namespace {

struct CaptureState {
    QVariantMap captured;
};

/// Keeps the values of its children in the state, where a test can see them.
class CaptureElement : public MarkupElement<CaptureState> {
public:
    using MarkupElement::MarkupElement;
    // insert replaces an existing entry, so of two children of doc with the same name the later
    // value stays.
    void add(const QVariant &value, const QString &forKey, MarkupParser<CaptureState> &parser) override {
        parser.state().captured.insert(forKey, value);
    }
};

class CaptureParser : public MarkupParser<CaptureState> {
public:
    // Just doc is registered. Names such as a and b get the parser's default treatment, which is
    // what the value rows below pin down.
    CaptureParser() { registerElement<CaptureElement>({QStringLiteral("doc")}); }
};

// The map is returned by value, so it outlives the local parser.
QVariantMap capturedFrom(const QByteArray &markup, ParserAdaptorType adaptor = &XMLAdaptor::create) {
    CaptureParser parser;
    parser.parse(markup, adaptor);
    return parser.state().captured;
}

// The _text_ entry is expected as a string list even when it holds a single piece, so a plain
// string would not match.
QVariant texts(const QStringList &list) {
    return QVariant(list);
}

} // namespace

// The shape of a value depends on what the element holds. Text alone gives a string, so <a>x</a>
// yields "x"; one attribute turns the same element into a dictionary, so <a k="v">x</a> yields k =
// "v" and _text_ = ["x"].
TEST(MarkupParserTests, dictionaryElementValues) {
    struct Row {
        const char *name;
        QByteArray markup;
        QVariant expected;
    };
    // An element with no attributes, children or text is expected as an empty map, not as an
    // invalid value.
    const QVariantMap emptyDictionary;
    const std::vector<Row> rows = {
        {"child text under the child's name", "<doc><a><b>x</b></a></doc>",
         QVariantMap{{QStringLiteral("b"), QStringLiteral("x")}}},
        {"attribute and one text", "<doc><a k=\"v\">x</a></doc>",
         QVariantMap{{QStringLiteral("k"), QStringLiteral("v")}, {QStringLiteral("_text_"), texts({"x"})}}},
        {"texts around an empty child", "<doc><a>x<b/>y</a></doc>",
         QVariantMap{{QStringLiteral("b"), emptyDictionary}, {QStringLiteral("_text_"), texts({"x", "y"})}}},
        {"last child of a name wins", "<doc><a><b>1</b><b>2</b></a></doc>",
         QVariantMap{{QStringLiteral("b"), QStringLiteral("2")}}},
        {"one text alone", "<doc><a>x</a></doc>", QStringLiteral("x")},
        {"empty element", "<doc><a/></doc>", emptyDictionary},
        {"one data block", "<doc><a><![CDATA[d<]]></a></doc>", QByteArray("d<")},
        {"several data blocks", "<doc><a><![CDATA[d]]><![CDATA[e]]></a></doc>",
         QVariant::fromValue(QByteArrayList{"d", "e"})},
        {"data and text go into the dictionary as lists", "<doc><a>t<![CDATA[d]]></a></doc>",
         QVariantMap{{QStringLiteral("_data_"), QVariant::fromValue(QByteArrayList{"d"})},
                     {QStringLiteral("_text_"), texts({"t"})}}},
        {"XHTML entity becomes its character", "<doc><a>x&nbsp;&amp;&eacute;</a></doc>",
         QString(QStringLiteral("x") + QChar(0xA0) + QStringLiteral("&") + QChar(0xE9))},
        {"ampersand in an attribute value", "<doc><a href=\"?a=1&amp;b=2\"/></doc>",
         QVariantMap{{QStringLiteral("href"), QStringLiteral("?a=1&b=2")}}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QVariantMap captured = capturedFrom(row.markup);
        // Looked up first because value() on a missing key returns an invalid QVariant, which
        // would hide the real cause. A failed ASSERT ends the whole test, so later rows do not
        // run.
        ASSERT_TRUE(captured.contains(QStringLiteral("a")));
        const QVariant value = captured.value(QStringLiteral("a"));
        if (row.expected.metaType() == QMetaType::fromType<QVariantMap>() &&
            value.metaType() == QMetaType::fromType<QVariantMap>()) {
            // Text pieces may arrive split; compare joined texts.
            QVariantMap actual = value.toMap();
            QVariantMap expected = row.expected.toMap();
            // The loop below visits the expected keys alone, so a surplus key in the actual map
            // shows up just here.
            EXPECT_EQ(actual.keys(), expected.keys());
            for (const QString &key : expected.keys())
                EXPECT_EQ(actual.value(key), expected.value(key)) << key.toStdString();
        } else if (row.expected.metaType() == QMetaType::fromType<QString>()) {
            // Text around entities may come as several pieces; "x", "&" and so on are joined
            // before comparing, so the split does not matter.
            const QString text = value.metaType() == QMetaType::fromType<QStringList>() ? value.toStringList().join(QString())
                                                                                         : value.toString();
            EXPECT_EQ(text, row.expected.toString());
        } else {
            // Also reached when a map was expected and something else arrived, so that mismatch
            // fails instead of being converted.
            EXPECT_EQ(value, row.expected);
        }
    }
}

TEST(MarkupParserTests, endClosesTheInnermostElementUnderTheGivenName) {
    CaptureParser parser;
    parser.start(QStringLiteral("doc"), {});
    parser.start(QStringLiteral("a"), {});
    parser.add(QStringLiteral("x"));
    parser.end(QStringLiteral("other"));
    // The value of a is filed under the name passed to end, not the one passed to start.
    EXPECT_EQ(parser.state().captured, (QVariantMap{{QStringLiteral("other"), QStringLiteral("x")}}));
    // An end, text or data with nothing open is ignored.
    parser.end(QStringLiteral("doc"));
    parser.end(QStringLiteral("doc"));
    // Text and data go to separate overloads, so both are tried.
    parser.add(QStringLiteral("dropped"));
    parser.add(QByteArray("dropped"));
    EXPECT_TRUE(parser.context().empty());
}

TEST(MarkupParserTests, unbalancedDocumentIsLoggedOnceAndKeepsWhatWasRead) {
    CaptureParser parser;
    // The parser lives outside the lambda so that its state and open elements can be examined
    // after the parse.
    const QString log = markuptests::loggedWhile([&] { parser.parse("<doc><a>x</a><b>", &XMLAdaptor::create); });
    // Two tags, doc and b, are left open, yet one message is expected for the document.
    EXPECT_EQ(log.count(QStringLiteral("Unbalanced tags - xml/html is probably corrupt.")), 1);
    EXPECT_EQ(parser.state().captured.value(QStringLiteral("a")), QStringLiteral("x"));
    EXPECT_EQ(parser.context().size(), 3u) << "root, doc and b stay open";

    const QString balanced = markuptests::loggedWhile([] { capturedFrom("<doc><a>x</a></doc>"); });
    EXPECT_FALSE(balanced.contains(QStringLiteral("Unbalanced")));
}

TEST(MarkupParserTests, xmlStopsAtTheFirstFatalError) {
    markuptests::RecordingClient client;
    XMLAdaptor(client).parse("<doc><a>x</b><c>never</c></doc>");
    // The mismatched </b> ends the parse: no end event follows for a or doc, and c is not seen.
    EXPECT_EQ(client.events, (QStringList{"<doc>", "<a>", "text:x"}));
}

// The expected events include the html and body elements that the fragments leave out. An input
// has no closing tag in the markup but still gets an end event, and its attributes are listed in
// the map's order, checked before type, although type is written first.
TEST(MarkupParserTests, htmlEvents) {
    struct Row {
        const char *name;
        QByteArray html;
        QStringList events;
    };
    const std::vector<Row> rows = {
        {"text is delivered whole at the next tag", "<p>a&amp;b<b>c</b>d</p>",
         {"<html>", "<body>", "<p>", "text:a&b", "<b>", "text:c", "</b>", "text:d", "</p>", "</body>", "</html>"}},
        {"attribute without value", "<p><input type=checkbox checked></p>",
         {"<html>", "<body>", "<p>", "<input checked=checked type=checkbox>", "</input>", "</p>", "</body>",
          "</html>"}},
        {"implied ends", "<ul><li>a<li>b</ul>",
         {"<html>", "<body>", "<ul>", "<li>", "text:a", "</li>", "<li>", "text:b", "</li>", "</ul>", "</body>",
          "</html>"}},
        {"comments and processing instructions are not reported", "<p>a<!-- c --><?pi x?>b</p>",
         {"<html>", "<body>", "<p>", "text:ab", "</p>", "</body>", "</html>"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        markuptests::RecordingClient client;
        HTMLAdaptor(client).parse(row.html);
        EXPECT_EQ(client.events, row.events);
    }
}
