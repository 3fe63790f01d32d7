// Bounded loading against a full decode of a 24-megapixel JPEG: the bounded
// loader decodes straight at thumbnail size (compare the two times).
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include "Platform/Images/ImageReading.h"
#include "Platform/Images/PlatformImage.h"
#include "Support/HeifFixture.h"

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

// HEIC thumbnails of a 12-megapixel photo (4032 × 3024, as phones take them)
// that stores a 320 × 240 thumbnail, and of the same photo without one. The
// "WholeDecode" benchmarks do what a bounded HEIC load did before it looked
// for the file's thumbnail: decode the whole picture, then scale it down.
namespace {

QImage twelveMegapixelPhoto() {
    QImage image(4032, 3024, QImage::Format_RGB32);
    QPainter painter(&image);
    for (int band = 0; band < 42; ++band)
        painter.fillRect(band * 96, 0, 96, 3024, QColor::fromHsv(band * 8, 180, 200));
    painter.end();
    return image;
}

const QString &heicPath(bool withThumbnail) {
    static QTemporaryDir folder;
    static const QString thumbnailed = [] {
        const QImage photo = twelveMegapixelPhoto();
        const QString file = folder.filePath(QStringLiteral("thumbnailed.heic"));
        QFile out(file);
        if (out.open(QIODevice::WriteOnly))
            out.write(testsupport::HeifFixture::heic(photo, photo, 320));
        return file;
    }();
    static const QString plain = [] {
        const QString file = folder.filePath(QStringLiteral("plain.heic"));
        QFile out(file);
        if (out.open(QIODevice::WriteOnly))
            out.write(testsupport::HeifFixture::heic(twelveMegapixelPhoto()));
        return file;
    }();
    return withThumbnail ? thumbnailed : plain;
}

std::optional<platform::Image> wholeDecodeThenScale(const QString &path, double maximumHeight) {
    const std::optional<platform::Image> whole = platform::imageWithContentsOfFile(path);
    if (!whole)
        return std::nullopt;
    const qint64 longest = platform::maximumPixelSize(std::pair<qint64, qint64>(whole->width(), whole->height()),
                                                      std::nullopt, maximumHeight);
    return whole->resized(int(std::min<qint64>(longest, whole->width())), int(std::min<qint64>(longest, whole->height())));
}

void heicBenchmark(benchmark::State &state, bool withThumbnail, bool wholeDecode) {
    const QString path = heicPath(withThumbnail);
    if (QFileInfo(path).size() == 0) {
        state.SkipWithError("libheif has no HEVC encoder here");
        return;
    }
    for (auto _ : state) {
        const std::optional<platform::Image> image =
            wholeDecode ? wholeDecodeThenScale(path, 140.0) : platform::imageWithContentsOfFile(path, std::nullopt, 140.0);
        if (!image || image->height() != 140)
            state.SkipWithError("the thumbnail is not 140 pixels high");
        benchmark::DoNotOptimize(image);
    }
}

void BM_HEICThumbnail12MegapixelsWholeDecode(benchmark::State &state) { heicBenchmark(state, true, true); }
BENCHMARK(BM_HEICThumbnail12MegapixelsWholeDecode)->Unit(benchmark::kMillisecond);

void BM_HEICThumbnail12MegapixelsFromStoredThumbnail(benchmark::State &state) { heicBenchmark(state, true, false); }
BENCHMARK(BM_HEICThumbnail12MegapixelsFromStoredThumbnail)->Unit(benchmark::kMillisecond);

void BM_HEICThumbnail12MegapixelsNoStoredThumbnailWholeDecode(benchmark::State &state) {
    heicBenchmark(state, false, true);
}
BENCHMARK(BM_HEICThumbnail12MegapixelsNoStoredThumbnailWholeDecode)->Unit(benchmark::kMillisecond);

void BM_HEICThumbnail12MegapixelsNoStoredThumbnail(benchmark::State &state) { heicBenchmark(state, false, false); }
BENCHMARK(BM_HEICThumbnail12MegapixelsNoStoredThumbnail)->Unit(benchmark::kMillisecond);

} // namespace
