#pragma once
#include "OndrixListsExport.h"
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include "DataSources/History/HistorySnapshot.h"
#include "OrvexFoundation/Signals/Signal.h"

namespace ondrix {

class Context;
class DataSourceStack;

/// The back-and-forward history of one window: snapshots of what its
/// data-source stack showed, oldest first, with the position of the one
/// shown. A capture that follows the current entry closely replaces it, so
/// scrolling a little does not fill the history. It survives a relaunch in
/// "DataSourceStackHistoryCache-<identifier>.keyedarchive" in the user's
/// caches folder, which is deleted once read.
///
/// Captures, restores and navigation run on the main thread; the capture
/// timer runs on the global utility queue and hops back to the main queue.
class ONDRIX_LISTS_EXPORT DataSourceStackHistory : public std::enable_shared_from_this<DataSourceStackHistory> {
public:
    using ChangeSignal = orvex::Signal<std::reference_wrapper<const Context>>;

    /// Loads the cache file (and deletes it), or deletes it unread when the
    /// library has updated its device information.
    DataSourceStackHistory(const std::shared_ptr<DataSourceStack> &stack, std::optional<QString> cacheIdentifier);
    /// Cancels the capture timer and persists.
    ~DataSourceStackHistory();
    DataSourceStackHistory(const DataSourceStackHistory &) = delete;
    DataSourceStackHistory &operator=(const DataSourceStackHistory &) = delete;

    [[nodiscard]] std::shared_ptr<DataSourceStack> dataSourceStack() const { return m_dataSourceStack.lock(); }
    void setDataSourceStack(const std::shared_ptr<DataSourceStack> &stack) { m_dataSourceStack = stack; }
    [[nodiscard]] const std::optional<QString> &cacheIdentifier() const { return m_cacheIdentifier; }
    [[nodiscard]] bool isRestoring() const { return m_isRestoring; }
    [[nodiscard]] const QList<HistorySnapshot> &snapshots() const { return m_snapshots; }
    [[nodiscard]] qsizetype currentIndex() const { return m_currentIndex; }
    [[nodiscard]] const QString &captureTimerName() const { return m_captureTimerName; }
    /// Fired after every capture and every restore.
    ChangeSignal change;

    [[nodiscard]] bool canGoBack() const { return m_currentIndex > 0; }
    [[nodiscard]] bool canGoForward() const { return m_currentIndex >= 0 && m_currentIndex < m_snapshots.size() - 1; }
    [[nodiscard]] bool hasSnapshots() const { return !m_snapshots.isEmpty(); }
    [[nodiscard]] QList<HistorySnapshot> snapshotsGoingBack() const;
    [[nodiscard]] QList<HistorySnapshot> snapshotsGoingForward() const;

    /// Do nothing when there is nowhere to go.
    void goBack();
    void goForward();
    void goToLast();
    /// Positions on the first equal entry (0 when none) and restores the given snapshot.
    void goToSnapshot(const HistorySnapshot &snapshot);

    /// A capture 600 ms after the last of a burst of requests.
    void captureSnapshotSoon(const Context &with);
    void captureSnapshot(const Context &with);

    /// The cache file's path; none without a cache identifier or caches folder.
    [[nodiscard]] std::optional<QString> cacheFilePath() const;
    /// Writes the newest 50 entries to the cache file; failures go unreported.
    void persist();
    /// Deletes the cache file; failures go unreported.
    void unpersist();

private:
    void restore(const HistorySnapshot &snapshot);
    void loadPersistedSnapshots();

    std::weak_ptr<DataSourceStack> m_dataSourceStack;
    std::optional<QString> m_cacheIdentifier;
    QList<HistorySnapshot> m_snapshots;
    qsizetype m_currentIndex = -1;
    bool m_isRestoring = false;
    QString m_captureTimerName;
};

} // namespace ondrix
