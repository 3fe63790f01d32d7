// Bounded loading against a full decode of a 24-megapixel JPEG: the bounded
// loader decodes straight at thumbnail size (compare the two times).
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include "Platform/Images/ImageReading.h"
#include "Platform/Images/PlatformImage.h"

namespace {

const QString &photoPath() {
    static QTemporaryDir folder;
    static const QString path = [] {
        QImage image(6000, 4000, QImage::Format_RGB32);
        QPainter painter(&image);
        for (int band = 0; band < 40; ++band)
            painter.fillRect(band * 150, 0, 150, 4000, QColor::fromHsv(band * 9, 200, 220));
        painter.end();
        const QString file = folder.filePath(QStringLiteral("photo.jpg"));
        QImageWriter(file, "jpeg").write(image);
        return file;
    }();
    return path;
}

void BM_FullDecode24Megapixels(benchmark::State &state) {
    const QString path = photoPath();
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::imageWithContentsOfFile(path));
}
BENCHMARK(BM_FullDecode24Megapixels)->Unit(benchmark::kMillisecond);

void BM_BoundedThumbnailLoad24Megapixels(benchmark::State &state) {
    const QString path = photoPath();
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::imageWithContentsOfFile(path, std::nullopt, 140.0));
}
BENCHMARK(BM_BoundedThumbnailLoad24Megapixels)->Unit(benchmark::kMillisecond);

void BM_BoundedFullWidthLoad24Megapixels(benchmark::State &state) {
    const QString path = photoPath();
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::imageWithContentsOfFile(path, 2500.0, std::nullopt));
}
BENCHMARK(BM_BoundedFullWidthLoad24Megapixels)->Unit(benchmark::kMillisecond);

} // namespace
