#include "LibraryManager/Services/Sync/CloudService.h"

namespace ondrix {

CloudService::~CloudService() = default;

} // namespace ondrix
