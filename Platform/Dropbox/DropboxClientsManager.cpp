/*
 * Keeps the process-wide clients manager in one slot behind a mutex, filling it on demand and
 * letting callers swap it.
 */
#include "Platform/Dropbox/DropboxClientsManager.h"
#include <mutex>
#include <utility>
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Dropbox/DropboxUserClient.h"
#include "Platform/Dropbox/HttpDropboxClientsManager.h"

namespace platform {

DropboxUserClient::~DropboxUserClient() = default;
DropboxClientsManager::~DropboxClientsManager() = default;

namespace {
std::mutex sharedMutex;
// Callers must hold `sharedMutex` for as long as they use the returned reference.
std::shared_ptr<DropboxClientsManager> &sharedSlot() {
    static std::shared_ptr<DropboxClientsManager> slot;
    return slot;
}
} // namespace

std::shared_ptr<DropboxClientsManager> DropboxClientsManager::shared() {
    std::lock_guard lock(sharedMutex);
    // Tested and filled under one lock, so two first callers cannot make two managers.
    if (!sharedSlot()) {
        sharedSlot() = HttpDropboxClientsManager::fromSettings(UserDefaults::standard());
    }
    return sharedSlot();
}

std::shared_ptr<DropboxClientsManager> DropboxClientsManager::setShared(std::shared_ptr<DropboxClientsManager> manager) {
    std::lock_guard lock(sharedMutex);
    // The old manager is handed out, so its destructor does not run under the lock.
    return std::exchange(sharedSlot(), std::move(manager));
}

} // namespace platform
