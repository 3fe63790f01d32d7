/*
 * Ties ImageCodec to the OndrixImages module and its ondrixMakeImageCodec entry point.
 */
#include "Platform/Images/ImageCodec.h"

#include "Platform/Core/OptionalModule.h"

namespace platform {

ONDRIX_OPTIONAL_MODULE_INTERFACE(ImageCodec, "OndrixImages", "ondrixMakeImageCodec")

} // namespace platform
