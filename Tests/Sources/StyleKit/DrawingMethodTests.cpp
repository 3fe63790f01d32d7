/*
 * Checks chosen drawings in two ways: by the calls they make on a recording context, and by the
 * colour of single pixels in a rendered image. The drawing functions take no context, so the
 * recording tests make a RecordingContext current for a scope, run the drawing and read back its
 * lines or commands. The last test covers the case where no context is current.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "StyleKit/Graphics/RecordingContext.h"
#include "StyleKit/StyleKit.h"
#include "GlyphTestSupport.h"

using namespace ondrix;

namespace {

// The context is declared before the guard that makes it current, so the guard is destroyed first,
// while the context still exists.
QStringList recorded(void (*draw)()) {
    RecordingContext context;
    CurrentGraphicsContext current(context);
    draw();
    return context.lines();
}

} // namespace

TEST(DrawingMethodTests, SharedBodiesReceiveTheirConstants) {
    // Each expectation is two consecutive lines joined by a bar. The angles are radians: half a
    // turn, three quarters (4.712 = 3π/2) and a quarter (1.571 = π/2), so a body given the wrong
    // constant shows up here.
    const struct { void (*draw)(); const char *expected; } cases[] = {
        {&StyleKit::drawUpArrow, "translate 17.5 15.39|rotate 3.141592654"},
        {&StyleKit::drawLeftArrow, "translate 15.5 15.39|rotate 4.71238898"},
        {&StyleKit::drawRightArrow, "translate 17.5 15.39|rotate 1.570796327"},
    };
    for (const auto &c : cases) {
        const QStringList lines = recorded(c.draw);
        const QStringList expected = QString::fromLatin1(c.expected).split(QLatin1Char('|'));
        // Finds the translation wherever it stands, then wants the rotation on the very next line.
        // If nothing follows, value() gives an empty string and the comparison fails without
        // reading past the end.
        const qsizetype at = lines.indexOf(expected.first());
        ASSERT_GE(at, 0) << lines.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(lines.value(at + 1), expected.last());
    }
}

TEST(DrawingMethodTests, IndentationButtonsSwapWhichBarsStartAtZero) {
    RecordingContext decrease, increase;
    {
        CurrentGraphicsContext current(decrease);
        StyleKit::drawDecreaseIndentation();
    }
    {
        CurrentGraphicsContext current(increase);
        StyleKit::drawIncreaseIndentation();
    }
    // Left edges of the filled shapes in drawing order, so the lists below fix the order of the
    // bars as well as their places.
    auto lefts = [](const RecordingContext &context) {
        QList<double> result;
        for (const auto &command : context.commands())
            if (command.name == QLatin1String("fill"))
                result << command.bounds.x();
        return result;
    };
    EXPECT_EQ(lefts(decrease), (QList<double>{0, 12, 12}));
    EXPECT_EQ(lefts(increase), (QList<double>{12, 0, 0}));
}

TEST(DrawingMethodTests, InlineDrawingsPaintTheirShapes) {
    struct Probe { const char *glyph; double x, y; QColor expected; };
    const QColor black(0, 0, 0);
    const QColor inspectorText = QColor::fromRgbF(0.15f, 0.15f, 0.15f);
    const QColor accent = QColor::fromRgbF(1.0f, 0.71f, 0.0f);
    const Probe probes[] = {
        {"bulletList", 12, 11.5, black},
        {"bulletList", 12, 14, Qt::transparent},
        {"bulletList", 6, 11.5, Qt::transparent},
        {"touchbarBulletList", 25.5, 24.5, inspectorText},
        {"touchbarBulletList", 19.5, 18.5, Qt::transparent},
        {"inspectorHome", 15.945, 11.2, accent},       // on the oval's lower edge
        {"inspectorHome", 15.945, 15.9, Qt::transparent},
        {"inspectorTarget", 8, 3.5, accent},
        {"inspectorTarget", 8, 8, Qt::transparent},
    };
    for (const auto &probe : probes) {
        const auto *method = glyphtest::methodNamed(QString::fromLatin1(probe.glyph));
        ASSERT_NE(method, nullptr);
        // The scale of 8 must be the same in the rendering and in the pixel lookup, or the probe
        // lands on another point.
        const QImage image = glyphtest::renderMethod(*method, {}, 8);
        const QColor got = glyphtest::pixelAt(image, probe.x, probe.y, 8, method->canvasSize.height());
        EXPECT_NEAR(got.alpha(), probe.expected.alpha(), 2) << probe.glyph << " at " << probe.x << "," << probe.y;
        // Colour is compared only where opaque paint is expected; in a clear pixel the channels
        // carry no meaning.
        if (probe.expected.alpha() == 255) {
            EXPECT_NEAR(got.red(), probe.expected.red(), 2) << probe.glyph;
            EXPECT_NEAR(got.green(), probe.expected.green(), 2) << probe.glyph;
            EXPECT_NEAR(got.blue(), probe.expected.blue(), 2) << probe.glyph;
        }
    }
}

TEST(DrawingMethodTests, DarkRibbonDrawsExactlyTheRibbon) {
    // Compares the recorded calls, which is stricter than comparing pixels: a different order of
    // calls fails even if the picture is the same.
    EXPECT_EQ(recorded(&StyleKit::drawSidebarIconRibbon_dark), recorded(&StyleKit::drawRibbon));
}

TEST(DrawingMethodTests, NothingIsDrawnWithoutAContext) {
    // With a context still current the loop would draw into it and show nothing about the missing
    // one, so the test stops here.
    ASSERT_EQ(GraphicsContext::current(), nullptr);
    for (const auto &m : StyleKit::methods())
        StyleKit::perform(m.messageName, glyphtest::defaultArguments(m));  // must simply return
    SUCCEED();
}
