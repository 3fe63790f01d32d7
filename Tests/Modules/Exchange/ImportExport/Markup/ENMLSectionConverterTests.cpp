/*
 * Reads small ENML bodies into notes with MarkupSectionConverter and checks the paragraphs that
 * result. fromENML() wraps a body with enml() and converts it through XMLAdaptor; summary() then
 * flattens the note into "style:text" strings, so count, order, style and text are compared at
 * once. Separate tests look at what that summary leaves out: inline attributes, attachments, tags,
 * priorities and log messages. The last test hands HTML to the same converter by passing
 * HTMLAdaptor instead.
 */
#include "ImportExport/Markup/ENMLElements.h"
#include "ImportExport/Markup/ENMLParser.h"
#include "ImportExport/Markup/HTMLAdaptor.h"
#include "ImportExport/Markup/MarkupSectionConverter.h"
#include "ImportExport/Markup/XMLAdaptor.h"
#include "MarkupTestSupport.h"
#include "Models/InlineMetadata.h"
#include "Models/InlineStyle.h"
#include "Models/Paragraph.h"
#include "Models/ParagraphStyle.h"
#include "Models/Section.h"
#include "OrvexFoundation/Text/AttributedStringUtilities.h"

using namespace ondrix;

namespace {

// Gives a short name with the level in it, so that a wrong indentation fails a comparison just as
// a wrong kind does. Each case reads only the properties that belong to that kind of style, since
// the accessors are dereferenced without a check.
QString styleName(const ParagraphStyle &style) {
    switch (style.styleCase()) {
    case ParagraphStyle::Case::body: return QStringLiteral("body%1").arg(*style.indentationLevel());
    case ParagraphStyle::Case::heading: return QStringLiteral("h%1").arg(rawValue(*style.headingLevel()));
    case ParagraphStyle::Case::list:
        return (style.listProperties()->listStyle == ListStyle::numbered ? QStringLiteral("number%1")
                                                                          : QStringLiteral("bullet%1"))
            .arg(style.listProperties()->level);
    case ParagraphStyle::Case::checklist:
        // A ticked item has an x after its level: "check0x" against "check0".
        return QStringLiteral("check%1%2")
            .arg(style.checklistProperties()->indentationLevel)
            .arg(style.checklistProperties()->isChecked ? QStringLiteral("x") : QString());
    case ParagraphStyle::Case::preformatted: return QStringLiteral("pre%1").arg(*style.indentationLevel());
    }
    // Every case above returns; this line serves only a value outside the listed ones and keeps
    // the function from ending without a result.
    return {};
}

/// "style:text" for every paragraph of the note.
QStringList summary(const Section &section) {
    QStringList lines;
    for (const Paragraph &paragraph : section.paragraphs())
        lines.append(styleName(paragraph.paragraphStyle()) + QLatin1Char(':') + paragraph.contentText().string());
    return lines;
}

QByteArray enml(const QByteArray &body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE en-note SYSTEM \"http://xml.evernote.com/pub/enml2.dtd\">\n<en-note>" +
           body + "</en-note>";
}

// The default converter has neither attachments nor tags. Tests that need them fill in a converter
// and pass it.
Section fromENML(const QByteArray &body, const MarkupSectionConverter &converter = MarkupSectionConverter()) {
    return converter.convert(enml(body), &XMLAdaptor::create);
}

} // namespace

TEST(ENMLSectionConverterTests, paragraphsFromMarkup) {
    struct Row {
        const char *name;
        QByteArray body;
        QStringList expected;
    };
    // Built from its code point because it looks like an ordinary space in source. The entity row
    // expects this very character, not a plain space.
    const QString nbsp(QChar(0xA0));
    // Some rules are easiest to see by comparing rows. A margin of 80 pixels gives level 2, so one
    // level is 40 pixels; a negative margin or another unit gives level 0. A to-do becomes a
    // checklist item only if it states "checked", be it true or false. An empty line makes a
    // paragraph inside a code block, while a div holding only whitespace makes none. Size turns
    // text into a heading only in comparison with other paragraphs: 18 among 12s is h1, but a lone
    // 30 stays body text.
    const std::vector<Row> rows = {
        {"one div", "<div>text</div>", {"body0:text"}},
        {"line break splits", "<div>a<br/>b</div>", {"body0:a", "body0:b"}},
        {"nested lists", "<ul><li>a<ul><li>b</li></ul></li></ul>", {"bullet0:a", "bullet1:b"}},
        {"numbered list", "<ol><li>a</li><li>b</li></ol>", {"number0:a", "number0:b"}},
        {"ticked to-do", "<div><en-todo checked=\"true\"/>done</div>", {"check0x:done"}},
        {"unticked to-do", "<div><en-todo checked=\"false\"/>open</div>", {"check0:open"}},
        {"to-do without state", "<div><en-todo/>plain</div>", {"body0:plain"}},
        {"margin of 80 pixels", "<div style=\"margin-left: 80px\">m</div>", {"body2:m"}},
        {"negative margin", "<div style=\"margin-left:-40px\">m</div>", {"body0:m"}},
        {"margin in other units", "<div style=\"margin-left:2em\">m</div>", {"body0:m"}},
        {"code block keeps an empty line",
         "<div style=\"-en-codeblock:true\"><div>x</div><div><br/></div><div>y</div></div>",
         {"pre0:x", "pre0:", "pre0:y"}},
        {"pre element", "<pre>code</pre>", {"pre0:code"}},
        {"heading element", "<h2>Title</h2><div>a</div><div>b</div>", {"h2:Title", "body0:a", "body0:b"}},
        {"text directly in the note is dropped", "loose<div>kept</div>", {"body0:kept"}},
        {"whitespace only makes no paragraph", "<div>  </div><div>\n</div>", {}},
        {"XHTML entities become characters", "<div>a&nbsp;b&amp;c</div>", {"body0:a" + nbsp + "b&c"}},
        {"three sizes 18/12/12 rank the first as heading",
         "<div><span style=\"font-size:18px\">big</span></div><div><span style=\"font-size:12px\">s1</span></div>"
         "<div><span style=\"font-size:12px\">s2</span></div>",
         {"h1:big", "body0:s1", "body0:s2"}},
        {"a single paragraph is never a heading", "<div><span style=\"font-size:30px\">only</span></div>",
         {"body0:only"}},
        {"an entirely bold paragraph between others", "<div><b>Bold</b></div><div>plain</div><div>more <i>x</i></div>",
         {"h1:Bold", "body0:plain", "body0:more x"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(summary(fromENML(row.body)), row.expected);
    }
}

TEST(ENMLSectionConverterTests, inlineStylesAndSizes) {
    const Section section = fromENML("<div><b>one<i>two</i></b><span style=\"font-size:18px; font-weight: bold\">"
                                     "three</span><font style=\"font: 12pt Arial\">four</font></div>");
    // An ASSERT, because the next line takes the first paragraph and must not run on an empty
    // list.
    ASSERT_EQ(section.paragraphs().size(), 1);
    const platform::AttributedString text = section.paragraphs().constFirst().contentText();
    EXPECT_EQ(text.string(), QStringLiteral("onetwothreefour"));
    const QString bold = rawValue(InlineStyle::bold);
    const QString italic = rawValue(InlineStyle::italic);
    // The indexes used from here on are the first characters of the four pieces: "one" starts at
    // 0, "two" at 3, "three" at 6 and "four" at 11.
    EXPECT_TRUE(text.attributes(0).contains(bold));
    EXPECT_TRUE(text.attributes(3).contains(italic));
    EXPECT_FALSE(text.attributes(3).contains(bold)) << "text carries only its own element's styles";
    EXPECT_EQ(text.attribute(QStringLiteral("size"), 6), QVariant(18.0));
    EXPECT_TRUE(text.attributes(6).contains(bold));
    // The size comes from the font shorthand. Its number is taken as it stands: 12pt gives 12,
    // with no conversion into pixels.
    EXPECT_EQ(text.attribute(QStringLiteral("size"), 11), QVariant(12.0));
}

TEST(ENMLSectionConverterTests, styleProperties) {
    struct Row {
        QString style;
        QHash<QString, QString> expected;
    };
    // Parts are split at semicolons, and a repeated key keeps its last value. A part counts only
    // if it has one key and one value, so the second colon in the url value drops that whole part.
    // ":x" has nothing before its colon and is dropped, while " :x" has a space there, which is
    // kept and trimmed to an empty key.
    const std::vector<Row> rows = {
        {"a: 1; b:2 ;;", {{"a", "1"}, {"b", "2"}}},
        {"a:1; a:2", {{"a", "2"}}},
        {"background: url(http://x); c: d", {{"c", "d"}}},
        {"\ta\t:\t1\t", {{"a", "1"}}},
        {"novalue;:x", {}},
        {"a: ; :x", {{"a", ""}, {"", "x"}}},   // a space is a part until trimmed
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.style.toStdString());
        EXPECT_EQ(ondrix::styleProperties({{QStringLiteral("style"), row.style}}, QStringLiteral("style")),
                  row.expected);
    }
    // Attributes without a style entry give an empty result, the same as a style with nothing
    // usable in it.
    EXPECT_TRUE(ondrix::styleProperties({}, QStringLiteral("style")).isEmpty());
}

TEST(ENMLSectionConverterTests, negativeMarginIsLogged) {
    // The table above shows only that the level stays 0; this checks that the ignored value is
    // also reported.
    const QString log = markuptests::loggedWhile([] { fromENML("<div style=\"margin-left:-40px\">m</div>"); });
    EXPECT_TRUE(log.contains(QStringLiteral("ignored negative margin -40")));
}

TEST(ENMLSectionConverterTests, attachmentsAndTags) {
    MarkupSectionConverter converter;
    const Attachment attachment(QStringLiteral("A1"), QStringLiteral("B1"), std::nullopt, std::nullopt);
    // The key is matched with the hash attribute of en-media. The entry holds the attachment and
    // the text put in its place, here the single object replacement character.
    converter.attachments.insert(QStringLiteral("hash1"),
                                 {attachment, platform::AttributedString(QString(QChar(0xFFFC)))});
    converter.tags = {QStringLiteral("x"), QStringLiteral("y")};
    Section section;
    // loggedWhile returns the log, so the note leaves the lambda through the captured variable.
    const QString log = markuptests::loggedWhile([&] {
        section = fromENML("<div>ab<en-media hash=\"hash1\" type=\"image/png\"/>cd"
                           "<en-media hash=\"missing\" type=\"image/png\"/><en-media hash=\"nohash-type\"/></div>",
                           converter);
    });
    EXPECT_TRUE(log.contains(QStringLiteral("missing resource for attachment missing")));
    ASSERT_EQ(section.paragraphs().size(), 2);
    const Paragraph &first = section.paragraphs().at(0);
    // Neither the unknown hash nor the element without a type adds any text after "cd".
    EXPECT_EQ(first.contentText().string(), QStringLiteral("ab") + QChar(0xFFFC) + QStringLiteral("cd"));
    ASSERT_EQ(first.attachments().size(), 1);
    EXPECT_EQ(first.attachments().constFirst().identifier(), QStringLiteral("A1"));

    const Paragraph &tagsParagraph = section.paragraphs().at(1);
    // The converter's tags become one extra paragraph at the end, joined by spaces.
    EXPECT_EQ(tagsParagraph.contentText().string(), QStringLiteral("x y"));
    ASSERT_EQ(tagsParagraph.tags().size(), 2);
    EXPECT_EQ(tagsParagraph.tags().at(1).name(), QStringLiteral("y"));
    // In "x y" the second tag is at index 2 and the space at 1. Each tag has its own run, and the
    // space between them belongs to neither.
    const QVariant tagValue = tagsParagraph.contentText().attribute(rawValue(InlineMetadata::AttributeKey::tag), 2);
    EXPECT_TRUE(tagValue.isValid());
    EXPECT_FALSE(tagsParagraph.contentText().attribute(rawValue(InlineMetadata::AttributeKey::tag), 1).isValid());
    // Priorities follow the paragraphs' positions in the note, and the tags paragraph takes part
    // in that numbering.
    EXPECT_EQ(first.priority(), 0);
    EXPECT_EQ(tagsParagraph.priority(), 1);

    MarkupSectionConverter tagsOnly;
    tagsOnly.tags = {QStringLiteral("x"), QStringLiteral("y")};
    // With an empty body the tags paragraph is the only one.
    EXPECT_EQ(summary(fromENML("", tagsOnly)), QStringList{"body0:x y"});
}

TEST(ENMLSectionConverterTests, htmlReadWithTheSameVocabulary) {
    const MarkupSectionConverter converter;
    const Section first = converter.convert("<html><head><title>T</title></head><body><p>P</p></body></html>",
                                            &HTMLAdaptor::create);
    // The title element becomes a paragraph too. The extra parentheses are needed because the
    // macro would otherwise split its arguments at the comma inside the braces.
    EXPECT_EQ(summary(first), (QStringList{"body0:T", "body0:P"}));
    const Section second = converter.convert("<html><head><title>T</title></head><body><p>P</p></body></html>",
                                             &HTMLAdaptor::create);
    // Reading the same bytes twice with one converter still gives a new note with new paragraph
    // identifiers.
    EXPECT_NE(first.identifier(), second.identifier());
    EXPECT_NE(first.paragraphs().constFirst().identifier(), second.paragraphs().constFirst().identifier());
}
