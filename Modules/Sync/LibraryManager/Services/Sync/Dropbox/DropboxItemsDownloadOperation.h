#pragma once
#include "OndrixSyncExport.h"
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <utility>
#include "OrvexFoundation/Concurrency/AsynchronousOperation.h"

namespace platform {
class OperationQueue;
}

namespace ondrix {

/// The batched downloader under every Dropbox download: asks its provider
/// what to fetch, downloads the files in batches with the whole batch in
/// flight, turns each file into a result on one process-wide queue (one
/// file at a time across all downloads) and, once every batch succeeded,
/// hands the results over. A file that is gone (or is a folder) is skipped;
/// any other failure ends the operation after its batch, and later batches
/// never start.
class ONDRIX_SYNC_EXPORT DropboxItemsDownloadOperation : public orvex::AsynchronousOperation {
public:
    /// (store identifier, item identifier)
    using IdentifierPair = std::pair<QString, QString>;
    /// Called once when the work starts; may throw.
    using IdentifiersProvider = std::function<QList<IdentifierPair>()>;

    DropboxItemsDownloadOperation(QString rootDropboxPath, IdentifiersProvider identifiersProvider);
    ~DropboxItemsDownloadOperation() override;

    [[nodiscard]] const QString &rootDropboxPath() const { return m_rootDropboxPath; }
    [[nodiscard]] virtual qsizetype downloadBatchSize() const { return 30; }

    void begin() override;

    /// The queue that converts every downloaded file, one at a time.
    [[nodiscard]] static const std::shared_ptr<platform::OperationQueue> &processingQueue();

protected:
    void downloadItems();
    [[nodiscard]] virtual QString dropboxPath(const IdentifierPair &pair) const = 0;
    /// Converts one downloaded file and keeps its result; throws to fail the batch.
    virtual void processDownloadedFile(const QString &path, const QByteArray &contents) = 0;
    /// Hands the results over and ends the operation.
    virtual void endDownloads() = 0;
    /// Ends after `handOver`: without error when it returns, or when it
    /// throws that a store is missing (logged); with its error otherwise.
    void endAfterHandingOver(const std::function<void()> &handOver);

private:
    struct Batches;
    void runNextBatch(const std::shared_ptr<Batches> &batches);
    void downloadBatch(const QStringList &paths, std::function<void()> success);

    QString m_rootDropboxPath;
    IdentifiersProvider m_identifiersProvider;
};

} // namespace ondrix
