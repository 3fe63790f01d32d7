#include "Platform/TextStyles/RichTextReader.h"

#include <gtest/gtest.h>
#include "Platform/TextStyles/Color.h"
#include "Platform/TextStyles/Font.h"
#include "Platform/TextStyles/TextAttributeName.h"
#include "Platform/Values/AttributedString.h"
#include "Platform/Values/Value.h"
#include "Support/TestSupport.h"

TEST(RichTextReaderTests, TheTextOfADocumentIsRead) {
    const struct {
        const char *rtf;
        std::optional<QString> expected;
    } cases[] = {
        {"{\\rtf1\\ansi\\ansicpg1252{\\fonttbl\\f0\\fswiss Helvetica;}{\\colortbl;\\red255\\green0\\blue0;}"
         "\\f0\\fs24 \\cf0 Hello \\b bold\\b0  world.\\par Second line}",
         QStringLiteral("Hello bold world.\nSecond line")},
        {"{\\rtf1 caf\\'e9 \\u8364? \\{braces\\} back\\\\slash}", QStringLiteral("caf\u00e9 \u20ac {braces} back\\slash")},
        {"{\\rtf1 \\b bold\\b0 joined}", QStringLiteral("boldjoined")},   // the blank ends the control word
        {"{\\rtf1 a\\tab b\\line c\\~d}", QStringLiteral("a\tb\u2028c\u00a0d")},
        {"{\\rtf1 {\\*\\generator Writer;}{\\info{\\title T}}text}", QStringLiteral("text")},
        {"{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"https://example.com\"}{\\fldrslt link}}}", QStringLiteral("link")},
        {"{\\rtf1\\uc2 \\u26085\\'93\\'fa!}", QStringLiteral("\u65e5!")},
        {"{\\rtf1 unterminated \\'", QStringLiteral("unterminated ")},
        {"{\\rtf1 a{\\pict\\bin2 }{}b}", QStringLiteral("ab")},   // raw bytes are not groups
        {"{\\rtf1 a{\\pict\\bin99 }}", QStringLiteral("a")},      // never past the end
        {"{\\rtf1 }}} after", QStringLiteral("")},
        {"plain text", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(platform::plainTextOfRichTextDocument(QByteArray(c.rtf)), c.expected) << c.rtf;
}

TEST(RichTextReaderTests, DeepNestingIsReadWithoutRecursion) {
    QByteArray rtf("{\\rtf1 ");
    rtf += QByteArray(200000, '{');
    rtf += "deep";
    rtf += QByteArray(200000, '}');
    rtf += "}";
    EXPECT_EQ(platform::plainTextOfRichTextDocument(rtf), QStringLiteral("deep"));
}

namespace {

QVariant attributeAt(const platform::AttributedString &text, const QString &probe, const QString &key) {
    const qsizetype location = text.string().indexOf(probe);
    if (location < 0)
        return QStringLiteral("<no text %1>").arg(probe);
    return text.attribute(key, location);
}

platform::Font fontAt(const platform::AttributedString &text, const QString &probe) {
    return attributeAt(text, probe, platform::TextAttributeName::font).value<platform::Font>();
}

} // namespace

TEST(RichTextReaderTests, CharacterFormattingBecomesDisplayAttributes) {
    namespace names = platform::TextAttributeName;
    const QByteArray head("{\\rtf1\\ansi{\\fonttbl\\f0\\fswiss Helvetica;\\f1\\froman Times New Roman;}"
                          "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green128\\blue255;}\\f0\\fs24 ");
    const struct {
        const char *body;
        const char *probe;
        QString key;
        QVariant expected;   // invalid: the attribute is absent
    } cases[] = {
        {"a \\ul under\\ulnone  b", "under", names::underlineStyle, 1},
        {"a \\ul under\\ulnone  b", "b", names::underlineStyle, {}},
        {"\\uldb twice\\ul0 ", "twice", names::underlineStyle, 9},
        {"\\strike gone\\strike0  kept", "gone", names::strikethroughStyle, 1},
        {"\\strike gone\\strike0  kept", "kept", names::strikethroughStyle, {}},
        {"x\\super 2\\nosupersub  y", "2", names::superscript, 1},
        {"H\\sub 2\\nosupersub O", "2", names::superscript, -1},
        {"H\\sub 2\\nosupersub O", "O", names::superscript, {}},
        {"\\up6 high", "high", names::baselineOffset, 3.0},
        {"\\cf1 red\\cf0  plain", "red", names::foregroundColor, QVariant::fromValue(platform::Color::deviceRGB(1, 0, 0))},
        {"\\cf2 blue", "blue", names::foregroundColor,
         QVariant::fromValue(platform::Color::deviceRGB(0, 128 / 255.0, 1))},
        {"\\cf1 red\\cf0  plain", "plain", names::foregroundColor, {}},
        {"\\cf9 nine", "nine", names::foregroundColor, {}},   // past the table
        {"{\\field{\\*\\fldinst{HYPERLINK \"https://example.com/a b\"}}{\\fldrslt{\\ul Example}}} after", "Example",
         names::link, QStringLiteral("https://example.com/a b")},
        {"{\\field{\\*\\fldinst{HYPERLINK \"https://example.com\"}}{\\fldrslt Example}} after", "after", names::link, {}},
        {"{\\field{\\*\\fldinst{PAGE}}{\\fldrslt 7}}", "7", names::link, {}},
        {"\\ul\\b both\\plain  none", "none", names::underlineStyle, {}},
    };
    for (const auto &c : cases) {
        const QByteArray rtf = head + c.body + "}";
        const std::optional<platform::AttributedString> text = platform::attributedStringOfRichTextDocument(rtf);
        ASSERT_TRUE(text) << c.body;
        const QVariant actual = attributeAt(*text, QString::fromUtf8(c.probe), c.key);
        EXPECT_TRUE(platform::valuesEqual(actual, c.expected)) << c.body << " at " << c.probe << ": " << qPrintable(actual.toString());
    }
}

TEST(RichTextReaderTests, FontsCarryFamilySizeAndTraits) {
    const QByteArray rtf("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Helvetica;}{\\f1\\froman\\fcharset0 Times New Roman;}}"
                         "plain \\b bold\\b0  \\i italic\\i0  {\\b\\i both} \\fs36 big\\fs24  \\f1 times\\f0  "
                         "{\\b inner} outer \\b\\plain reset}");
    const std::optional<platform::AttributedString> text = platform::attributedStringOfRichTextDocument(rtf);
    ASSERT_TRUE(text);
    using platform::FontTrait;
    const struct {
        const char *probe;
        QString family;
        double size;
        platform::FontTraits traits;
    } cases[] = {
        {"plain", QStringLiteral("Helvetica"), 12, {}},
        {"bold", QStringLiteral("Helvetica"), 12, FontTrait::bold},
        {"italic", QStringLiteral("Helvetica"), 12, FontTrait::italic},
        {"both", QStringLiteral("Helvetica"), 12, FontTrait::bold | FontTrait::italic},
        {"big", QStringLiteral("Helvetica"), 18, {}},
        {"times", QStringLiteral("Times New Roman"), 12, {}},
        {"inner", QStringLiteral("Helvetica"), 12, FontTrait::bold},
        {"outer", QStringLiteral("Helvetica"), 12, {}},
        {"reset", QStringLiteral("Helvetica"), 12, {}},
    };
    for (const auto &c : cases) {
        const platform::Font font = fontAt(*text, QString::fromUtf8(c.probe));
        EXPECT_EQ(font.family(), c.family) << c.probe;
        EXPECT_EQ(font.pointSize(), c.size) << c.probe;
        EXPECT_EQ(font.traits(), c.traits) << c.probe;
    }
    EXPECT_EQ(text->string(), QStringLiteral("plain bold italic both big times inner outer reset"));
}

TEST(RichTextReaderTests, FlattenedRichTextPackagesGiveTheirText) {
    QByteArray flat("rtfd");
    flat += QByteArray("\0\0\0\0\3\0\0\0", 8);
    flat += "TXT.rtf";
    flat += QByteArray("\0\x10\0\0", 4);
    flat += "{\\rtf1 \\b shared\\b0  text}";
    flat += QByteArray("\0\x89PNG{\\rtf1 not this}", 20);
    const std::optional<platform::AttributedString> text = platform::attributedStringOfRichTextDocument(flat);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->string(), QStringLiteral("shared text"));
    EXPECT_TRUE(fontAt(*text, QStringLiteral("shared")).traits().testFlag(platform::FontTrait::bold));
    EXPECT_FALSE(platform::attributedStringOfRichTextDocument(QByteArray("rtfd\0\0\0\0", 8)));
}

TEST(RichTextReaderTests, GroupsPastTheNestingBoundStillCloseInOrder) {
    QByteArray rtf("{\\rtf1 ");
    rtf += QByteArray(1000, '{');
    rtf += "\\b deep";
    rtf += QByteArray(1000, '}');
    rtf += " after}";
    const std::optional<platform::AttributedString> text = platform::attributedStringOfRichTextDocument(rtf);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->string(), QStringLiteral("deep after"));
    EXPECT_TRUE(fontAt(*text, QStringLiteral("deep")).traits().testFlag(platform::FontTrait::bold));
    EXPECT_FALSE(fontAt(*text, QStringLiteral("after")).traits().testFlag(platform::FontTrait::bold));
}
