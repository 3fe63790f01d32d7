#include "ImportExport/IOManager.h"

namespace ondrix {

IOManager::~IOManager() = default;

} // namespace ondrix
