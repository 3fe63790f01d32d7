/*
 * Checks glyphs against each other instead of against stated coordinates: pairs that must match,
 * pairs that must differ, texts that may only cut inside a box, shapes that are shifted or
 * mirrored copies, and knock-outs that must leave no white. Every image comes from render(), which
 * looks up the glyph, fits the arguments and draws at three pixels per point. It answers a bad
 * name or misfitting arguments with a null image, so the tests assert or rely on a minimum of ink
 * or difference to notice that.
 */
#include <gtest/gtest.h>

#include <QStringList>
#include <algorithm>
#include <cstdlib>

#include "StyleKit/StyleKit.h"
#include "GlyphTestSupport.h"

using namespace ondrix;

namespace {

// The arguments are one string split at spaces, so no single argument may contain a space. An
// empty string means no arguments, whereas a pair of quotes is itself one argument.
struct Drawing {
    const char *glyph;
    const char *arguments;
};

// Also used for the pairs that must differ; the tolerance is not read there.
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
    // Skipping empty parts matters for glyphs without parameters: splitting "" would otherwise
    // give one empty argument instead of none.
    const auto arguments = glyphtest::parseArguments(*method, text.split(QLatin1Char(' '), Qt::SkipEmptyParts));
    if (!arguments)
        return {};
    // The fixed format of 32 bits per pixel is what lets the tests read scan lines directly as
    // QRgb.
    return glyphtest::renderMethod(*method, *arguments, 3).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Compared premultiplied, so that a faint edge pixel's colour counts no more
// than its alpha.
int largestDifference(const QImage &a, const QImage &b) {
    // Walks the size of the first image, so the second must be at least as large. The result is
    // the largest difference of any one channel in any one pixel, not a sum: a single pixel that
    // is opaque in one image and clear in the other already gives 255.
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
    // Many rows rest on a period. Minute 75 is 60 + 15, minute -15 is 45 - 60, hour 15 is 12 + 3,
    // hour 24 is two full turns, and -288 degrees is 72 - 360. Others go beyond a limit on
    // purpose, to show that the value is held there or, for the cloud's switch at one half, that
    // it needs no holding.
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
        {{"sidebarIconTrashDynamic", "0 360"}, {"sidebarIconTrashDynamic", "0 0"}, "a full turn of the lid"},
        {{"sidebarIconTrashDynamic_dark", "0 -360"}, {"sidebarIconTrashDynamic_dark", "0 0"}, "a full turn back"},
        {{"keyboardAccessoryTime", "75 0"}, {"keyboardAccessoryTime", "15 0"}, "minutes wrap at 60"},
        {{"keyboardAccessoryTime", "-15 0"}, {"keyboardAccessoryTime", "45 0"}, "a negative minute turns back from 12"},
        {{"keyboardAccessoryTime", "60 24"}, {"keyboardAccessoryTime", "0 0"}, "both hands upright"},
        {{"keyboardAccessoryTime", "0 15"}, {"keyboardAccessoryTime", "0 3"}, "hours wrap at 12"},
        {{"keyboardAccessoryTime", "15 3"}, {"keyboardAccessoryTime", "15 15"}, "the hour hand ignores the minutes"},
        {{"cloudAnimation", "1"}, {"cloudAnimation", "0"}, "the animation loops without a jump"},
        {{"cloudActivityAnimation", "0.49"}, {"cloudActivityUpload", ""}, "below one half: upload"},
        {{"cloudActivityAnimation", "-3"}, {"cloudActivityUpload", ""}, "no clamping below"},
        {{"cloudActivityAnimation", "0.5"}, {"cloudActivityDownload", ""}, "from one half: download"},
        {{"cloudActivityAnimation", "7"}, {"cloudActivityDownload", ""}, "no clamping above"},
        {{"cloudActivityAnimation_dark", "0.49"}, {"cloudActivityUpload_dark", ""}, "the dark twin switches alike"},
        {{"cloudActivityAnimation_dark", "0.5"}, {"cloudActivityDownload_dark", ""}, "the dark twin switches alike"},
    };
    for (const auto &c : cases) {
        const QImage first = render(c.first);
        const QImage second = render(c.second);
        // Null images must be caught first: two of them have equal sizes and a difference of 0, so
        // a misspelt name on both sides would pass.
        ASSERT_FALSE(first.isNull()) << c.first.glyph;
        ASSERT_FALSE(second.isNull()) << c.second.glyph;
        // The comparison reads both images at the same coordinates, so unequal sizes have to stop
        // the test before it.
        ASSERT_EQ(first.size(), second.size()) << c.why;
        EXPECT_LE(largestDifference(first, second), c.tolerance) << c.first.glyph << " / " << c.second.glyph << ": " << c.why;
    }
}

// The opposite check, so that the relations above cannot pass on blank images.
TEST(GlyphRelationTests, ArgumentsThatMatterChangeTheImage) {
    // Each row changes an argument, or swaps a glyph for its counterpart, by an amount that must
    // be visible. Turning the star by 36 degrees, half of its 72 degree period, puts points where
    // the notches were.
    const SameImage cases[] = {
        {{"starButton", "1 0 36"}, {"starButton", "1 0 0"}, "half a fifth of a turn"},
        {{"sortAscending", "accentColor todayBlue"}, {"sortDescending", "accentColor todayBlue"}, "the active arrow"},
        {{"project", "checkMarkGreen categoryRed 1 false"}, {"project", "checkMarkGreen categoryRed 2 false"},
         "the top bar grows"},
        {{"calendarInspector", "3"}, {"calendarInspector", "7"}, "another part of the month"},
        {{"sidebarIconTrashDynamic", "0 20"}, {"sidebarIconTrashDynamic", "0 0"}, "the lid tilts"},
        {{"sidebarIconArchiveDynamic", "4"}, {"sidebarIconArchiveDynamic", "0"}, "the lid lifts"},
        {{"keyboardAccessoryTime", "15 0"}, {"keyboardAccessoryTime", "0 0"}, "the minute hand turns"},
        {{"keyboardAccessoryTime", "0 13.5"}, {"keyboardAccessoryTime", "0 1"}, "the hour hand turns by fractions"},
        {{"cloudAnimation", "0.3"}, {"cloudAnimation", "0"}, "the cloud rises and the arrow shows"},
        {{"cloudActivityAnimation", "0.49"}, {"cloudActivityAnimation", "0.5"}, "the switch at one half"},
    };
    // One pixel differing by more than 100 is enough. That is far above the 3 or 16 allowed
    // between equal images, so antialiasing noise cannot satisfy it. A null first image gives 0
    // and fails.
    for (const auto &c : cases)
        EXPECT_GT(largestDifference(render(c.first), render(c.second)), 100) << c.why;
}

// A text cut out of a glyph leaves clear letters inside its box and nothing
// changed outside it, however long the text.
TEST(GlyphRelationTests, KnockedOutTextClearsOnlyInsideItsBox) {
    // The plain drawing is the same glyph with an empty text, so whatever differs between the two
    // images is the work of the text.
    struct Cut {
        Drawing plain;
        Drawing withText;
        QRectF box;  // canvas points, y up
    };
    // The overlong texts are the real test of the limit, since their letters would reach past the
    // box if nothing held them back.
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
        // Needed to turn the box over, as it is given with y up and image rows run down; its
        // bottom() is the upper edge on the canvas. The box at x 3, 44 wide, becomes pixels from 3
        // * 3 - 3 = 6 with a width of 44 * 3 + 6 = 138.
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
                // Tests the pixel's centre, so a pixel belongs to the side on which its middle
                // lies.
                if (!allowed.contains(x + 0.5, y + 0.5))
                    ++changedOutside;
                // Counts only pixels that went from opaque to fully clear. Half-covered letter
                // edges do not count, so the minimum below proves real holes and not just a
                // fainter glyph.
                if (qAlpha(before[x]) == 255 && qAlpha(after[x]) == 0)
                    ++cleared;
            }
        }
        EXPECT_GT(cleared, 20) << c.withText.glyph << " " << c.withText.arguments;
        EXPECT_EQ(changedOutside, 0) << c.withText.glyph << " " << c.withText.arguments;
    }
}

// Shared drawings: each pair paints the same shape, only moved sideways and in
// another colour; and the undo arrow is the redo arrow mirrored at x 31.
TEST(GlyphRelationTests, SharedDrawingsDifferOnlyByPlacementAndColour) {
    struct Pair {
        Drawing first;
        Drawing second;
        double shift;  // points the second lies right of the first
    };
    const Pair pairs[] = {
        {{"touchbarLink", ""}, {"keyboardAccessoryLink", ""}, 6},
        {{"touchbarTags", ""}, {"keyboardAccessoryTag", ""}, 6},
        {{"touchbarPeople", ""}, {"keyboardAccessoryPerson", ""}, 5},
        {{"touchbarTable", ""}, {"keyboardAccessoryTable", ""}, 5},
    };
    const int scale = 3;
    for (const auto &pair : pairs) {
        const QImage first = render(pair.first);
        const QImage second = render(pair.second);
        ASSERT_EQ(first.height(), second.height());
        // A shift of 6 points is 18 pixels; whole points at a whole scale keep the two pixel grids
        // aligned, so edges antialias alike.
        const int dx = static_cast<int>(pair.shift * scale);
        int worst = 0;
        int inked = 0;
        for (int y = 0; y < first.height(); ++y)
            for (int x = 0; x < first.width(); ++x) {
                // Only alpha is compared, because the two glyphs of a pair are painted in
                // different colours.
                const int a = qAlpha(first.pixel(x, y));
                // Columns beyond the second image count as clear, so the canvases may differ in
                // width as long as the first glyph has no ink there.
                const int b = x + dx < second.width() ? qAlpha(second.pixel(x + dx, y)) : 0;
                worst = std::max(worst, std::abs(a - b));
                // Counts well-covered pixels, so that two blank images cannot pass as the same
                // shape.
                inked += a > 200;
            }
        EXPECT_LE(worst, 3) << pair.first.glyph;
        EXPECT_GT(inked, 500) << pair.first.glyph;
    }

    const QImage redo = render({"keyboardAccessoryRedo", ""});
    const QImage undo = render({"keyboardAccessoryUndo", ""});
    int worst = 0;
    for (int y = 0; y < redo.height(); ++y)
        for (int x = 0; x < redo.width(); ++x) {
            // Mirrors pixel columns at x 31, which is the boundary 31 * 3 = 93 between two
            // columns. Column x goes to 185 - x, so 92 and 93, the two beside the axis, change
            // places; without the -1 the picture would be off by one column.
            const int mirrored = 62 * scale - 1 - x;
            // A column that falls outside the undo image is taken as clear, so the redo arrow must
            // have no ink there either.
            const int b = mirrored >= 0 && mirrored < undo.width() ? qAlpha(undo.pixel(mirrored, y)) : 0;
            worst = std::max(worst, std::abs(qAlpha(redo.pixel(x, y)) - b));
        }
    EXPECT_LE(worst, 3);
}

// A white stroke inside a knock-out only widens the cut: nothing white shows.
TEST(GlyphRelationTests, KnockOutPaintNeverShows) {
    for (const char *glyph : {"iconCopyAsRTFD_dark", "info_dark", "addProject_dark", "duplicate"}) {
        const QImage image = render({glyph, ""});
        int whiteish = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                // In a premultiplied pixel white has every channel equal to alpha, so the limit is
                // relative to alpha: at alpha 200, red and blue must both exceed 100. Faint edge
                // pixels are thus judged by the same measure as opaque ones, and paint strong in
                // only red or only blue is not counted.
                whiteish += qAlpha(p) > 0 && qBlue(p) > qAlpha(p) / 2 && qRed(p) > qAlpha(p) / 2;
            }
        EXPECT_EQ(whiteish, 0) << glyph;
    }
}
