/*
 * Asks the shared Dropbox manager for its authorized client on each call, and gives null when
 * there is no manager to ask.
 */
#include "LibraryManager/Services/Sync/Dropbox/AuthorizedDropboxClient.h"

#include "Platform/Dropbox/DropboxClientsManager.h"
#include "Platform/Dropbox/DropboxUserClient.h"

namespace ondrix {

std::shared_ptr<platform::DropboxUserClient> authorizedDropboxClient() {
    const std::shared_ptr<platform::DropboxClientsManager> manager = platform::DropboxClientsManager::shared();
    return manager ? manager->authorizedClient() : nullptr;
}

} // namespace ondrix
