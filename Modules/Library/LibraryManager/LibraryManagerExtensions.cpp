// The app extensions of a library: the folders under "Extensions" beside the
// shared root, each with its own device record. Set-up ends by registering
// them; the main application later takes over the stores they changed.

#include "LibraryManager/Extension.h"
#include "LibraryManager/LibraryExtensions.h"
#include "LibraryManager/LibraryManager.h"

namespace ondrix {

void LibraryManager::scanInstalledExtensions() { registerExtensions(); }

void LibraryManager::registerExtensions() { m_extensions->registerExtensions(sharedRoot()); }

QSet<Extension> LibraryManager::extensions() const { return m_extensions->extensions(); }

QSet<QString> LibraryManager::extensionDeviceIdentifiers() const { return m_extensions->extensionDeviceIdentifiers(); }

bool LibraryManager::isExtension(const Device &device) const { return m_extensions->isExtension(device); }

void LibraryManager::checkForLocalChanges() { m_extensions->checkForLocalChanges(*this); }

} // namespace ondrix
