/*
 * Checks how StyleKit glyphs become images: the fitting of a canvas into a target size, the cache
 * and its keys, tinting, and drawing on demand. Pixel checks render an image and sample it, while
 * order and scaling are checked through the text lines of a RecordingContext made current for a
 * scope. The image cache is shared by the whole process, so tests that depend on its contents
 * clear it first.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "StyleKit/Graphics/BezierPath.h"
#include "StyleKit/Graphics/GraphicsContext.h"
#include "StyleKit/Graphics/Image.h"
#include "StyleKit/Graphics/RecordingContext.h"
#include "StyleKit/StyleKit.h"
#include "StyleKit/StyleKitCache.h"
#include "StyleKit/StyleKitImage.h"
#include "GlyphTestSupport.h"

using namespace ondrix;

namespace {
// Compares exactly, because the equality operator of QRectF allows small differences and these
// rectangles must be whole numbers.
bool sameRect(const QRectF &a, const QRectF &b) {
    return a.x() == b.x() && a.y() == b.y() && a.width() == b.width() && a.height() == b.height();
}
} // namespace

TEST(ImageRenderingTests, ResizedRectScalesCentresAndRoundsOutward) {
    // The first case scales by min(16 / 40, 16 / 32) = 0.4 to 16 × 12.8, centred at y 1.6 to 14.4,
    // and rounds out to 1 to 15. Fill takes the larger factor, 0.5, and so overhangs by 2 on each
    // side. Centre keeps the size, giving offsets (16 - 40) / 2 = -12 and (16 - 32) / 2 = -8. An
    // empty target yields the canvas itself.
    const struct { ResizingBehavior behavior; QRectF canvas, target, expected; } cases[] = {
        {ResizingBehavior::aspectFit, {0, 0, 40, 32}, {0, 0, 16, 16}, {0, 1, 16, 14}},
        {ResizingBehavior::aspectFit, {0, 0, 60, 50}, {0, 0, 30, 30}, {0, 2, 30, 26}},
        {ResizingBehavior::aspectFill, {0, 0, 40, 32}, {0, 0, 16, 16}, {-2, 0, 20, 16}},
        {ResizingBehavior::stretch, {0, 0, 40, 32}, {0, 0, 16, 16}, {0, 0, 16, 16}},
        {ResizingBehavior::center, {0, 0, 40, 32}, {0, 0, 16, 16}, {-12, -8, 40, 32}},
        {ResizingBehavior::aspectFit, {0, 0, 32, 32}, {0, 0, 32, 32}, {0, 0, 32, 32}},
        {ResizingBehavior::aspectFit, {0, 0, 32, 32}, {}, {0, 0, 32, 32}},
        {ResizingBehavior::aspectFill, {0, 0, 34, 34}, {0, 0, 15, 18}, {-2, 0, 19, 18}},  // -1.5 … 16.5 rounded out
    };
    for (const auto &c : cases) {
        const QRectF got = resizedRect(c.behavior, c.canvas, c.target);
        EXPECT_TRUE(sameRect(got, c.expected)) << rawValue(c.behavior).toStdString() << " got " << got.x() << ","
                                               << got.y() << "," << got.width() << "," << got.height();
    }
    EXPECT_TRUE(sameRect(integralRect(QRectF(0, 1.6, 16, 12.8)), QRectF(0, 1, 16, 14)));
    // A rectangle without area becomes the null rectangle and loses its position too.
    EXPECT_TRUE(sameRect(integralRect(QRectF(3, 3, 0, 5)), QRectF()));
}

TEST(ImageRenderingTests, CacheKeysSpellSizeTemplateAndBehaviour) {
    const StyleKitImage up = StyleKitImage::upArrow;
    EXPECT_EQ(up.cacheKey({32, 32}, true, ResizingBehavior::aspectFit), QStringLiteral("upArrow | 32.0 x 32.0 | template | aspectFit"));
    // Without the template mark its place stays empty, which leaves two spaces before the bar. The
    // cache is looked up by this exact spelling, so a changed format also breaks the tinting test
    // below.
    EXPECT_EQ(up.cacheKey({32, 32}, false, ResizingBehavior::aspectFit), QStringLiteral("upArrow | 32.0 x 32.0  | aspectFit"));
    EXPECT_EQ(up.cacheKey({12.5, 0.1}, false, ResizingBehavior::center), QStringLiteral("upArrow | 12.5 x 0.1  | center"));
    // Whole numbers keep one decimal, so a size has a single spelling.
    EXPECT_EQ(cacheKeyNumber(15), QStringLiteral("15.0"));
}

TEST(ImageRenderingTests, TheCacheHandsOutOneObjectPerKey) {
    StyleKitCache::shared().images.clear();
    const StyleKitImage dot = StyleKitImage::simpleDot;
    const ImagePtr canvasSized = dot.image({34, 34}, false, ResizingBehavior::aspectFit);
    // A zero size stands for the canvas size and shares its key. Only both sides being zero
    // counts: {0, 12} below is kept as given.
    EXPECT_EQ(dot.image({0, 0}, false, ResizingBehavior::aspectFit), canvasSized);
    EXPECT_NE(dot.image({34, 34}, true, ResizingBehavior::aspectFit), canvasSized);
    EXPECT_TRUE(dot.image({34, 34}, true, ResizingBehavior::aspectFit)->isTemplate());
    EXPECT_NE(dot.image({34, 34}, false, ResizingBehavior::stretch), canvasSized);
    EXPECT_EQ(StyleKit::image(dot, {34, 34}, false, ResizingBehavior::aspectFit), canvasSized);
    const ImagePtr oneZero = dot.image({0, 12}, false, ResizingBehavior::aspectFit);
    EXPECT_EQ(oneZero->size(), QSizeF(0, 12));

    // Replaces the whole store. The same request then builds a new object, while canvasSized keeps
    // the old one alive.
    StyleKitCache::shared().images = {};
    const ImagePtr fresh = dot.image({34, 34}, false, ResizingBehavior::aspectFit);
    EXPECT_NE(fresh, canvasSized);
    EXPECT_GT(qAlpha(canvasSized->render(1).pixel(17, 17)), 0);  // an image handed out before still draws
}

TEST(ImageRenderingTests, TintedImagesAreNewEachTimeOverACachedBase) {
    StyleKitCache::shared().images.clear();
    const StyleKitImage dot = StyleKitImage::simpleDot;
    const Color blue(0, 0, 1);
    // Passing a colour instead of the template flag gives a tinted image. Only its untinted base
    // is stored, under the plain key checked below, so two equal requests return different
    // objects.
    const ImagePtr first = dot.image({15, 18}, blue, ResizingBehavior::aspectFill);
    const ImagePtr second = dot.image({15, 18}, blue, ResizingBehavior::aspectFill);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->size(), QSizeF(15, 18));
    EXPECT_TRUE(StyleKitCache::shared().images.contains(QStringLiteral("simpleDot | 15.0 x 18.0  | aspectFill")));
    const QImage pixels = first->render(4);
    // At scale 4 the 15 × 18 image is 60 × 72 pixels, so (30, 36) is its centre.
    const QColor centre = QColor::fromRgba(pixels.pixel(30, 36));
    EXPECT_EQ(centre, QColor(0, 0, 255));
    EXPECT_EQ(qAlpha(pixels.pixel(0, 0)), 0);  // only the painted area takes the tint
}

TEST(ImageRenderingTests, DrawingIsScaledOnlyWhenTheSizeDiffers) {
    const StyleKitImage dot = StyleKitImage::simpleDot;
    {
        RecordingContext context;
        CurrentGraphicsContext current(context);
        EXPECT_TRUE(dot.drawScaled({34, 34}, {34, 34}, ResizingBehavior::aspectFit));
        // Equal sizes must skip the transform altogether, not record a scale of 1.
        EXPECT_EQ(context.lines().indexOf(QStringLiteral("scale 1 1")), -1);
        // value() returns an empty string past the end, so a recording that is too short fails the
        // check instead of stopping the run.
        EXPECT_EQ(context.lines().value(1), QStringLiteral("save"));  // the glyph's own group follows at once
    }
    {
        RecordingContext context;
        CurrentGraphicsContext current(context);
        EXPECT_TRUE(StyleKitImage(StyleKitImage::upArrow).drawScaled({32, 32}, {16, 16}, ResizingBehavior::center));
        // The canvas is 32 and the target 16, so centring shifts by (16 - 32) / 2 = -8. Because
        // the sizes differ, the scale is recorded even though it is 1.
        EXPECT_EQ(context.lines().value(1), QStringLiteral("translate -8 -8"));
        EXPECT_EQ(context.lines().value(2), QStringLiteral("scale 1 1"));
    }
    {
        RecordingContext context;
        CurrentGraphicsContext current(context);
        StyleKitImage(StyleKitImage::linkedNote).drawScaled({40, 32}, {16, 16}, ResizingBehavior::aspectFit);
        EXPECT_EQ(context.lines().value(1), QStringLiteral("translate 0 1"));
        // The fitted rectangle is 16 × 14 after rounding outward, so the factors are 16 / 40 = 0.4
        // and 14 / 32 = 0.4375: the rounding stretches the glyph slightly in height.
        EXPECT_EQ(context.lines().value(2), QStringLiteral("scale 0.4 0.4375"));
    }
    // The scopes above have ended and with them their current contexts, so there is nothing to
    // draw into and the call reports failure.
    EXPECT_FALSE(dot.drawScaled({34, 34}, {16, 16}, ResizingBehavior::aspectFit));  // no context
}

TEST(ImageRenderingTests, ImagePropertiesAreMadeOnceAndDrawnLazily) {
    RecordingContext context;
    {
        CurrentGraphicsContext current(context);
        const ImagePtr first = StyleKit::imageOfUpArrow();
        // An image without parameters is made once and shared; one that takes arguments, such as
        // the drag badge below, is new at each call even for equal text.
        EXPECT_EQ(StyleKit::imageOfUpArrow(), first);
        EXPECT_EQ(first->size(), QSizeF(32, 32));
    }
    EXPECT_TRUE(context.commands().empty());  // making the image drew nothing
    EXPECT_NE(StyleKit::imageOfDragBadge(QStringLiteral("3")), StyleKit::imageOfDragBadge(QStringLiteral("3")));
    EXPECT_EQ(StyleKit::imageOfDragBadge(QStringLiteral("3"))->size(), QSizeF(52, 52));
    EXPECT_EQ(StyleKit::imageOfWelcomeAnnotationPointer(1, 1, 1)->size(), QSizeF(280, 47));
    EXPECT_EQ(StyleKit::imageOfDragHandle()->size(), QSizeF(80, 12));
    EXPECT_EQ(StyleKit::imageOfCalendarLink(6)->size(), QSizeF(30, 30));
}

TEST(ImageRenderingTests, CollapseDarkIsTheOnlyFlippedImage) {
    for (const StyleKitImage image : StyleKitImage::allCases()) {
        const QString name = image.rawValue();
        // Only the first letter is raised to form the message name: upArrow gives imageOfUpArrow,
        // and collapse_dark gives imageOfCollapse_dark.
        const ImagePtr property = StyleKit::imageForMessage(QStringLiteral("imageOf") + name.left(1).toUpper() + name.mid(1));
        ASSERT_NE(property, nullptr) << name.toStdString();
        EXPECT_EQ(property->isFlipped(), name == QLatin1String("collapse_dark")) << name.toStdString();
        EXPECT_EQ(property->size(), image.canvasSize()) << name.toStdString();
    }
}

TEST(ImageRenderingTests, TheStarButtonImageMovesTheOriginFirst) {
    RecordingContext context;
    CurrentGraphicsContext current(context);
    StyleKit::imageOfStarButton(1, 1, 0)->draw(QRectF(0, 0, 24, 24));
    const QStringList lines = context.lines();
    // Searched for anywhere in the recording, since drawing into a rectangle may put its own
    // commands first; a failure prints all the lines.
    const qsizetype at = lines.indexOf(QStringLiteral("translate 12 11"));
    EXPECT_GE(at, 0) << lines.join(QLatin1Char('\n')).toStdString();
}

TEST(ImageRenderingTests, AResizedImageDrawsTheOriginalScaledToItsSize) {
    // The handler paints the left half of whatever bounds it is given, so the edge between red and
    // clear shows how the image was stretched. At 16 wide it falls at x 8, between the sampled
    // columns 3 and 12.
    const ImagePtr square = Image::withSize(QSizeF(8, 8), false, [](const QRectF &bounds) {
        GraphicsContext *context = GraphicsContext::current();
        if (!context)
            return false;
        context->fill(BezierPath::rect(QRectF(bounds.x(), bounds.y(), bounds.width() / 2, bounds.height())), Color(1, 0, 0, 1));
        return true;
    });
    const ImagePtr wide = square->resized(QSizeF(16, 4));
    EXPECT_EQ(wide->size(), QSizeF(16, 4));
    EXPECT_EQ(wide->isFlipped(), square->isFlipped());
    const QImage pixels = wide->render(1);
    ASSERT_EQ(pixels.size(), QSize(16, 4));
    EXPECT_EQ(qRed(pixels.pixel(3, 2)), 255);   // the left half, stretched
    EXPECT_EQ(qAlpha(pixels.pixel(12, 2)), 0);  // the right half stays empty
}
