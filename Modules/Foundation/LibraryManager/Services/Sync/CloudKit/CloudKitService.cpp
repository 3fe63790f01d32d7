#include "LibraryManager/Services/Sync/CloudKit/CloudKitService.h"

namespace ondrix {

CloudKitService::~CloudKitService() = default;

} // namespace ondrix
