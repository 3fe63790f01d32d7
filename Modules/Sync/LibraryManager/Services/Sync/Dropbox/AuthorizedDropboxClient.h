#pragma once
#include <memory>

namespace platform {
class DropboxUserClient;
}

namespace ondrix {

/// The client of the linked Dropbox account, taken afresh at each use;
/// null when no manager is set up or no account is linked.
[[nodiscard]] std::shared_ptr<platform::DropboxUserClient> authorizedDropboxClient();

} // namespace ondrix
