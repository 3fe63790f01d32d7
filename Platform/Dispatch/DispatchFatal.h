#pragma once
#include "OndrixPlatformExport.h"
#include <QString>

namespace platform {

/// Stops the process over a programming error of the dispatch layer (a
/// deadlock about to happen, unbalanced group calls, a block that threw),
/// with a message that names it.
[[noreturn]] ONDRIX_PLATFORM_EXPORT void dispatchFatal(const QString &message);

} // namespace platform
