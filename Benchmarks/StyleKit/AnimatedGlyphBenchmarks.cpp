// Animated glyphs are drawn afresh every frame (their images are never
// cached), so one frame of each must stay well under a millisecond at 2×:
// the bobbing cloud, the large today icon whose rings are cut out of its own
// layer, and the expand glyph's nested knock-out layers.
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include "StyleKit/Graphics/PainterContext.h"
#include "StyleKit/StyleKit.h"

using namespace ondrix;

namespace {

template <typename Draw>
void drawFrames(benchmark::State &state, QSizeF canvas, Draw draw) {
    const double scale = 2.0;
    QImage image(int(canvas.width() * scale), int(canvas.height() * scale), QImage::Format_ARGB32_Premultiplied);
    double phase = 0;
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        PainterContext::prepareCanvas(painter, canvas.height(), scale, false);
        PainterContext context(painter);
        CurrentGraphicsContext current(context);
        draw(phase);
        phase = phase >= 1 ? 0 : phase + 1.0 / 60;
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_CloudAnimation(benchmark::State &state) {
    drawFrames(state, QSizeF(34, 34), [](double p) { StyleKit::drawCloudAnimation(p); });
}
BENCHMARK(BM_CloudAnimation);

void BM_TodayDynamicLargeDark(benchmark::State &state) {
    drawFrames(state, QSizeF(36, 36), [](double p) {
        StyleKit::drawSidebarIconTodayDynamicLarge_dark(1 + p, p, 1 - p / 2, 1 - p, p);
    });
}
BENCHMARK(BM_TodayDynamicLargeDark);

void BM_ExpandDark(benchmark::State &state) {
    drawFrames(state, QSizeF(34, 34), [](double) { StyleKit::drawExpand_dark(); });
}
BENCHMARK(BM_ExpandDark);

} // namespace
