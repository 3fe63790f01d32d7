#include "Platform/Images/ImageCodec.h"

#include "Platform/Core/OptionalModule.h"

namespace platform {

namespace {

/// Never destroyed: a worker thread may still decode while the process ends.
OptionalModuleInstallation<ImageCodec> &installedImageCodec() {
    static auto *installation = new OptionalModuleInstallation<ImageCodec>("OndrixImages", "ondrixMakeImageCodec");
    return *installation;
}

} // namespace

ImageCodec::~ImageCodec() = default;

std::shared_ptr<const ImageCodec> ImageCodec::installed() {
    return installedImageCodec().installed();
}

std::shared_ptr<const ImageCodec> ImageCodec::install(std::shared_ptr<const ImageCodec> codec) {
    return installedImageCodec().install(std::move(codec));
}

} // namespace platform
