#pragma once
#include "OndrixShareKitExport.h"

namespace ondrix {

/// The body of the share program: reads the command line into shared
/// items, shows the share window and runs until the request is completed
/// (Done or Cancel, or the window is closed, which cancels). Exits 0 then,
/// 2 on a command line it cannot read.
ONDRIX_SHARE_KIT_EXPORT int extensionMain(int argc, char **argv);

} // namespace ondrix
