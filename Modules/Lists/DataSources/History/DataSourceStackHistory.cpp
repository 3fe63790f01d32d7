/*
 * Keeps a linear history of what a data-source stack showed and moves through it. A request goes
 * through captureSnapshotSoon, a delaying timer on a utility queue and a hop to the main queue
 * before captureSnapshot reads the stack; restore goes the other way and writes an entry back into
 * the stack. Both directions share m_snapshots, m_currentIndex, which starts at -1, and
 * m_isRestoring, which keeps a restore from being captured as a new entry. The constructor takes
 * over the entries an earlier run left in the cache file, and the destructor writes the list out
 * again.
 */
#include "DataSources/History/DataSourceStackHistory.h"

#include <QFile>
#include <QFileInfo>
#include "DataSources/History/DataSourceStackHistoryCache.h"
#include "Filter/CompoundFilter.h"
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/Services/UIDatabase/DataSourceStack.h"
#include "LibraryManager/Services/UIDatabase/SaveContext.h"
#include "LibraryManager/Services/UIDatabase/SectionListViewState.h"
#include "Models/DocumentPart.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "OrvexFoundation/Concurrency/QueueTimers.h"
#include "OrvexFoundation/FileSystem/URLUtilities.h"
#include "Platform/Dispatch/DispatchQueue.h"

namespace ondrix {

namespace {

// The schedule call and both cancel calls pass this queue together with m_captureTimerName, so
// that they mean the same timer. The queue is global, which is why the name carries a fresh
// identifier: one history must not cancel another's timer.
platform::DispatchQueuePtr historyTimerQueue() { return platform::DispatchQueue::global(platform::QualityOfService::utility); }

// Requests at 0, 200 and 500 ms lead to one capture at about 1100 ms.
constexpr auto historyCaptureDelay = std::chrono::milliseconds(600);

} // namespace

DataSourceStackHistory::DataSourceStackHistory(const std::shared_ptr<DataSourceStack> &stack,
                                               std::optional<QString> cacheIdentifier)
    : m_dataSourceStack(stack), m_cacheIdentifier(std::move(cacheIdentifier)),
      m_captureTimerName(QStringLiteral("datasourcehistory_capture") + newRecordIdentifier()) {
    const std::shared_ptr<LibraryManager> libraryManager = stack ? stack->libraryManager() : nullptr;
    // A null stack or library manager counts as no device change, so the cache is loaded then.
    if (libraryManager && libraryManager->didUpdateCurrentDeviceInfo())
        unpersist();   // another device's history means nothing here
    else
        loadPersistedSnapshots();
}

DataSourceStackHistory::~DataSourceStackHistory() {
    // A capture that has already reached the main queue finds its weak pointer expired and does
    // nothing.
    orvex::cancelTimer(historyTimerQueue(), m_captureTimerName, false);
    persist();
}

std::optional<QString> DataSourceStackHistory::cacheFilePath() const {
    if (!m_cacheIdentifier)
        return std::nullopt;
    const std::optional<QUrl> caches = orvex::url(orvex::SearchPathDirectory::cachesDirectory);
    if (!caches)
        return std::nullopt;
    return DataSourceStackHistoryCache::filePath(caches->toLocalFile(), *m_cacheIdentifier);
}

void DataSourceStackHistory::loadPersistedSnapshots() {
    const std::optional<QString> path = cacheFilePath();
    if (!path)
        return;
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // The file is outside input: a foreign or damaged one reads as missing
    // and stays where it is.
    const std::optional<QList<HistorySnapshot>> loaded = DataSourceStackHistoryCache::snapshots(file.readAll());
    file.close();
    // Unlike a file that cannot be opened, which is the normal case on a first run, this one is
    // worth a log entry. The list and index keep their initial values.
    if (!loaded) {
        ORVEX_LOG_WARNING(QStringLiteral("The history cache ") + *path
                          + QStringLiteral(" cannot be read; the history starts empty."));
        return;
    }
    m_snapshots = *loaded;
    // The position is not stored, so a history left at entry 1 of 4 comes back at index 3. An
    // empty list gives -1, the same as a new history.
    m_currentIndex = m_snapshots.size() - 1;
    // Runs only after a successful decode; from here until the next persist the entries exist in
    // memory alone.
    unpersist();
}

void DataSourceStackHistory::persist() {
    const std::optional<QString> path = cacheFilePath();
    if (!path)
        return;
    QFile file(*path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(DataSourceStackHistoryCache::archivedData(m_snapshots));
}

void DataSourceStackHistory::unpersist() {
    if (const std::optional<QString> path = cacheFilePath(); path && QFileInfo(*path).isReadable())
        QFile::remove(*path);
}

QList<HistorySnapshot> DataSourceStackHistory::snapshotsGoingBack() const {
    // The guard matters at -1, because mid(0, -1) would return the whole list. At index 2 the
    // result is entries 0 and 1, oldest first.
    return m_currentIndex < 1 ? QList<HistorySnapshot>() : m_snapshots.mid(0, m_currentIndex);
}

QList<HistorySnapshot> DataSourceStackHistory::snapshotsGoingForward() const {
    return m_currentIndex < 0 ? QList<HistorySnapshot>() : m_snapshots.mid(m_currentIndex + 1);
}

void DataSourceStackHistory::goBack() {
    if (!canGoBack())
        return;
    --m_currentIndex;
    restore(m_snapshots.at(m_currentIndex));
}

void DataSourceStackHistory::goForward() {
    if (!canGoForward())
        return;
    ++m_currentIndex;
    restore(m_snapshots.at(m_currentIndex));
}

void DataSourceStackHistory::goToLast() {
    if (m_snapshots.isEmpty())
        return;
    m_currentIndex = m_snapshots.size() - 1;
    restore(m_snapshots.last());
}

void DataSourceStackHistory::goToSnapshot(const HistorySnapshot &snapshot) {
    // Equality leaves the time stamp out, so a snapshot taken from an earlier copy of the list is
    // still found. Of equal entries the oldest wins.
    const qsizetype index = m_snapshots.indexOf(snapshot);
    m_currentIndex = index < 0 ? 0 : index;
    restore(snapshot);
}

void DataSourceStackHistory::captureSnapshotSoon(const Context &with) {
    if (with.signalCanBeIgnored(this))
        return;
    // The context is kept as the kind it is, with its source held weakly.
    std::function<void()> capture;
    // The pending timer must not keep the history alive, so both closures hold it weakly and lock
    // it only on the main queue, where captures have to run.
    const std::weak_ptr<DataSourceStackHistory> weakSelf = weak_from_this();
    const auto run = [weakSelf](auto context) {
        return [weakSelf, context] {
            platform::DispatchQueue::main()->async([weakSelf, context] {
                if (const auto self = weakSelf.lock())
                    self->captureSnapshot(context);
            });
        };
    };
    // Each branch copies the concrete type into the closure. The caller's reference may be gone
    // when the timer fires, and a copy as plain Context would lose what the derived kind adds.
    if (const auto *save = dynamic_cast<const SaveContext *>(&with))
        capture = run(*save);
    else if (const auto *change = dynamic_cast<const ChangeContext *>(&with))
        capture = run(*change);
    else
        capture = run(ChangeContext(with.source(), with.flags()));
    orvex::scheduleDelayingTimer(historyTimerQueue(), m_captureTimerName, historyCaptureDelay, std::nullopt, std::nullopt,
                                 std::move(capture));
}

void DataSourceStackHistory::captureSnapshot(const Context &with) {
    if (with.signalCanBeIgnored(this))
        return;
    // This capture already covers whatever a pending delayed one would have recorded.
    orvex::cancelTimer(historyTimerQueue(), m_captureTimerName, false);
    if (m_isRestoring)
        return;
    const std::shared_ptr<DataSourceStack> stack = m_dataSourceStack.lock();
    if (!stack)
        return;
    HistorySnapshot snapshot(stack->selectedSidebarItems(), stack->searchFilter(), stack->contentFilter(),
                             stack->sectionListViewState());
    // A similar entry is overwritten in place, which leaves the index and the forward entries
    // alone. Captures at offsets 0, 150 and 300 under the same top section thus stay one entry,
    // since each is compared with the one that replaced its predecessor.
    if (m_currentIndex >= 0 && m_snapshots.at(m_currentIndex).isSimilar(snapshot)) {
        m_snapshots[m_currentIndex] = snapshot;
    } else {
        // A new entry drops everything after the current one: with five entries and index 2,
        // entries 3 and 4 go. At index -1 nothing remains.
        QList<HistorySnapshot> remaining = m_snapshots.mid(0, m_currentIndex + 1);
        // Of a run of entries with the same sidebar selection only the newest
        // stays; an entry without selected items next to the new one goes too.
        QList<HistorySnapshot> rebuilt{snapshot};
        // Starts empty rather than with the new selection, so the entry just before the new one
        // stays even when both select the same items. With A1, A2, B1 and a new B2, the walk from
        // the end keeps B1 and A2, skips A1, and gives A2, B1, B2.
        QStringList lastKept;
        for (qsizetype index = remaining.size() - 1; index >= 0; --index) {
            const HistorySnapshot &entry = remaining.at(index);
            if (entry.selectedSidebarItemIdentifiers() == lastKept)
                continue;
            rebuilt.prepend(entry);
            lastKept = entry.selectedSidebarItemIdentifiers();
        }
        m_snapshots = rebuilt;
        m_currentIndex = m_snapshots.size() - 1;
    }
    change.fire(std::cref(with));
}

void DataSourceStackHistory::restore(const HistorySnapshot &snapshot) {
    // goBack, goForward and goToLast pass a reference into m_snapshots. While the flag is set
    // captureSnapshot returns before it rebuilds that list, so the reference stays valid.
    if (m_isRestoring)
        return;
    m_isRestoring = true;
    // Clears the flag on every way out, exceptions included. It runs after the signal below has
    // fired, so listeners still see isRestoring() as true and a capture they make directly is
    // dropped.
    struct Reset {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{m_isRestoring};
    // Names this history as the source of the changes, which the capture methods can then
    // recognise through signalCanBeIgnored.
    const ChangeContext context(weak_from_this().lock(), ContextFlags());
    const std::optional<SectionListViewState> viewState = snapshot.sectionListViewState();
    if (const std::shared_ptr<DataSourceStack> stack = m_dataSourceStack.lock()) {
        stack->applyFilters(snapshot.searchFilter(), snapshot.contentFilter(), context);
        (void)stack->select(snapshot.selectedSidebarItemIdentifiers(), false, context);
        // An entry without a view state still resets the list: no scroll location, no selected
        // sections and no text selection are passed on.
        stack->scrollSectionList(viewState ? viewState->scrollLocation() : std::nullopt, context);
        stack->select(viewState ? viewState->selectedSectionIdentifiers() : QStringList(),
                      orvex::Update<SectionTextSelectionState>::forUpdateToOptional(
                          viewState ? viewState->sectionTextSelectionState() : std::nullopt),
                      context);
    }
    change.fire(std::cref(static_cast<const Context &>(context)));
}

} // namespace ondrix
