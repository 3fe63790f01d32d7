// Drawing a thumbnail cell and finding a display image in the persistent
// cache (in memory, and from its file in a fresh cache as after a restart).
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include "TextTransformation/Attachments/PlatformImageCache.h"
#include "TextTransformation/Attachments/ThumbnailAttachmentRepresentation.h"

namespace {

using namespace ondrix;

class Picture : public AttachmentImageProvider {
public:
    bool hasImageForDisplay() const override { return true; }
    std::optional<platform::Image> imageForDisplay() const override { return m_image; }
    bool imageAdaptsToTheme() const override { return false; }

private:
    // Filled once when the provider is made, so the render loop does not pay for creating the
    // source picture.
    platform::Image m_image = platform::Image::filled(187, 140, 0x4477AA);
};

void BM_ThumbnailRender(benchmark::State &state) {
    // Built once outside the loop; each round asks this same object for its image again.
    const ThumbnailAttachmentRepresentation representation(
        AttachmentVisualContent::image(std::make_shared<Picture>()), std::nullopt,
        AttachmentAppearance(platform::Font(), platform::Color::black(), platform::Color::white(),
                             platform::Color::lightGray(), platform::Color::white(), false),
        2);
    for (auto _ : state)
        benchmark::DoNotOptimize(representation.image(700, true));
}
BENCHMARK(BM_ThumbnailRender);

void BM_PersistentCacheHitInMemory(benchmark::State &state) {
    QTemporaryDir folder;
    PlatformImageCache cache(folder.path());
    // The lookup below uses the same cache object and the same key, so the entry is there before
    // timing starts. The folder is declared first and so outlives the cache.
    cache.setValue(platform::Image::filled(1250, 800, 0x808080), QStringLiteral("IMG_1@100~2.0"));
    for (auto _ : state)
        benchmark::DoNotOptimize(cache.value(QStringLiteral("IMG_1@100~2.0")));
}
BENCHMARK(BM_PersistentCacheHitInMemory);

void BM_PersistentCacheHitFromFile(benchmark::State &state) {
    QTemporaryDir folder;
    // This cache is a temporary that is gone at the end of the statement, so the folder is all
    // that it shares with the caches in the loop.
    PlatformImageCache(folder.path()).setValue(platform::Image::filled(1250, 800, 0x808080), QStringLiteral("IMG_1@100~2.0"));
    for (auto _ : state) {
        // A new cache in each round starts without the picture in memory. Reusing one would let
        // later rounds find it there; making and destroying the cache is therefore timed too.
        PlatformImageCache fresh(folder.path());
        benchmark::DoNotOptimize(fresh.value(QStringLiteral("IMG_1@100~2.0")));
    }
}
BENCHMARK(BM_PersistentCacheHitFromFile)->Unit(benchmark::kMillisecond);

} // namespace
