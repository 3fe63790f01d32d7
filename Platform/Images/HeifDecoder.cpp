/*
 * Ties HeifDecoder to the OndrixHeifDecoding module and its ondrixMakeHeifDecoder entry point.
 */
#include "Platform/Images/HeifDecoder.h"

#include "Platform/Core/OptionalModule.h"

namespace platform {

ONDRIX_OPTIONAL_MODULE_INTERFACE(HeifDecoder, "OndrixHeifDecoding", "ondrixMakeHeifDecoder")

} // namespace platform
