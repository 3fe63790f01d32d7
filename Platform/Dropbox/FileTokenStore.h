#pragma once
#include "OndrixDropboxClientExport.h"
#include <QString>
#include "Platform/Dropbox/DropboxTokenStore.h"

namespace platform {

/// Tokens in a file only its owner may read, for computers where no keyring
/// answers. The file is written with mode 0600 (a fresh file, renamed into
/// place) and checked on every read: a file that is not the user's own, not
/// a plain file, or that others may read or write is refused with a warning
/// and its tokens are not used.
class ONDRIX_DROPBOX_CLIENT_EXPORT FileTokenStore final : public DropboxTokenStore {
public:
    /// Keeps the tokens in `folder` (made, with mode 0700, when missing).
    explicit FileTokenStore(QString folder);
    ~FileTokenStore() override;

    static const QString fileName;
    [[nodiscard]] QString filePath() const;

    [[nodiscard]] std::optional<DropboxTokens> load(const QString &appKey) override;
    bool save(const QString &appKey, const DropboxTokens &tokens) override;
    void remove(const QString &appKey) override;

private:
    QString m_folder;
};

} // namespace platform
