/*
 * Checks the drawing layer beneath the glyphs by painting small shapes and reading pixels back.
 * Most cases draw through a PainterContext on a 20 × 20 canvas and then sample points where right
 * and wrong behaviour differ: layers, alpha, clipping, winding, text and dashes. Two need no
 * pixels: one inspects the elements of an arc path, the other follows the state kept by a
 * RecordingContext. On a canvas, all drawing must come before the first read, because reading
 * closes the painter.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "StyleKit/Graphics/BezierPath.h"
#include "StyleKit/Graphics/ColorOperations.h"
#include "StyleKit/Graphics/PainterContext.h"
#include "StyleKit/Graphics/RecordingContext.h"

using namespace ondrix;

namespace {

// A 20 × 20 canvas at 1 pixel per point, y up, over `background`.
struct Canvas {
    // The painter is prepared before the context wraps it. Members are declared so that
    // destruction runs context, painter, image, each going before what it draws on.
    explicit Canvas(QColor background = Qt::transparent) : image(20, 20, QImage::Format_ARGB32_Premultiplied) {
        image.fill(background);
        painter.begin(&image);
        PainterContext::prepareCanvas(painter, 20, 1, false);
        context = std::make_unique<PainterContext>(painter);
    }
    // The first call destroys the context and ends the painter, so nothing can be drawn afterwards
    // and references to the context are dead; later calls only read. Colours are compared here
    // only at fully opaque pixels, where premultiplied and plain channels are equal; elsewhere
    // just the alpha is checked.
    QColor at(int x, int y) {  // canvas point, y up
        if (context) {
            context.reset();
            painter.end();
        }
        return QColor::fromRgba(image.pixel(x, 19 - y));
    }
    QImage image;
    QPainter painter;
    std::unique_ptr<PainterContext> context;
};

const QColor magenta(255, 0, 255);

} // namespace

TEST(GraphicsFacadeTests, TheCanvasIsYUp) {
    Canvas canvas;
    canvas.context->fill(BezierPath::rect(QRectF(0, 0, 20, 5)), Color(1, 0, 0));
    // The bar spans y 0 to 5, so y 2 (row 17) is red and y 17 (row 2) is untouched.
    EXPECT_EQ(canvas.at(10, 2), QColor(255, 0, 0));
    EXPECT_EQ(canvas.at(10, 17).alpha(), 0);
}

TEST(GraphicsFacadeTests, AKnockOutClearsOnlyItsLayer) {
    Canvas canvas(magenta);
    GraphicsContext &c = *canvas.context;
    c.saveGState();
    c.beginTransparencyLayer();
    c.fill(BezierPath::rect(QRectF(0, 0, 20, 20)), Color(0, 0, 1));
    c.saveGState();
    // destinationOut uses only the alpha of what is drawn, so the red never shows. The inner save
    // and restore confine the mode to this one fill; the layer itself is still composited
    // normally.
    c.setBlendMode(BlendMode::destinationOut);
    c.fill(BezierPath::rect(QRectF(5, 5, 10, 10)), SystemColor::red);
    c.restoreGState();
    c.endTransparencyLayer();
    c.restoreGState();
    EXPECT_EQ(canvas.at(10, 10), magenta);   // the hole shows what lay under the glyph
    EXPECT_EQ(canvas.at(2, 2), QColor(0, 0, 255));
}

TEST(GraphicsFacadeTests, ANestedLayerDrawnAsKnockOutErasesItsComposite) {
    Canvas canvas;
    GraphicsContext &c = *canvas.context;
    c.saveGState();
    c.beginTransparencyLayer();
    c.fill(BezierPath::rect(QRectF(0, 0, 20, 20)), Color(0, 0, 1));
    c.saveGState();
    // Set before the nested layer begins, so it governs how the finished layer is merged, not the
    // shapes inside. Were those shapes drawn as knock-outs, they would erase an empty layer and
    // the blue would survive.
    c.setBlendMode(BlendMode::destinationOut);
    c.beginTransparencyLayer();
    // Inside the nested layer painting is normal: two overlapping shapes.
    c.fill(BezierPath::rect(QRectF(2, 2, 6, 6)), Color(0, 1, 0));
    c.fill(BezierPath::rect(QRectF(4, 4, 6, 6)), Color(0, 1, 0));
    c.endTransparencyLayer();
    c.restoreGState();
    c.endTransparencyLayer();
    c.restoreGState();
    // (5, 5) lies where the two green squares overlap and (9, 9) in the second alone; both must be
    // erased fully.
    EXPECT_EQ(canvas.at(5, 5).alpha(), 0);
    EXPECT_EQ(canvas.at(9, 9).alpha(), 0);
    EXPECT_EQ(canvas.at(15, 15), QColor(0, 0, 255));
}

TEST(GraphicsFacadeTests, ALayerAppliesItsAlphaOnceToOverlappingShapes) {
    Canvas canvas;
    GraphicsContext &c = *canvas.context;
    c.saveGState();
    // The alpha belongs to the layer as a whole. Applied to each shape instead, the overlap at (9,
    // 9) would reach 1 - 0.5 × 0.5 = 0.75, an alpha of about 191 rather than 128.
    c.setAlpha(0.5);
    c.beginTransparencyLayer();
    c.fill(BezierPath::rect(QRectF(0, 0, 12, 12)), Color(0, 0, 0));
    c.fill(BezierPath::rect(QRectF(6, 6, 12, 12)), Color(0, 0, 0));
    c.endTransparencyLayer();
    c.restoreGState();
    EXPECT_NEAR(canvas.at(3, 3).alpha(), 128, 1);
    EXPECT_NEAR(canvas.at(9, 9).alpha(), 128, 1);  // no darker overlap
}

TEST(GraphicsFacadeTests, AlphaIsClampedAndNanHidesTheElement) {
    // Half of 255 is 127.5, hence 128 with a tolerance of 1 for rounding.
    const struct { double alpha; int expected; } cases[] = {{-0.5, 0}, {0, 0}, {0.5, 128}, {1, 255}, {3, 255}, {std::nan(""), 0}};
    for (const auto &c : cases) {
        Canvas canvas;
        canvas.context->saveGState();
        canvas.context->setAlpha(c.alpha);
        canvas.context->fill(BezierPath::rect(QRectF(0, 0, 20, 20)), Color(0, 0, 0));
        canvas.context->restoreGState();
        EXPECT_NEAR(canvas.at(10, 10).alpha(), c.expected, 1) << c.alpha;
    }
}

TEST(GraphicsFacadeTests, TheInnerStrokeShowsOnlyInsideTheOutline) {
    Canvas canvas;
    GraphicsContext &c = *canvas.context;
    BezierPath outline = BezierPath::rect(QRectF(4, 4, 12, 12));
    c.saveGState();
    c.clip(outline);
    // The stroke is centred on the outline, so a width of 6 around the left edge at x 4 covers 1
    // to 7, and the clip leaves 4 to 7.
    outline.setLineWidth(6);
    c.stroke(outline, Color(0, 0, 0));
    c.restoreGState();
    EXPECT_EQ(canvas.at(5, 10).alpha(), 255);   // inside, within 3 of the edge
    EXPECT_EQ(canvas.at(10, 10).alpha(), 0);    // the middle stays clear
    EXPECT_EQ(canvas.at(2, 10).alpha(), 0);     // the outer half is clipped away
}

TEST(GraphicsFacadeTests, WindingRulesAndContourDirectionsMakeHoles) {
    BezierPath nonZero;
    nonZero.appendRect(QRectF(0, 0, 20, 20));
    // Under the non-zero rule the reversed inner contour brings the count at the centre to 1 - 1 =
    // 0, a hole. With both contours running the same way it is 2 and stays filled; even-odd makes
    // a hole of that same 2.
    nonZero.append(BezierPath::rect(QRectF(5, 5, 10, 10)).reversed());
    BezierPath sameDirection;
    sameDirection.appendRect(QRectF(0, 0, 20, 20));
    sameDirection.appendRect(QRectF(5, 5, 10, 10));
    BezierPath evenOdd = sameDirection;
    evenOdd.setWindingRule(WindingRule::evenOdd);
    const struct { const BezierPath *path; int centreAlpha; } cases[] = {{&nonZero, 0}, {&sameDirection, 255}, {&evenOdd, 0}};
    for (const auto &c : cases) {
        Canvas canvas;
        canvas.context->fill(*c.path, Color(0, 0, 0));
        EXPECT_EQ(canvas.at(10, 10).alpha(), c.centreAlpha);
        EXPECT_EQ(canvas.at(2, 2).alpha(), 255);
    }
}

TEST(GraphicsFacadeTests, ArcsRunCounterClockwiseOnTheYUpCanvas) {
    BezierPath path;
    path.appendArc(QPointF(10, 10), 5, 0, 90);
    const auto &elements = path.elements();
    ASSERT_GE(elements.size(), 2u);
    EXPECT_NEAR(elements.front().point.x(), 15, 1e-9);
    EXPECT_NEAR(elements.front().point.y(), 10, 1e-9);
    EXPECT_NEAR(elements.back().point.x(), 10, 1e-9);
    EXPECT_NEAR(elements.back().point.y(), 15, 1e-9);
    EXPECT_LE(path.controlPointBounds().right(), 15 + 1e-9);   // the short way, not round the back
    // QRectF calls the smaller y its top, so this says that no control point dips below the
    // centre. The long way round would reach y 5.
    EXPECT_GE(path.controlPointBounds().top(), 10 - 1e-9);
}

TEST(GraphicsFacadeTests, TheRecorderTracksStateAndBalance) {
    RecordingContext c;
    const GraphicsStateSnapshot before = c.snapshot();
    c.saveGState();
    c.translate(3, 4);
    c.setAlpha(0.5);
    c.beginTransparencyLayer();
    // A layer starts with alpha 1 while the 0.5 waits for its end; ending it also drops the blend
    // mode set inside.
    EXPECT_EQ(c.snapshot().alpha, 1.0);
    EXPECT_EQ(c.snapshot().layerDepth, 1);
    c.setBlendMode(BlendMode::destinationOut);
    c.endTransparencyLayer();
    EXPECT_EQ(c.snapshot().alpha, 0.5);
    EXPECT_EQ(c.snapshot().blendMode, BlendMode::normal);
    c.restoreGState();
    EXPECT_EQ(c.snapshot(), before);
    // One restore too many: it is counted instead of being matched with a save.
    c.restoreGState();
    EXPECT_EQ(c.unmatchedCalls(), 1);
}

TEST(GraphicsFacadeTests, TextIsDrawnUprightInsideItsBox) {
    Canvas canvas;
    // Twelve bold capitals at size 12 are far too wide for a box of 16 points, so text that
    // ignored the box would leave ink outside it.
    canvas.context->drawText(QStringLiteral("WWWWWWWWWWWW"), GlyphFont::system(12, GlyphFont::Weight::bold), Color(0, 0, 0),
                             QRectF(2, 2, 16, 8), 0);
    // The image is read directly here, not through at(), so the painter has to be closed by hand.
    canvas.context.reset();
    canvas.painter.end();
    int outside = 0, inside = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            const bool inBox = x >= 2 && x < 18 && (19 - y) >= 2 && (19 - y) < 10;
            (inBox ? inside : outside) += qAlpha(canvas.image.pixel(x, y)) > 0 ? 1 : 0;
        }
    EXPECT_GT(inside, 0);
    EXPECT_EQ(outside, 0);
}

namespace {

// A dashed horizontal line across the canvas at y 10.
void strokeDashedLine(Canvas &canvas, double width, std::vector<double> dash, double phase) {
    BezierPath line;
    line.moveTo(QPointF(0, 10));
    line.lineTo(QPointF(20, 10));
    line.setLineWidth(width);
    line.setLineDash(std::move(dash), phase);
    canvas.context->stroke(line, Color(0, 0, 0));
}

} // namespace

TEST(GraphicsFacadeTests, DashesCountInUserUnitsFromTheirPhase) {
    // Dash (3, 2) with phase 1 on a line 2 wide: the first dash has 2 left,
    // then a 2-point gap, then full 3-point dashes; the lengths stay in points
    // whatever the width.
    Canvas canvas;
    // QPen measures dashes in pen widths, so at width 2 a pattern handed over unconverted would
    // come out twice as long. A width of 1 would hide that.
    strokeDashedLine(canvas, 2, {3, 2}, 1);
    const struct { int x; bool ink; } cases[] = {
        {0, true}, {1, true}, {2, false}, {3, false}, {4, true}, {6, true}, {7, false}, {8, false}, {9, true}, {11, true},
        {12, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(canvas.at(c.x, 10).alpha() > 200, c.ink) << "x " << c.x;
}

TEST(GraphicsFacadeTests, DashesAreButtEndedSegmentsOfThePath) {
    Canvas canvas;
    // Qt pens have square caps unless told otherwise. At width 4 such caps would reach 2 points
    // beyond each dash and fill the 2-point gap from 1 to 3.
    strokeDashedLine(canvas, 4, {1, 2}, 0);
    EXPECT_GT(canvas.at(0, 10).alpha(), 200);   // 0..1 on
    EXPECT_EQ(canvas.at(1, 10).alpha(), 0);     // no cap reaches into the gap
    EXPECT_EQ(canvas.at(2, 10).alpha(), 0);
    EXPECT_GT(canvas.at(3, 10).alpha(), 200);
    EXPECT_EQ(canvas.at(0, 13).alpha(), 0);     // width 4: 8..12
}
