/*
 * Paints whole widgets into images and checks the pixels. A test pins the clock, builds a list of
 * notes and calls render, which keeps the laid-out tree beside the image. The tree then tells
 * where a title, date or icon should be, and the pixel helpers look for its colour in that area.
 * Colours are compared with a tolerance and by counts of pixels, because smoothed edges and fonts
 * do not give exact values.
 */
#include "OndrixWidgetKit/Display/Host/WidgetRendering.h"
#include "OndrixWidgetKit/Display/Runtime/Renderer.h"
#include "OndrixWidgetKit/Display/Views/WidgetArtwork.h"
#include "OrvexFoundation/Dates/DateFunctions.h"
#include "WidgetViewTestSupport.h"

using namespace ondrix;
using namespace widgetviewtests;
using widgetui::LaidOutView;

namespace {

// The frames in the tree are in points while the image is in pixels; the helpers below convert
// with the image's device pixel ratio.
struct Rendered {
    LaidOutView tree;
    QImage image;
};

// Lays the list out with laidOut and then paints that tree. Appearance and scale are passed on to
// renderImage only, so they have no part in the frames.
Rendered render(const WidgetNoteList &list, WidgetFamily family, widgetui::Appearance appearance = widgetui::Appearance::light,
                qreal scale = 2.0) {
    widgetui::EnvironmentValues environment;
    environment.family = family;
    environment.appearance = appearance;
    environment.setValue<WidgetListSourceKey>(WidgetListSource::upcoming());
    Rendered rendered{laidOut(list, family), {}};
    rendered.image = widgetui::renderImage(rendered.tree, displaySize(family), environment, scale, widgetui::widgetCornerRadius);
    return rendered;
}

QColor pixelAt(const QImage &image, QPointF point) {
    const qreal scale = image.devicePixelRatio();
    // Truncates to the pixel that holds the point: at scale 2, (6, 85) reads pixel (12, 170).
    return image.pixelColor(int(point.x() * scale), int(point.y() * scale));
}

// Each channel must match on its own, alpha included, so a transparent pixel does not pass for an
// opaque colour at the tolerances used here.
bool near(const QColor &a, const QColor &b, int tolerance = 12) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

/// How many pixels inside `area` (points) are close to `color`.
int pixelsNear(const QImage &image, QRectF area, const QColor &color, int tolerance = 40) {
    const qreal scale = image.devicePixelRatio();
    // The area grows outwards to whole pixels and is then clipped to the image, so pixelColor is
    // not asked for a point outside it. An area wholly outside gives an empty rectangle and a
    // count of 0.
    const QRect pixels = QRectF(area.topLeft() * scale, area.size() * scale).toAlignedRect().intersected(image.rect());
    int count = 0;
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        for (int x = pixels.left(); x <= pixels.right(); ++x)
            count += near(image.pixelColor(x, y), color, tolerance) ? 1 : 0;
    return count;
}

/// How many pixels inside `area` are clearly darker than the background.
int inkPixels(const QImage &image, QRectF area) {
    const qreal scale = image.devicePixelRatio();
    const QRect pixels = QRectF(area.topLeft() * scale, area.size() * scale).toAlignedRect().intersected(image.rect());
    int count = 0;
    // Lightness runs from 0 to 255 and ignores alpha. A fully transparent pixel reads as black and
    // would count as ink, so the area should lie inside the painted card.
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        for (int x = pixels.left(); x <= pixels.right(); ++x)
            count += image.pixelColor(x, y).lightness() < 140 ? 1 : 0;
    return count;
}

const QColor white(255, 255, 255);

} // namespace

TEST(WidgetRenderTests, TheCardPaintsItsBackgroundTextsAndAccentDate) {
    const PinnedClock clock("2026-12-14T12:00:00Z");
    WidgetNote n = note("N1", QStringLiteral("Plan the week"));
    // Without a start date the card has no dateText, and the lookup below would give null.
    n.setStartDate(clock.now());
    n.setProjectColor(WidgetColor(1.0, 0.0, 0.0, 1.0));
    const Rendered rendered = render(listOf({n}), WidgetFamily::systemSmall);
    // The small family is 170 by 170 points, doubled by the default scale of 2.
    ASSERT_EQ(rendered.image.size(), QSize(340, 340));
    EXPECT_EQ(pixelAt(rendered.image, QPointF(0.5, 0.5)).alpha(), 0);  // rounded corner
    EXPECT_TRUE(near(pixelAt(rendered.image, QPointF(6, 85)), white));  // the padding shows the background
    EXPECT_GT(inkPixels(rendered.image, rendered.tree.find("noteTitle")->frame), 20);
    const QColor accent = viewColor(WidgetColor::defaultAccent()).resolved(widgetui::Appearance::light);
    EXPECT_GT(pixelsNear(rendered.image, rendered.tree.find("dateText")->frame, accent), 5);
    // The title has none of the accent, so the accent found in the date is not simply the colour
    // of all text.
    EXPECT_EQ(pixelsNear(rendered.image, rendered.tree.find("noteTitle")->frame, accent), 0);
    EXPECT_GT(pixelsNear(rendered.image, rendered.tree.find("bookmarkIcon")->frame, QColor(255, 0, 0), 20), 20);
}

TEST(WidgetRenderTests, TheEmptyStatePaintsItsMessageInTheArtworksAccent) {
    const PinnedClock clock("2026-12-14T12:00:00Z");
    for (const WidgetFamily family : {WidgetFamily::systemSmall, WidgetFamily::systemMedium, WidgetFamily::systemLarge}) {
        const Rendered rendered = render(listOf({}), family);
        const QRectF message = rendered.tree.find("noNotesMessage")->frame;
        EXPECT_GT(pixelsNear(rendered.image, message, widgetartwork::accentColor()), 10) << rawValue(family).toStdString();
        const QRectF icon = rendered.tree.find("applicationIcon")->frame;
        // The point is given as fractions of the icon's frame, so it lands on the same spot of the
        // drawing whether the icon is 50 or 60 points wide.
        const QPointF sheet(icon.left() + icon.width() * 0.5, icon.top() + icon.height() * 0.56);
        EXPECT_TRUE(near(pixelAt(rendered.image, sheet), white)) << "the icon's sheet";
        EXPECT_GT(pixelsNear(rendered.image, icon, QColor(246, 180, 64), 40), 50) << "the icon's tile";
        EXPECT_TRUE(near(pixelAt(rendered.image, QPointF(8, displaySize(family).height() / 2)), white));
    }
}

TEST(WidgetRenderTests, TheDarkAppearanceUsesTheDarkBackgroundAndLightText) {
    const PinnedClock clock("2026-12-14T12:00:00Z");
    const Rendered rendered = render(listOf(notes(3)), WidgetFamily::systemMedium, widgetui::Appearance::dark);
    EXPECT_TRUE(near(pixelAt(rendered.image, QPointF(8, 85)), QColor(44, 44, 46)));
    int light = 0;
    const QRectF title = rendered.tree.find("noteTitle")->frame;
    // The factor 2 is render's default scale and turns points into pixels. If the call above
    // passed another scale, the loops and offsets here would have to follow it.
    for (int y = 0; y < int(title.height() * 2); ++y)
        for (int x = 0; x < int(title.width() * 2); ++x)
            light += rendered.image.pixelColor(int(title.left() * 2) + x, int(title.top() * 2) + y).lightness() > 180 ? 1 : 0;
    EXPECT_GT(light, 20);
}

TEST(WidgetRenderTests, ScaleChangesPixelsNotLayout) {
    const PinnedClock clock("2026-12-14T12:00:00Z");
    const Rendered one = render(listOf(notes(3)), WidgetFamily::systemLarge, widgetui::Appearance::light, 1.0);
    const Rendered three = render(listOf(notes(3)), WidgetFamily::systemLarge, widgetui::Appearance::light, 3.0);
    // 364 by 382 points give as many pixels at scale 1, and 1092 by 1146 at scale 3.
    EXPECT_EQ(one.image.size(), QSize(364, 382));
    EXPECT_EQ(three.image.size(), QSize(1092, 1146));
    EXPECT_EQ(one.tree.find("noteTitle")->frame, three.tree.find("noteTitle")->frame);
}

TEST(WidgetRenderTests, ACompletedNoteShowsTheDoneCheckInTheAccent) {
    const PinnedClock clock("2026-12-14T12:00:00Z");
    WidgetNote n = note("N1", QStringLiteral("Plan the week"));
    n.setStartDate(clock.now());
    n.setIsCompleted(true);
    const Rendered rendered = render(listOf({n}), WidgetFamily::systemSmall);
    const auto *dot = rendered.tree.find("onTheOndrixDot");
    ASSERT_NE(dot, nullptr);
    const QColor accent = viewColor(WidgetColor::defaultAccent()).resolved(widgetui::Appearance::light);
    const QRectF frame = dot->frame;
    // The check mark: ink along its long stroke, none in its upper-left corner.
    EXPECT_GT(pixelsNear(rendered.image, frame, accent), 20);
    // A quarter of the frame each way: for a dot of 15 by 15 points, the 3.75 by 3.75 points
    // nearest the corner.
    EXPECT_EQ(pixelsNear(rendered.image, QRectF(frame.topLeft(), frame.size() / 4), accent), 0);
}
