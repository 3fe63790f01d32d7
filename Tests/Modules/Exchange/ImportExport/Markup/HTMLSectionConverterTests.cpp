/*
 * Checks HTMLSectionConverter in both directions, since its convert() turns notes into HTML and an
 * HTML string back into a note. The export tests compare exact strings; body() turns off the
 * document-level tags so that only the paragraph markup is left. One test also runs a full export
 * through libxml2 directly and then reads it back. The link tests compare the runs that linkRuns()
 * gives as "text=target", with nothing after the equals sign where there is no link.
 */
#include <libxml/HTMLparser.h>
#include "ImportExport/Markup/HTMLSectionConverter.h"
#include "Models/InlineMetadata.h"
#include "Models/InlineStyle.h"
#include "Models/Paragraph.h"
#include "Models/ParagraphStyle.h"
#include "Models/Section.h"
#include "Support/TestSupport.h"
#include "MarkupTestSupport.h"

using namespace ondrix;

namespace {

Paragraph styled(const QString &text, const ParagraphStyle &style) {
    return Paragraph::withText(platform::AttributedString(text), style);
}

// The title is never empty by default, yet body() shows no sign of it: the title is written only
// along with the document-level tags.
Section noteOf(const QList<Paragraph> &paragraphs, const QString &title = QStringLiteral("T")) {
    Section section;
    section.setTitle(title);
    section.setParagraphs(paragraphs);
    return section;
}

QString body(const QList<Paragraph> &paragraphs) {
    HTMLSectionConverter converter;
    converter.includeDocumentLevelTags = false;
    return converter.convert(noteOf(paragraphs));
}

const ParagraphStyle bullet0 = ParagraphStyle::list(ListStyle::bulleted, 0);
const ParagraphStyle bullet1 = ParagraphStyle::list(ListStyle::bulleted, 1);

} // namespace

TEST(HTMLSectionConverterTests, bodyGoldenStrings) {
    struct Row {
        const char *name;
        QList<Paragraph> paragraphs;
        QString expected;
    };
    platform::MutableAttributedString boldCode(QStringLiteral("b<"));
    // The whole text is bold, but the code block row expects no bold tag, only the escaped "<".
    boldCode.addAttribute(rawValue(InlineStyle::bold), true, platform::Range(0, 2));
    platform::MutableAttributedString inlineText(QStringLiteral("a code link"));
    // In "a code link" the word "code" starts at 2 and "link" at 7, each four characters long.
    inlineText.addAttribute(rawValue(InlineStyle::fixedWidth), true, platform::Range(2, 4));
    const orvex::StringAttribute link = InlineMetadata::link(QStringLiteral("http://x/?a=1&b=\"2\"")).stringAttributeValue();
    inlineText.addAttribute(link.key(), link.value(), platform::Range(7, 4));
    // A deeper list is written next to the items of the outer one, not inside an li. Each level
    // opens a list of its own, so a first item at level 2 starts with three ul tags, and all open
    // lists are closed at the end. A change from bullets to numbers at the same level closes one
    // list and opens another. Neighbouring quotes share one blockquote even at levels 1 and 3, and
    // code lines share one pre.
    const std::vector<Row> rows = {
        {"empty note", {}, ""},
        {"two items then body",
         {styled("A", bullet0), styled("B", bullet0), styled("C", ParagraphStyle())},
         "<ul><li>A</li>\n<li>B</li>\n</ul><p>C</p>\n"},
        {"nested item", {styled("A", bullet0), styled("B", bullet1), styled("C", bullet0)},
         "<ul><li>A</li>\n<ul><li>B</li>\n</ul><li>C</li>\n</ul>"},
        {"bullet then number", {styled("A", bullet0), styled("B", ParagraphStyle::list(ListStyle::numbered, 0))},
         "<ul><li>A</li>\n</ul><ol><li>B</li>\n</ol>"},
        {"deep first item", {styled("A", ParagraphStyle::list(ListStyle::bulleted, 2))},
         "<ul><ul><ul><li>A</li>\n</ul></ul></ul>"},
        {"ticked checklist", {styled("A", ParagraphStyle::checklist(0, true))},
         "<ul><li><input type=\"checkbox\" checked>A</li>\n</ul>"},
        {"code block escapes and has no inline tags",
         {Paragraph::withText(boldCode, ParagraphStyle::preformatted(PreformattedContentType::text, 0)),
          styled("x", ParagraphStyle::preformatted(PreformattedContentType::text, 0))},
         "<code><pre>b&lt;\nx\n</pre></code>"},
        {"quotes share one block", {styled("a", ParagraphStyle::body(1)), styled("b", ParagraphStyle::body(3))},
         "<blockquote><p>a</p>\n<p>b</p>\n</blockquote>"},
        {"heading", {styled("H", ParagraphStyle::heading(HeadingLevel::heading3))}, "<h3>H</h3>\n"},
        {"trailing newline goes, one character only", {styled("a \n", ParagraphStyle())}, "<p>a </p>\n"},
        {"markup characters are escaped", {styled("a & <b> c", ParagraphStyle())}, "<p>a &amp; &lt;b&gt; c</p>\n"},
        {"inline code and an escaped link target", {Paragraph::withText(inlineText, ParagraphStyle())},
         "<p>a <code>code</code> <a href=\"http://x/?a=1&amp;b=&quot;2&quot;\">link</a></p>\n"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(body(row.paragraphs), row.expected);
    }
}

TEST(HTMLSectionConverterTests, documentsAndSeveralNotes) {
    HTMLSectionConverter converter;
    // The title is written twice, in the title element and as an h1, and must be escaped in both
    // places. A note without paragraphs still leaves an indented empty line before the body's
    // closing tag.
    const QString empty = converter.convert(noteOf({}, QStringLiteral("A & <B>")));
    EXPECT_EQ(empty, QStringLiteral("<!DOCTYPE HTML>\n<html>\n    <head>\n        <title>A &amp; &lt;B&gt;</title>\n"
                                    "    </head>\n    <body>\n    <h1>A &amp; &lt;B&gt;</h1>\n    \n    </body>\n</html>"));
    converter.includeDocumentLevelTags = false;
    const Section one = noteOf({styled("1", ParagraphStyle())});
    const Section two = noteOf({styled("2", ParagraphStyle())});
    // Each note is followed by two newlines and the rule has two on either side. The five after
    // the first paragraph are therefore its own one, two after the note and two before the rule.
    EXPECT_EQ(converter.convert(QList<Section>{one, two}),
              QStringLiteral("<p>1</p>\n\n\n\n\n<hr>\n\n<p>2</p>\n\n\n"));
    EXPECT_EQ(converter.convert(QList<Section>{}), QString());
}

TEST(HTMLSectionConverterTests, exportParsesWithoutErrorsAndReadsBack) {
    // Bold covers "bold" at 0 and fixed width covers "code" at 5. The "&" after them has to
    // survive being escaped and read again.
    platform::MutableAttributedString styledText(QStringLiteral("bold code & more"));
    styledText.addAttribute(rawValue(InlineStyle::bold), true, platform::Range(0, 4));
    styledText.addAttribute(rawValue(InlineStyle::fixedWidth), true, platform::Range(5, 4));
    const Section note = noteOf({styled("Head", ParagraphStyle::heading(HeadingLevel::heading2)),
                                 Paragraph::withText(styledText, ParagraphStyle()), styled("A", bullet0),
                                 styled("B", bullet1), styled("x < y", ParagraphStyle::preformatted(PreformattedContentType::text, 0)),
                                 styled("after", ParagraphStyle())},
                                QStringLiteral("Title & co"));
    HTMLSectionConverter converter;
    // Kept in a variable because libxml2 is given a bare pointer into these bytes, and the same
    // bytes are read back further down.
    const QByteArray html = converter.convert(note).toUtf8();

    htmlParserCtxtPtr context = htmlNewParserCtxt();
    ASSERT_NE(context, nullptr);
    // The flags forbid network access and keep libxml2 from printing its messages. Errors are
    // still recorded in the context, which is where the check below finds them.
    htmlDocPtr document = htmlCtxtReadMemory(context, html.constData(), int(html.size()), nullptr, "UTF-8",
                                             HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING);
    // An EXPECT, not an ASSERT: a failure must not leave the test before the document and the
    // context are freed.
    EXPECT_NE(document, nullptr);
    EXPECT_EQ(context->errNo, 0) << html.constData();
    // The document belongs to the caller and is not released along with the parser context, so
    // both need freeing.
    if (document)
        xmlFreeDoc(document);
    htmlFreeParserCtxt(context);

    const Section read = converter.convert(QString::fromUtf8(html));
    QStringList texts;
    for (const Paragraph &paragraph : read.paragraphs())
        texts.append(paragraph.contentText().string());
    // "Title & co" comes back twice, once from the title element and once from the h1. The
    // comparison covers only the texts and their order, not the styles.
    EXPECT_EQ(texts, (QStringList{"Title & co", "Title & co", "Head", "bold code & more", "A", "B", "x < y", "after"}));
}

using markuptests::linkRuns;

TEST(HTMLSectionConverterTests, importedLinksKeepTheirTargets) {
    // Neighbouring text with the same target forms one run, which is why "a " and the bold word
    // come out as a single "a bold". A link that is left out loses only its target; its words stay
    // in the paragraph, as with the relative address.
    const struct {
        const char *name;
        const char *html;
        QStringList expected;
    } cases[] = {
        {"a link inside text", "<p>see <a href=\"https://example.com/a?b=1&amp;c=2\">this</a> now</p>",
         {"see =", "this=https://example.com/a?b=1&c=2", " now="}},
        {"emphasis inside a link keeps both", "<p><a href=\"https://example.com\">a <b>bold</b></a></p>",
         {"a bold=https://example.com"}},
        {"a relative address has nothing to point at", "<p><a href=\"/local\">rel</a></p>", {"rel="}},
        {"no href", "<p><a name=\"x\">anchor</a></p>", {"anchor="}},
        {"an inner link wins and the outer resumes",
         "<p><a href=\"https://outer.example\">o<a href=\"mailto:x@example.com\">i</a></a> t</p>",
         {"o=https://outer.example", "i=mailto:x@example.com", " t="}},
    };
    HTMLSectionConverter converter;
    for (const auto &c : cases) {
        const Section read = converter.convert(QString::fromUtf8(c.html));
        // Ends the test before the first paragraph is taken from an empty list.
        ASSERT_FALSE(read.paragraphs().isEmpty()) << c.name;
        EXPECT_EQ(linkRuns(read.paragraphs().constFirst()), c.expected) << c.name;
    }
    const Section bold = converter.convert(QStringLiteral("<p><a href=\"https://example.com\">a <b>bold</b></a></p>"));
    // The link runs say nothing about emphasis, so the bold part is checked here. Index 2 is the
    // first letter of "bold" in "a bold".
    EXPECT_TRUE(bold.paragraphs().constFirst().contentText().attribute(rawValue(InlineStyle::bold), 2).toBool());
}

TEST(HTMLSectionConverterTests, exportedLinksReadBackAsLinks) {
    platform::MutableAttributedString text(QStringLiteral("go there"));
    const orvex::StringAttribute link = InlineMetadata::link(QStringLiteral("https://example.com/?q=\"x\"&y")).stringAttributeValue();
    text.addAttribute(link.key(), link.value(), platform::Range(3, 5));
    HTMLSectionConverter converter;
    // The inner call writes the note as HTML and the outer one reads that text into a new note.
    const Section read = converter.convert(converter.convert(noteOf({Paragraph::withText(text, ParagraphStyle())})));
    // The title's paragraphs come first on the way back, so the linked paragraph is looked for at
    // the end.
    ASSERT_GE(read.paragraphs().size(), 2);
    // The quotes in the target return percent-encoded as %22, while the ampersand comes back as it
    // was. The reading gives an equivalent address, not the identical string.
    EXPECT_EQ(linkRuns(read.paragraphs().constLast()),
              (QStringList{"go =", "there=https://example.com/?q=%22x%22&y"}));
}

// Web and mail addresses stay links; the other schemes in the table lose their target, whatever
// the case of their letters. The visible words must remain in both cases.
TEST(HTMLSectionConverterTests, linksThatWouldRunAProgramStayWords) {
    const struct {
        const char *href;
        bool isLink;
    } cases[] = {
        {"javascript:alert(1)", false}, {"JavaScript:alert(1)", false}, {"vbscript:msgbox(1)", false},
        {"data:text/html,<b>x</b>", false}, {"file:///etc/passwd", false}, {"x-custom:open", false},
        {"https://example.com/", true}, {"mailto:a@example.com", true},
    };
    HTMLSectionConverter converter;
    for (const auto &c : cases) {
        const Section read = converter.convert(QStringLiteral("<p>go <a href=\"%1\">here</a></p>").arg(QLatin1String(c.href)));
        ASSERT_FALSE(read.paragraphs().isEmpty()) << c.href;
        const QStringList runs = linkRuns(read.paragraphs().constFirst());
        EXPECT_EQ(read.paragraphs().constFirst().contentText().string(), QStringLiteral("go here")) << c.href;
        // A link splits the text into "go " and "here", which makes two runs. Without one both
        // parts have an empty target and form a single run, so the count tells the two cases
        // apart.
        EXPECT_EQ(runs.size() == 2, c.isLink) << c.href << " " << runs.join(u'|').toStdString();
    }
}
