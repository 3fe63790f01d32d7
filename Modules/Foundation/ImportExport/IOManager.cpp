#include "ImportExport/IOManager.h"

#include "LibraryManager/LibraryManager.h"

namespace ondrix {

IOManager::~IOManager() = default;

// The library manager's accessor is defined here, beside the component it
// returns, so the library manager needs no more than its forward declaration.
std::shared_ptr<IOManager> LibraryManager::ioManager() const { return component<IOManager>(); }

} // namespace ondrix
