// The one rule for links entering a note, read as a browser reads a scheme,
// and the roads that do not pass the editor (Markdown import) keeping to it.
#include <gtest/gtest.h>
#include "ImportExport/Markdown/MarkdownSectionConverter.h"
#include "Models/InlineMetadata.h"
#include "Models/Paragraph.h"
#include "Models/Section.h"
#include "Platform/Values/AttributedString.h"
#include "Support/TestSupport.h"
#include "TextTransformation/Links/OpenableLink.h"

using namespace ondrix;

// The refused spellings vary in letter case, in leading spaces and control characters, and in tabs
// or line breaks inside the scheme; a plain prefix comparison would miss them. The allowed ones
// mark the other edge: in "relative/javascript:x" a slash comes before the colon, so there is no
// scheme, "javascriptx" has no colon, and "my-javascript" is a different scheme.
TEST(OpenableLinkTests, ScriptAndDataSchemesNeverEnterANoteHoweverWritten) {
    const struct {
        const char *url;
        bool allowed;
    } cases[] = {
        {"javascript:alert(1)", false},   {"JavaScript:alert(1)", false},    {"  javascript:alert(1)", false},
        {"\x01\x1f javascript:x", false}, {"java\tscript:alert(1)", false},  {"java\nscr\ript:x", false},
        {"vbscript:msgbox(1)", false},    {"VBScript:x", false},             {"data:text/html,<b>x</b>", false},
        {"DATA:image/png;base64,AA", false},
        {"https://example.org/", true},   {"mailto:a@example.org", true},    {"ondrix://note/ABC", true},
        {"tel:+4930123", true},           {"ftp://example.org/", true},      {"relative/javascript:x", true},
        {"javascriptx", true},            {"my-javascript:x", true},         {"", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isLinkAllowedInNote(QString::fromLatin1(c.url)), c.allowed) << c.url;
    // The same rule seen through QUrl, for callers that hold a parsed address.
    EXPECT_FALSE(isOpenableLink(QUrl(QStringLiteral("javascript:alert(1)"))));
    EXPECT_TRUE(isOpenableLink(QUrl(QStringLiteral("https://example.org/"))));
}

// A refused link loses nothing the writer typed: its Markdown source stays in the paragraph as
// plain words, brackets and address included.
TEST(OpenableLinkTests, MarkdownImportKeepsScriptLinksAsTheirWords) {
    MarkdownSectionConverter converter;
    converter.allowedToUseFirstHeadingAsTitle = false;
    const Section note = converter.convert(QStringLiteral("Go [here](javascript:alert(1)) or [there](https://example.org/) "
                                                          "or [data](DATA:text/html,x)\n"));
    const QString key = rawValue(InlineMetadata::AttributeKey::link);
    QStringList links;
    QString words;
    // Gathers the words of the whole note, and separately the stretches that carry the link
    // attribute.
    for (const Paragraph &paragraph : note.paragraphs()) {
        const platform::AttributedString text = paragraph.contentText();
        words += text.string();
        for (const platform::AttributeRun &run : text.runs())
            if (run.attributes.contains(key))
                links.append(text.string().mid(run.range.location, run.range.length));
    }
    // Equality with a one-element list also proves that the upper-case "DATA" link was refused,
    // not just the script one.
    EXPECT_EQ(links, QStringList{QStringLiteral("there")}) << words.toStdString();
    EXPECT_TRUE(words.contains(QStringLiteral("[here](javascript:alert(1))"))) << words.toStdString();
}
