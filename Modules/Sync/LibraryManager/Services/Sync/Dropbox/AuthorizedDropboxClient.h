#pragma once
#include "OndrixSyncExport.h"
#include <memory>

namespace platform {
class DropboxUserClient;
}

namespace ondrix {

/// The client of the linked Dropbox account, taken afresh at each use;
/// null when no manager is set up or no account is linked.
[[nodiscard]] ONDRIX_SYNC_EXPORT std::shared_ptr<platform::DropboxUserClient> authorizedDropboxClient();

} // namespace ondrix
