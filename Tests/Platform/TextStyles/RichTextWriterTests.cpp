#include "Platform/TextStyles/RichTextWriter.h"

#include <gtest/gtest.h>
#include "Platform/TextStyles/Color.h"
#include "Platform/TextStyles/Font.h"
#include "Platform/TextStyles/RichTextReader.h"
#include "Platform/TextStyles/TextAttributeName.h"
#include "Platform/Values/AttributedString.h"
#include "Support/TestSupport.h"

using platform::AttributedString;
using platform::Font;
using platform::FontTrait;
namespace Name = platform::TextAttributeName;

namespace {

QVariantMap richTextWriterTestFont(const QString &family, double size, platform::FontTraits traits = {}) {
    return {{Name::font, QVariant::fromValue(Font(family, size).addingTraits(traits))}};
}

QVariantMap with(QVariantMap attributes, const QString &key, const QVariant &value) {
    attributes.insert(key, value);
    return attributes;
}

QString richTextWriterTestDescription(const QVariant &value) {
    if (value.canConvert<Font>())
        return value.value<Font>().description();
    if (value.canConvert<platform::Color>())
        return value.value<platform::Color>().description();
    return value.toString() + QStringLiteral(" (") + QString::fromUtf8(value.typeName()) + QLatin1Char(')');
}

/// Run by run and attribute by attribute, so that a failure names what differs.
void expectSameRichTextRuns(const AttributedString &read, const AttributedString &expected) {
    EXPECT_EQ(read.string(), expected.string());
    const auto readRuns = read.runs();
    const auto expectedRuns = expected.runs();
    ASSERT_EQ(readRuns.size(), expectedRuns.size());
    for (size_t index = 0; index < readRuns.size(); ++index) {
        EXPECT_EQ(readRuns[index].range, expectedRuns[index].range) << index;
        EXPECT_EQ(readRuns[index].attributes.keys(), expectedRuns[index].attributes.keys()) << index;
        for (const QString &key : expectedRuns[index].attributes.keys())
            EXPECT_EQ(richTextWriterTestDescription(readRuns[index].attributes.value(key)),
                      richTextWriterTestDescription(expectedRuns[index].attributes.value(key)))
                << index << " " << key.toStdString();
    }
    EXPECT_EQ(read, expected);
}

} // namespace

TEST(RichTextWriterTests, FormattedTextSurvivesTheReader) {
    const QVariantMap body = richTextWriterTestFont(QStringLiteral("Lato"), 14);
    const QVariantMap code = richTextWriterTestFont(QStringLiteral("DejaVu Sans Mono"), 12);
    const QVariantMap system = richTextWriterTestFont(QString(), 13, FontTrait::bold | FontTrait::italic);
    const AttributedString text = AttributedString::withRuns(
        QStringLiteral("Heading\nplain bold under double strike sup sub up red link code system"),
        {{8, richTextWriterTestFont(QStringLiteral("Lato"), 24, FontTrait::bold)},
         {6, body},
         {5, richTextWriterTestFont(QStringLiteral("Lato"), 14, FontTrait::bold)},
         {6, with(body, Name::underlineStyle, int(platform::UnderlineStyle::single))},
         {7, with(body, Name::underlineStyle, int(platform::UnderlineStyle::double_))},
         {7, with(body, Name::strikethroughStyle, int(platform::UnderlineStyle::single))},
         {4, with(body, Name::superscript, 1)},
         {4, with(body, Name::superscript, -1)},
         {3, with(body, Name::baselineOffset, 3.5)},
         {4, with(body, Name::foregroundColor, QVariant::fromValue(platform::Color::deviceRGB(1, 0, 51.0 / 255)))},
         {5, with(body, Name::link, QStringLiteral("https://example.com/a?b=\"c\""))},
         {5, code},
         {6, system}});
    const std::optional<AttributedString> read = platform::attributedStringOfRichTextDocument(
        platform::richTextDocument(text));
    ASSERT_TRUE(read);
    // The quote in the link target is percent-encoded; everything else comes back as written.
    AttributedString expected = text;
    platform::MutableAttributedString adjusted(expected);
    adjusted.addAttribute(Name::link, QStringLiteral("https://example.com/a?b=%22c%22"), {text.string().indexOf(QStringLiteral("link ")), 5});
    expectSameRichTextRuns(*read, adjusted);
}

TEST(RichTextWriterTests, SpecialCharactersAreEscapedAndAttachmentsLeftOut) {
    const QString text = QStringLiteral("{\\} caf\u00e9 \u65e5\U0001F600\tx\u2028y\uFFFCz\n}}}\\par");
    const QByteArray rtf = platform::richTextDocument(AttributedString(text, richTextWriterTestFont("Lato", 12)));
    EXPECT_TRUE(rtf.startsWith("{\\rtf1"));
    for (const char byte : rtf)
        EXPECT_LT(uchar(byte), 0x80) << "RTF is written in ASCII";
    QString withoutAttachment = text;
    withoutAttachment.remove(QChar(0xFFFC));
    EXPECT_EQ(platform::plainTextOfRichTextDocument(rtf), withoutAttachment);
}

TEST(RichTextWriterTests, AnEmptyTextIsAnEmptyDocument) {
    const QByteArray rtf = platform::richTextDocument(AttributedString());
    EXPECT_EQ(platform::plainTextOfRichTextDocument(rtf), QString());
}
