#pragma once
#include "OndrixSyncExport.h"
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include "LibraryManager/Manifest/ManifestEntry.h"
#include "LibraryManager/Services/Sync/Dropbox/DropboxMonitorEntry.h"
#include "OrvexFoundation/Core/Error.h"

namespace platform {
class Clock;
class NetworkReachabilityMonitor;
class OperationQueue;
}

namespace ondrix {

class DropboxListOperation;
class LibraryManager;
template <ManifestEntry Entry>
class Manifest;

/// Watches the library's Dropbox folder: an endless loop of listings and
/// long-polls on its own serial queue, with a reachability wait after
/// failures. Every listed change set, blob, store folder, deleted-store
/// marker and bundle metadata file is recorded in its manifest
/// ("DropboxChanges"), pending until the service reports it downloaded; new
/// pending content asks the Dropbox service for a remote update.
///
/// The loop stops when `isRunning` is false. A cursor the server no longer
/// honours is dropped (with its file) and the folder listed from scratch;
/// failures without a cursor wait for the network rather than list again at
/// once. `cursor` and `isRunning` may be read from any thread.
class ONDRIX_SYNC_EXPORT DropboxMonitor : public std::enable_shared_from_this<DropboxMonitor> {
public:
    using Entry = DropboxMonitorEntry;
    using ContentType = DropboxMonitorEntryContentType;
    /// Asked when there is content to download.
    using RemoteUpdateRequest = std::function<void()>;

    /// Makes (or opens) the manifest in `localDirectoryURL`; throws its error.
    /// A new monitor starts without a cursor, whatever the cursor file holds.
    DropboxMonitor(QString rootDropboxPath, const QUrl &localDirectoryURL, LibraryManager &libraryManager);
    ~DropboxMonitor();
    DropboxMonitor(const DropboxMonitor &) = delete;
    DropboxMonitor &operator=(const DropboxMonitor &) = delete;

    [[nodiscard]] const QString &rootDropboxPath() const { return m_rootDropboxPath; }
    [[nodiscard]] const QUrl &localDirectoryURL() const { return m_localDirectoryURL; }
    [[nodiscard]] QUrl cursorURL() const;
    [[nodiscard]] QUrl manifestURL() const;
    /// The serial queue of every listing, long-poll and wait; made on first use.
    [[nodiscard]] std::shared_ptr<platform::OperationQueue> operationQueue();
    [[nodiscard]] std::optional<QString> cursor() const;
    [[nodiscard]] bool isRunning() const { return m_isRunning.load(); }

    void markRunning();
    /// Queues a listing: from the cursor, or from scratch without one.
    void startListing();
    /// Stops the loop, forgets every entry and the cursor (so the next start
    /// lists everything again).
    void reset();

    /// Records content as downloaded (or uploaded from here) and drops its
    /// pending entries. Throws the manifest's error.
    void markDownloaded(const QString &storeIdentifier, const QStringList &changeSetIdentifiers,
                        const QStringList &bundleMetadataIdentifiers, const QStringList &blobIdentifiers);
    /// Drops the pending entries of these identifiers of one store.
    void forgetPendingEntries(const QStringList &contentIdentifiers, const QString &storeIdentifier);
    /// Records a store's deleted-store marker as handled, so later listings
    /// of the same marker ask for nothing more. Throws the manifest's error.
    void markDeletedStoreHandled(const QString &storeIdentifier);
    /// Stores whose deleted-store marker is pending, in manifest order.
    [[nodiscard]] QStringList deletedStoreIdentifiers() const;
    /// Pending content of a type by store. Content listed under a store part
    /// spelled in another case is grouped under the store folder's spelling.
    [[nodiscard]] QMap<QString, QStringList> pendingContentIdentifiers(ContentType ofType) const;

    /// The entry a listed path records, none for a path of no kind (or with
    /// an identifier that cannot name a file).
    [[nodiscard]] static std::optional<Entry> classify(const QString &path, const QString &rootDropboxPath);
    /// Applies one complete listing: records new content, keeps the cursor
    /// and asks for a remote update when something is pending. Throws when
    /// a manifest step or the cursor write fails.
    void process(const QStringList &subPaths, const QString &cursor);

    // Collaborators, replaceable (tests): how a remote update is asked for
    // (by default through the library's Dropbox service), where reachability
    // monitors come from, and the clock of the reachability wait.
    void setRemoteUpdateRequest(RemoteUpdateRequest request);
    void setReachabilityMonitorFactory(std::function<std::shared_ptr<platform::NetworkReachabilityMonitor>()> factory);
    void setClock(std::shared_ptr<platform::Clock> clock);

private:
    void listingDidEnd(const orvex::ErrorPointer &error, const DropboxListOperation &operation);
    void longpollDidEnd(const orvex::ErrorPointer &error);
    void scheduleNextPoll(const std::optional<QString> &knownCursor);
    void waitForReachability();
    void reachabilityDidEnd();
    void setCursor(const std::optional<QString> &cursor);
    void forgetCursor();
    void requestRemoteUpdate();
    [[nodiscard]] QString storeIdentifier(const QString &forLowercasedIdentifier) const;

    QString m_rootDropboxPath;
    QUrl m_localDirectoryURL;
    LibraryManager &m_libraryManager;
    std::unique_ptr<Manifest<DropboxMonitorEntry>> m_manifest;
    std::atomic<bool> m_isRunning{false};
    mutable std::mutex m_mutex;   // the fields below
    std::shared_ptr<platform::OperationQueue> m_operationQueue;
    std::optional<QString> m_cursor;
    RemoteUpdateRequest m_remoteUpdateRequest;
    std::function<std::shared_ptr<platform::NetworkReachabilityMonitor>()> m_reachabilityMonitorFactory;
    std::shared_ptr<platform::Clock> m_clock;
};

} // namespace ondrix
