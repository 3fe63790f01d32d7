#pragma once
#include "OndrixDropboxClientExport.h"
#include <QString>
#include <memory>
#include <mutex>
#include "Platform/Dropbox/DropboxTokenStore.h"

namespace platform {

/// The keyring when one answers, else a file readable only by the user in
/// a folder of the library's own (with a warning, once per process, that the
/// tokens are kept there). Until that folder is known, and when neither can
/// keep them, tokens last only for this run. The choice is made at the first
/// use and kept.
class ONDRIX_DROPBOX_CLIENT_EXPORT FallbackTokenStore final : public DropboxTokenStore {
public:
    /// `keyring` null: the Secret Service.
    explicit FallbackTokenStore(std::shared_ptr<DropboxTokenStore> keyring = nullptr, QString fileFolder = {});
    ~FallbackTokenStore() override;

    void setFileFolder(const QString &folder);
    /// Whether the keyring is what keeps the tokens (deciding now when not yet decided).
    [[nodiscard]] bool usesKeyring();

    [[nodiscard]] std::optional<DropboxTokens> load(const QString &appKey) override;
    bool save(const QString &appKey, const DropboxTokens &tokens) override;
    void remove(const QString &appKey) override;

private:
    std::shared_ptr<DropboxTokenStore> chosen();

    std::mutex m_mutex;
    std::shared_ptr<DropboxTokenStore> m_keyring;
    QString m_fileFolder;
    std::optional<bool> m_keyringAnswers;
    std::shared_ptr<DropboxTokenStore> m_file;
};

} // namespace platform
