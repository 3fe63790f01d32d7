// The app extensions of a library. Set-up ends by registering the installed
// extensions: the folders under "Extensions" beside the shared root, each
// with its own device record. The scan and the hand-over of the stores an
// extension changed come with the store manager, which they feed; until
// then a library knows no extensions.

#include "LibraryManager/LibraryManager.h"

namespace ondrix {

void LibraryManager::scanInstalledExtensions() {}

} // namespace ondrix
