#pragma once
#include "OndrixSyncExport.h"
#include <QString>
#include <QStringList>
#include <optional>
#include "OrvexFoundation/Concurrency/AsynchronousOperation.h"

namespace platform {
struct DropboxListFolderResult;
}

namespace ondrix {

/// Lists the library's Dropbox folder recursively, from scratch or from a
/// cursor, page after page, and collects the display path of every entry.
/// On success `subPaths` and `finalCursor` hold the listing; on failure the
/// error is a DropboxServiceOperationError and `subPaths` stays absent.
class ONDRIX_SYNC_EXPORT DropboxListOperation : public orvex::AsynchronousOperation {
public:
    DropboxListOperation(QString dropboxPath, bool recursive, std::optional<QString> initialCursor);
    ~DropboxListOperation() override;

    void begin() override;

    [[nodiscard]] const QString &dropboxPath() const { return m_dropboxPath; }
    [[nodiscard]] bool recursive() const { return m_recursive; }
    [[nodiscard]] const std::optional<QString> &initialCursor() const { return m_initialCursor; }
    /// Read these only after the operation ended.
    [[nodiscard]] const std::optional<QString> &finalCursor() const { return m_finalCursor; }
    [[nodiscard]] const std::optional<QStringList> &subPaths() const { return m_subPaths; }
    [[nodiscard]] const QStringList &currentSubPaths() const { return m_currentSubPaths; }

private:
    void listFolder();
    void continueListing(const QString &from);
    void process(const platform::DropboxListFolderResult &page);

    QString m_dropboxPath;
    bool m_recursive;
    std::optional<QString> m_initialCursor;
    std::optional<QString> m_finalCursor;
    std::optional<QStringList> m_subPaths;
    QStringList m_currentSubPaths;
};

} // namespace ondrix
