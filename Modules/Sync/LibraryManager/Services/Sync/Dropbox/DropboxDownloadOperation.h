#pragma once
#include "OndrixSyncExport.h"
#include <QList>
#include <functional>
#include <mutex>
#include "LibraryManager/Services/Sync/Dropbox/DropboxItemsDownloadOperation.h"

namespace ondrix {

/// A batched Dropbox download whose files each become one `Result`; the
/// results, in processing order, go to the download handler once every
/// batch succeeded (without a handler the operation just ends).
template <typename Result>
class ONDRIX_SYNC_EXPORT DropboxDownloadOperation : public DropboxItemsDownloadOperation {
public:
    using DownloadHandler = std::function<void(const QList<Result> &results)>;   // may throw

    using DropboxItemsDownloadOperation::DropboxItemsDownloadOperation;

    [[nodiscard]] QList<Result> accumulatedResults() const {
        const std::lock_guard lock(m_mutex);
        return m_results;
    }
    [[nodiscard]] DownloadHandler downloadHandler() const {
        const std::lock_guard lock(m_mutex);
        return m_downloadHandler;
    }
    void setDownloadHandler(DownloadHandler handler) {
        const std::lock_guard lock(m_mutex);
        m_downloadHandler = std::move(handler);
    }

protected:
    /// One downloaded file's result; throws when the file cannot be used.
    [[nodiscard]] virtual Result processDownload(const QString &path, const QByteArray &contents) = 0;

    void processDownloadedFile(const QString &path, const QByteArray &contents) override {
        Result result = processDownload(path, contents);
        const std::lock_guard lock(m_mutex);
        m_results.append(std::move(result));
    }

    void endDownloads() override {
        const DownloadHandler handler = downloadHandler();
        if (!handler) {
            end();
            return;
        }
        const QList<Result> results = accumulatedResults();
        endAfterHandingOver([&handler, &results] { handler(results); });
    }

private:
    mutable std::mutex m_mutex;
    QList<Result> m_results;
    DownloadHandler m_downloadHandler;
};

/// A download of one store's files: the store is the operation's own.
template <typename Result>
class ONDRIX_SYNC_EXPORT DropboxSingleStoreDownloadOperation : public DropboxDownloadOperation<Result> {
public:
    DropboxSingleStoreDownloadOperation(QString rootDropboxPath, QString storeIdentifier,
                                        DropboxItemsDownloadOperation::IdentifiersProvider identifiersProvider)
        : DropboxDownloadOperation<Result>(std::move(rootDropboxPath), std::move(identifiersProvider)),
          m_storeIdentifier(std::move(storeIdentifier)) {}

    [[nodiscard]] const QString &storeIdentifier() const { return m_storeIdentifier; }

private:
    QString m_storeIdentifier;
};

} // namespace ondrix
