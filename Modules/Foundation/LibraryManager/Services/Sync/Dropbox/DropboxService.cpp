#include "LibraryManager/Services/Sync/Dropbox/DropboxService.h"

namespace ondrix {

DropboxService::~DropboxService() = default;

} // namespace ondrix
