/*
 * Ties SessionBusChannel to the optional module that provides its default channel.
 */
#include "Platform/Notifications/SessionBusChannel.h"

#include "Platform/Core/OptionalModule.h"

namespace platform {

ONDRIX_OPTIONAL_MODULE_INTERFACE(SessionBusChannel, "OndrixSessionBus", "ondrixMakeSessionBusChannel")

} // namespace platform
