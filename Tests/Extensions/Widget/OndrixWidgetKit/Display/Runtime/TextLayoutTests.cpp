/*
 * Checks how layoutText breaks a string into lines for an offered width, an optional height, a
 * line limit and a truncation mode. Exact line breaks depend on the font that gets resolved, so
 * the tests with long text look at line counts, widths and the place of the ellipsis instead. Only
 * the short text, which fits on one line, is compared word for word.
 */
#include "OndrixWidgetKit/Display/Runtime/FontResolution.h"
#include "OndrixWidgetKit/Display/Runtime/TextLayout.h"
#include "Support/TestSupport.h"

using namespace ondrix::widgetui;

namespace {

// A single character, so counting it counts the cuts.
const QString ellipsis = QString(QChar(0x2026));
const QString longText = QStringLiteral(
    "Alpha bravo charlie delta echo foxtrot golf hotel india juliet kilo lima mike november oscar papa "
    "quebec romeo sierra tango uniform victor whiskey xray yankee zulu");

QFont font() { return resolvedFont(FontSpec::system(13.0)); }

} // namespace

TEST(TextLayoutTests, ShortTextKeepsOneLineAtItsNaturalWidth) {
    const TextLines lines = layoutText("Short", font(), 200.0, std::nullopt, 3, TruncationMode::tail);
    EXPECT_EQ(lines.lines, QStringList{"Short"});
    EXPECT_FALSE(lines.isTruncated);
    EXPECT_LT(lines.size().width(), 200.0);
    EXPECT_DOUBLE_EQ(lines.size().height(), lines.lineHeight);
}

TEST(TextLayoutTests, TruncationKeepsTheLimitAndMarksTheCut) {
    const struct {
        TruncationMode mode;
        int lineLimit;
    } cases[] = {{TruncationMode::tail, 1}, {TruncationMode::tail, 4}, {TruncationMode::middle, 1},
                 {TruncationMode::middle, 3}, {TruncationMode::head, 1}};
    for (const auto &c : cases) {
        const TextLines lines = layoutText(longText, font(), 120.0, std::nullopt, c.lineLimit, c.mode);
        EXPECT_EQ(lines.lines.size(), c.lineLimit) << int(c.mode);
        EXPECT_TRUE(lines.isTruncated);
        // Half a point above the 120 offered is tolerated.
        for (const double width : lines.lineWidths)
            EXPECT_LE(width, 120.5);
        // Joining the lines lets one search cover the whole text: there is exactly one ellipsis,
        // whichever line it falls on, and the start or end that the mode has to keep is still
        // there.
        const QString shown = lines.lines.join(' ');
        EXPECT_EQ(shown.count(ellipsis), 1) << shown.toStdString();
        switch (c.mode) {
        case TruncationMode::tail:
            EXPECT_TRUE(shown.startsWith("Alpha")) << shown.toStdString();
            EXPECT_TRUE(shown.endsWith(ellipsis)) << shown.toStdString();
            break;
        case TruncationMode::middle:
            EXPECT_TRUE(shown.startsWith("Alpha")) << shown.toStdString();
            EXPECT_TRUE(shown.endsWith("zulu")) << shown.toStdString();
            break;
        case TruncationMode::head:
            EXPECT_TRUE(shown.startsWith(ellipsis)) << shown.toStdString();
            EXPECT_TRUE(shown.endsWith("zulu")) << shown.toStdString();
            break;
        }
    }
}

TEST(TextLayoutTests, MiddleTruncationOverSeveralLinesKeepsAsMuchAsFits) {
    const TextLines three = layoutText(longText, font(), 120.0, std::nullopt, 3, TruncationMode::middle);
    const TextLines four = layoutText(longText, font(), 120.0, std::nullopt, 4, TruncationMode::middle);
    // Both results are cut from the same string at the same width, so the longer one shows that
    // the extra line really holds more of the text.
    EXPECT_LT(three.lines.join(' ').size(), four.lines.join(' ').size());
    // The last line is used, so little room was left over.
    EXPECT_GT(three.lineWidths.last(), 40.0);
}

TEST(TextLayoutTests, TheHeightOfferedLimitsTheLinesButNeverBelowOne) {
    const QFont f = font();
    // Measured from the font itself, so the heights below fit whichever font is resolved.
    const double lineHeight = layoutText("x", f, std::nullopt, std::nullopt, 1, TruncationMode::tail).lineHeight;
    // Only whole lines count, so 2.4 line heights still give 2. A height of 0 gives 1, and 10 line
    // heights stop at the limit of 4.
    const struct {
        double height;
        int lines;
    } cases[] = {{0.0, 1}, {lineHeight * 2.0, 2}, {lineHeight * 2.4, 2}, {lineHeight * 10.0, 4}};
    for (const auto &c : cases)
        EXPECT_EQ(layoutText(longText, f, 120.0, c.height, 4, TruncationMode::tail).lines.size(), c.lines) << c.height;
}
