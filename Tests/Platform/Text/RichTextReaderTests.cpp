#include "Platform/Text/RichTextReader.h"

#include <gtest/gtest.h>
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
