#include "Platform/Images/HeifDecoder.h"

#include <mutex>
#include <utility>

namespace platform {

namespace {

struct InstalledHeifDecoder {
    std::mutex mutex;
    std::shared_ptr<const HeifDecoder> decoder;
};

/// Never destroyed: a worker thread may still decode while the process ends.
InstalledHeifDecoder &installedHeifDecoder() {
    static auto *slot = new InstalledHeifDecoder;
    return *slot;
}

} // namespace

HeifDecoder::~HeifDecoder() = default;

std::shared_ptr<const HeifDecoder> HeifDecoder::installed() {
    InstalledHeifDecoder &slot = installedHeifDecoder();
    const std::lock_guard lock(slot.mutex);
    return slot.decoder;
}

std::shared_ptr<const HeifDecoder> HeifDecoder::install(std::shared_ptr<const HeifDecoder> decoder) {
    InstalledHeifDecoder &slot = installedHeifDecoder();
    const std::lock_guard lock(slot.mutex);
    return std::exchange(slot.decoder, std::move(decoder));
}

} // namespace platform
