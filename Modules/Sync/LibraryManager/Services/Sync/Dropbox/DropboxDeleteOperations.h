#pragma once
#include "OndrixSyncExport.h"
#include <QString>
#include <functional>
#include "OrvexFoundation/Concurrency/AsynchronousOperation.h"

namespace ondrix {

/// Tells the other installations that a store was deleted here: writes the
/// store's "-deleted" marker (the store identifier as its text), then
/// deletes the store's folder. The folder is left when the marker could not
/// be written; a folder already gone does not fail the operation.
class ONDRIX_SYNC_EXPORT DropboxRemoteDeleteOperation : public orvex::AsynchronousOperation {
public:
    DropboxRemoteDeleteOperation(QString rootDropboxPath, QString storeIdentifier);
    void begin() override;

    [[nodiscard]] const QString &storeIdentifier() const { return m_storeIdentifier; }

private:
    void deleteStoreFolder();

    QString m_rootDropboxPath;
    QString m_storeIdentifier;
};

/// Removes a store here whose marker another installation wrote, through
/// its deletion handler; it asks nothing of Dropbox.
class ONDRIX_SYNC_EXPORT DropboxLocalDeleteOperation : public orvex::AsynchronousOperation {
public:
    using DeletionHandler = std::function<void(const QString &storeIdentifier)>;   // may throw

    DropboxLocalDeleteOperation(QString rootDropboxPath, QString storeIdentifier);
    void begin() override;

    [[nodiscard]] const QString &rootDropboxPath() const { return m_rootDropboxPath; }
    [[nodiscard]] const QString &storeIdentifier() const { return m_storeIdentifier; }
    void setDeletionHandler(DeletionHandler handler) { m_deletionHandler = std::move(handler); }

private:
    QString m_rootDropboxPath;
    QString m_storeIdentifier;
    DeletionHandler m_deletionHandler;
};

/// Deletes the whole tree under the root, markers included.
class ONDRIX_SYNC_EXPORT DropboxRemoveAllOperation : public orvex::AsynchronousOperation {
public:
    explicit DropboxRemoveAllOperation(QString rootDropboxPath);
    void begin() override;

private:
    QString m_rootDropboxPath;
};

} // namespace ondrix
