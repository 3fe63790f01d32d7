#include <gtest/gtest.h>

#include <QStringList>
#include <algorithm>
#include <cstdlib>

#include "StyleKit/StyleKit.h"
#include "GlyphTestSupport.h"

using namespace ondrix;

namespace {

struct Drawing {
    const char *glyph;
    const char *arguments;
};

struct SameImage {
    Drawing first;
    Drawing second;
    const char *why;
    int tolerance = 3;  // largest channel difference, out of 255
};

QImage render(const Drawing &drawing) {
    const auto *method = glyphtest::methodNamed(QString::fromLatin1(drawing.glyph));
    if (!method)
        return {};
    const QString text = QString::fromLatin1(drawing.arguments);
    const auto arguments = glyphtest::parseArguments(*method, text.split(QLatin1Char(' '), Qt::SkipEmptyParts));
    if (!arguments)
        return {};
    return glyphtest::renderMethod(*method, *arguments, 3).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Compared premultiplied, so that a faint edge pixel's colour counts no more
// than its alpha.
int largestDifference(const QImage &a, const QImage &b) {
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto *lineA = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *lineB = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = lineA[x];
            const QRgb q = lineB[x];
            worst = std::max({worst, std::abs(qAlpha(p) - qAlpha(q)), std::abs(qRed(p) - qRed(q)),
                              std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    }
    return worst;
}

} // namespace

// Glyphs that must paint the same picture: one body under two names, a
// parameterised glyph at its resting values, symmetries of a shape.
TEST(GlyphRelationTests, RelatedDrawingsPaintTheSameImage) {
    const SameImage cases[] = {
        {{"ribbon", ""}, {"sidebarIconRibbon_dark", ""}, "one body under two names"},
        {{"sidebarIconOnTheOndrixDynamic", "1 1 1 1 1"}, {"sidebarIconOnTheOndrix", ""}, "every value 1 is the fixed icon"},
        {{"sidebarIconTodayDynamic", "0 1 0 1 0"}, {"sidebarIconToday", ""}, "without rings it is the fixed icon"},
        {{"sortAscending", "accentColor accentColor"}, {"sortDescending", "accentColor accentColor"},
         "one colour for both: only the stroke order differs"},
        // Edges at other angles antialias differently, and the corners are
        // given to two decimals.
        {{"starButton", "1 0 72"}, {"starButton", "1 0 0"}, "a five-pointed star turned by a fifth of a turn", 16},
        {{"starButton", "1 0 -288"}, {"starButton", "1 0 72"}, "degrees, counter-clockwise"},
        {{"project", "checkMarkGreen categoryRed 0 false"}, {"project", "checkMarkGreen categoryRed -0.5 false"},
         "no level below zero"},
        {{"project", "checkMarkGreen categoryRed 26 false"}, {"project", "checkMarkGreen categoryRed 5000 false"},
         "no level above three"},
        {{"calendarInspector", "0.5"}, {"calendarInspector", "nan"}, "NaN fails every range: all marks show"},
    };
    for (const auto &c : cases) {
        const QImage first = render(c.first);
        const QImage second = render(c.second);
        ASSERT_FALSE(first.isNull()) << c.first.glyph;
        ASSERT_FALSE(second.isNull()) << c.second.glyph;
        ASSERT_EQ(first.size(), second.size()) << c.why;
        EXPECT_LE(largestDifference(first, second), c.tolerance) << c.first.glyph << " / " << c.second.glyph << ": " << c.why;
    }
}

// The opposite check, so that the relations above cannot pass on blank images.
TEST(GlyphRelationTests, ArgumentsThatMatterChangeTheImage) {
    const SameImage cases[] = {
        {{"starButton", "1 0 36"}, {"starButton", "1 0 0"}, "half a fifth of a turn"},
        {{"sortAscending", "accentColor todayBlue"}, {"sortDescending", "accentColor todayBlue"}, "the active arrow"},
        {{"project", "checkMarkGreen categoryRed 1 false"}, {"project", "checkMarkGreen categoryRed 2 false"},
         "the top bar grows"},
        {{"calendarInspector", "3"}, {"calendarInspector", "7"}, "another part of the month"},
    };
    for (const auto &c : cases)
        EXPECT_GT(largestDifference(render(c.first), render(c.second)), 100) << c.why;
}

// A text cut out of a glyph leaves clear letters inside its box and nothing
// changed outside it, however long the text.
TEST(GlyphRelationTests, KnockedOutTextClearsOnlyInsideItsBox) {
    struct Cut {
        Drawing plain;
        Drawing withText;
        QRectF box;  // canvas points, y up
    };
    const Cut cases[] = {
        {{"dragBadge", "\"\""}, {"dragBadge", "88"}, QRectF(2, 4, 49, 48)},
        {{"dragBadge", "\"\""}, {"dragBadge", "8888888888888888888888"}, QRectF(2, 4, 49, 48)},
        {{"calendarWithRange", "\"\""}, {"calendarWithRange", "SEPTEMBER"}, QRectF(3, 31, 44, 15)},
        {{"calendarWithDate", "\"\" \"\""}, {"calendarWithDate", "\"\" WEDNESDAYWEDNESDAY"}, QRectF(3, 31, 44, 15)},
    };
    const double scale = 3;
    for (const auto &c : cases) {
        const QImage plain = render(c.plain);
        const QImage cut = render(c.withText);
        ASSERT_FALSE(plain.isNull());
        ASSERT_EQ(plain.size(), cut.size());
        const double canvasHeight = plain.height() / scale;
        // One point of slack for the edge pixels of the clip.
        const QRectF allowed(c.box.x() * scale - scale, (canvasHeight - c.box.bottom()) * scale - scale,
                             c.box.width() * scale + 2 * scale, c.box.height() * scale + 2 * scale);
        int cleared = 0;
        int changedOutside = 0;
        for (int y = 0; y < plain.height(); ++y) {
            const auto *before = reinterpret_cast<const QRgb *>(plain.constScanLine(y));
            const auto *after = reinterpret_cast<const QRgb *>(cut.constScanLine(y));
            for (int x = 0; x < plain.width(); ++x) {
                if (before[x] == after[x])
                    continue;
                if (!allowed.contains(x + 0.5, y + 0.5))
                    ++changedOutside;
                if (qAlpha(before[x]) == 255 && qAlpha(after[x]) == 0)
                    ++cleared;
            }
        }
        EXPECT_GT(cleared, 20) << c.withText.glyph << " " << c.withText.arguments;
        EXPECT_EQ(changedOutside, 0) << c.withText.glyph << " " << c.withText.arguments;
    }
}
