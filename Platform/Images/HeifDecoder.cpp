#include "Platform/Images/HeifDecoder.h"

#include "Platform/Core/OptionalModule.h"

namespace platform {

namespace {

/// Never destroyed: a worker thread may still decode while the process ends.
OptionalModuleInstallation<HeifDecoder> &installedHeifDecoder() {
    static auto *installation = new OptionalModuleInstallation<HeifDecoder>("OndrixHeifDecoding", "ondrixMakeHeifDecoder");
    return *installation;
}

} // namespace

HeifDecoder::~HeifDecoder() = default;

std::shared_ptr<const HeifDecoder> HeifDecoder::installed() {
    return installedHeifDecoder().installed();
}

std::shared_ptr<const HeifDecoder> HeifDecoder::install(std::shared_ptr<const HeifDecoder> decoder) {
    return installedHeifDecoder().install(std::move(decoder));
}

} // namespace platform
