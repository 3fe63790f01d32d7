/*
 * Passes load, save and remove on to one of two stores picked by chosen(): the keyring if it
 * answered when first asked, otherwise a file store in the set folder. The keyring's answer is
 * cached for the object's life, while the file store is built on demand and dropped when the
 * folder changes. The mutex guards the choice alone; the chosen store is called after it is
 * released.
 */
#include "Platform/Dropbox/FallbackTokenStore.h"
#include <QtGlobal>
#include <atomic>
#include "Platform/Dropbox/FileTokenStore.h"
#include "Platform/Dropbox/SecretServiceTokenStore.h"

namespace platform {

namespace {
std::atomic<bool> warnedOfFile{false};
} // namespace

FallbackTokenStore::FallbackTokenStore(std::shared_ptr<DropboxTokenStore> keyring, QString fileFolder)
    : m_keyring(keyring ? std::move(keyring) : std::make_shared<SecretServiceTokenStore>()),
      m_fileFolder(std::move(fileFolder)) {}

FallbackTokenStore::~FallbackTokenStore() = default;

void FallbackTokenStore::setFileFolder(const QString &folder) {
    std::lock_guard lock(m_mutex);
    if (folder != m_fileFolder) {
        m_fileFolder = folder;
        // A caller still using the old store keeps it alive through its own shared_ptr.
        m_file.reset();
    }
}

bool FallbackTokenStore::usesKeyring() {
    return chosen() == m_keyring;
}

std::shared_ptr<DropboxTokenStore> FallbackTokenStore::chosen() {
    std::lock_guard lock(m_mutex);
    if (!m_keyringAnswers) {
        // Asked under the lock, so concurrent first calls ask once. A false answer sticks, even if
        // a keyring appears later.
        m_keyringAnswers = m_keyring->isAvailable();
    }
    if (*m_keyringAnswers) {
        return m_keyring;
    }
    if (m_fileFolder.isEmpty()) {
        // Not remembered: once a folder is set, the next call gets a file store.
        return nullptr;
    }
    if (!m_file) {
        auto file = std::make_shared<FileTokenStore>(m_fileFolder);
        if (!warnedOfFile.exchange(true)) {
            qWarning("Dropbox: no keyring answers; the account's tokens are kept in %s, readable only by you",
                qPrintable(file->filePath()));
        }
        m_file = std::move(file);
    }
    return m_file;
}

std::optional<DropboxTokens> FallbackTokenStore::load(const QString &appKey) {
    const std::shared_ptr<DropboxTokenStore> store = chosen();
    return store ? store->load(appKey) : std::nullopt;
}

bool FallbackTokenStore::save(const QString &appKey, const DropboxTokens &tokens) {
    const std::shared_ptr<DropboxTokenStore> store = chosen();
    if (!store) {
        qWarning("Dropbox: no keyring answers and no folder is set for the tokens; they last only for this run");
        return false;
    }
    return store->save(appKey, tokens);
}

void FallbackTokenStore::remove(const QString &appKey) {
    if (const std::shared_ptr<DropboxTokenStore> store = chosen()) {
        store->remove(appKey);
    }
}

} // namespace platform
