/*
 * Connects the player interface by name to its module's factory function.
 */
#include "Platform/Sound/SoundFilePlayer.h"

#include "Platform/Core/OptionalModule.h"

namespace platform {

ONDRIX_OPTIONAL_MODULE_INTERFACE(SoundFilePlayer, "OndrixSound", "ondrixMakeSoundFilePlayer")

} // namespace platform
