/*
 * Manages the list of mirror folders and the life of the service around it. Set-up loads the list,
 * the manifest and the in-memory image; start then prepares the listed mirrors one by one: the
 * folder is made at once, and the exports of projects without a record, the first scan and the
 * watching follow in that order on the serial update queue. Adding or removing a mirror replaces
 * the list, saves it and starts or stops that one mirror. The list and the manifest pointer are
 * shared under one mutex, the image is reached through the cache queue, and manifest writes have a
 * queue of their own, which is emptied before the manifest is closed.
 */
#include "LibraryManager/Services/MirrorService/MirrorService.h"

#include <QDir>
#include <atomic>
#include "Core/CaughtError.h"
#include "Core/FileOperations.h"
#include "LibraryManager/FileSystemObserver/FDFileSystemEventCenter.h"
#include "LibraryManager/LibraryComponentRegistry.h"
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/Manifest/DerivedManifestFile.h"
#include "LibraryManager/Manifest/Manifest.h"
#include "LibraryManager/Manifest/ManifestError.h"
#include "LibraryManager/Services/MirrorService/LibraryMirror.h"
#include "LibraryManager/Services/MirrorService/MirrorConfiguration.h"
#include "LibraryManager/Services/MirrorService/MirrorFiles.h"
#include "LibraryManager/Services/MirrorService/MirrorFormat.h"
#include "LibraryManager/Services/UIDatabase/UIDatabase.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseDocumentQueries.h"
#include "Models/Document.h"
#include "OrvexFoundation/Core/FatalError.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "OrvexFoundation/Text/Localization.h"

namespace ondrix {

namespace {

using MirrorState = LibraryComponentState;

// Initialising this constant registers the factory, so the registry can build the service without
// naming the class. The factory uses make_shared because the service calls shared_from_this and
// weak_from_this on itself, which need a shared owner.
const bool mirrorServiceRegisteredAsStandard = [] {
    LibraryComponentRegistry::registerStandardService(LibraryServiceType::mirrorService, [](LibraryManager &manager) {
        return std::make_shared<MirrorService>(manager);
    });
    return true;
}();

const QString mirrorConfigurationFileName = QStringLiteral("mirrors.plist");
const QString mirrorManifestFileName = QStringLiteral("Mirrors.db");

QString mirrorDescription(const std::shared_ptr<LibraryMirror> &mirror) { return mirror->debugDescription(); }

/// Returns once everything queued on `queue` before the call has run. Work
/// on the service's queues writes through the UI database's main-queue
/// context, so the main thread keeps serving the main queue while it waits.
void waitForMirrorQueue(const platform::DispatchQueuePtr &queue) {
    // A block on the queue cannot wait for a later block on the same serial queue: the marker
    // below would not run until the caller returned.
    if (queue->isCurrent())
        return;
    // The queue runs its blocks in order, so the flag turns true only after everything queued
    // before the marker has finished. Work queued after the marker is not waited for.
    auto done = std::make_shared<std::atomic<bool>>(false);
    queue->async([done] { done->store(true); });
    // A false result means the flag was not reached by serving the main queue here; the empty
    // synchronous block then waits for the same point by blocking.
    if (!platform::DispatchQueue::drainMainQueueUntil([&] { return done->load(); }))
        queue->sync([] {});
}

} // namespace

MirrorService::MirrorService(LibraryManager &libraryManager)
    : MirrorService(libraryManager, FDFileSystemEventCenter::defaultCenter()) {}

// Only creates the queues. No file is read before setup, and no folder is made or watched before
// start or add.
MirrorService::MirrorService(LibraryManager &libraryManager, FDFileSystemEventCenter &eventCenter)
    : m_libraryManager(libraryManager), m_eventCenter(eventCenter),
      m_cacheQueue(platform::DispatchQueue::create(orvex::prependedWithBundleIdentifier(QStringLiteral("mirror-service.cache.queue")))),
      m_updateQueue(platform::DispatchQueue::create(orvex::prependedWithBundleIdentifier(QStringLiteral("mirror-service.update.queue")))),
      m_manifestQueue(platform::DispatchQueue::create(orvex::prependedWithBundleIdentifier(QStringLiteral("mirror-service.manifest.queue")))) {
    (void)mirrorServiceRegisteredAsStandard;
}

MirrorService::~MirrorService() = default;

bool MirrorService::isEnabled() const {
    const std::lock_guard lock(m_mutex);
    return !m_mirrors.isEmpty();
}

std::optional<platform::TimeInterval> MirrorService::minimumUpdateInterval() const {
    const std::lock_guard lock(m_mutex);
    return m_minimumUpdateInterval;
}

void MirrorService::setMinimumUpdateInterval(std::optional<platform::TimeInterval> interval) {
    const std::lock_guard lock(m_mutex);
    m_minimumUpdateInterval = interval;
}

// The lock covers only the making of the copy, so callers can walk the list, log or touch the disk
// without holding up other threads. The mutex is not recursive: calling this with it held would
// deadlock.
MirrorService::MirrorList MirrorService::mirrors() const {
    const std::lock_guard lock(m_mutex);
    return m_mirrors;
}

void MirrorService::setMirrors(const MirrorList &mirrors) {
    const std::lock_guard lock(m_mutex);
    m_mirrors = mirrors;
}

// Null before setup has finished and after tearDown. The returned pointer keeps the manifest
// object alive even if tearDown takes it out of the service meanwhile.
std::shared_ptr<Manifest<MirrorServiceManifestEntry>> MirrorService::manifest() const {
    const std::lock_guard lock(m_mutex);
    return m_manifest;
}

QUrl MirrorService::configurationURL() const {
    return QUrl::fromLocalFile(QDir(m_libraryManager.directoryURL(LibraryDirectory::persistentInfo).toLocalFile())
                                   .filePath(mirrorConfigurationFileName));
}

QUrl MirrorService::manifestURL() const {
    return QUrl::fromLocalFile(QDir(m_libraryManager.directoryURL(LibraryDirectory::mirrorService).toLocalFile())
                                   .filePath(mirrorManifestFileName));
}

MirrorServiceCache::Items MirrorService::cachedItems(const LibraryMirror &forMirror) const {
    const QString identifier = forMirror.identifier();
    return m_cacheQueue->sync([&] { return m_cache.cachedItems(identifier); });
}

// MARK: Formats

std::shared_ptr<MirrorFormat> MirrorService::format(const LibraryMirror &mirror) const {
    // A mirror read from the file may lack a folder or a format: it is never
    // exported to, scanned or watched.
    const std::optional<IOComponentType> type = mirror.libraryComponentType();
    const std::optional<QUrl> url = mirror.url();
    if (!type || !url || !url->isLocalFile() || url->toLocalFile().isEmpty())
        return nullptr;
    return mirrorFormat(m_libraryManager, *type);
}

// Folds two questions into one pointer: null means either that the mirror lacks a local folder or
// a usable format, or that the format cannot write. The importer below does the same for reading.
std::shared_ptr<MirrorFormat> MirrorService::exporter(const LibraryMirror &mirror) const {
    std::shared_ptr<MirrorFormat> found = format(mirror);
    return found && found->canExport() ? found : nullptr;
}

std::shared_ptr<MirrorFormat> MirrorService::importer(const LibraryMirror &mirror) const {
    std::shared_ptr<MirrorFormat> found = format(mirror);
    return found && found->canImport() ? found : nullptr;
}

// MARK: Configuration

void MirrorService::readConfiguration() {
    // When nothing could be read, the list in memory stays as it was instead of being emptied.
    if (std::optional<MirrorList> read = readMirrorConfiguration(configurationURL())) {
        const std::lock_guard lock(m_mutex);
        m_mirrors = std::move(*read);
    }
}

void MirrorService::writeConfiguration() {
    // The folder is found by path arithmetic: "/info/mirrors.plist" with "/.." appended cleans to
    // "/info", which is created if needed before the file is written.
    QDir().mkpath(QDir::cleanPath(configurationURL().toLocalFile() + QStringLiteral("/..")));
    // Takes the mutex through mirrors(), so callers must have released it; add and remove close
    // their locked blocks first for this reason.
    writeMirrorConfiguration(configurationURL(), mirrors());
}

// MARK: Lifecycle

void MirrorService::setup() {
    m_state.store(transition(state(), MirrorState::settingUp));
    readConfiguration();
    // The records say which file is whose; without them (the file damaged
    // or gone) every configured mirror's projects take up the files of
    // their names again, reading each back before writing it, rather than
    // the folder's files coming back as projects of their own beside them.
    const QString rebuilding = QStringLiteral("each project takes up the file of its name in its mirrors, read back first");
    // The file is examined before the manifest is opened on it further down. A damaged file that
    // was set aside counts as lost records just as a missing or empty one does.
    const bool damaged = setDamagedManifestFileAside(manifestURL(), rebuilding);
    const MirrorList listed = mirrors();
    if (!listed.isEmpty() && (damaged || manifestFileIsMissingOrEmpty(manifestURL()))) {
        if (!damaged)
            ORVEX_LOG_WARNING(QStringLiteral("The mirror records ") + manifestURL().toLocalFile()
                              + QStringLiteral(" are missing: ") + rebuilding + QLatin1Char('.'));
        for (const std::shared_ptr<LibraryMirror> &mirror : listed)
            m_mirrorsTakingUpFiles.insert(mirror->identifier());
    }
    // Kept in a local until it is set up and the image is filled from it. If either step throws,
    // m_manifest is not replaced and the state does not reach setUp.
    auto opened = std::make_shared<Manifest<MirrorServiceManifestEntry>>(manifestURL(), m_libraryManager);
    opened->setup();
    const QList<MirrorServiceManifestEntry> entries = opened->entries(ManifestQuery());
    m_cacheQueue->sync([&] { m_cache.load(entries); });
    {
        const std::lock_guard lock(m_mutex);
        m_manifest = std::move(opened);
    }
    m_state.store(MirrorState::setUp);
}

void MirrorService::awake() {
    if (const auto opened = manifest())
        opened->awake();
    m_state.store(transition(state(), MirrorState::awake));
}

void MirrorService::start(bool inSuspendedState) {
    m_state.store(transition(state(), MirrorState::starting));
    // The manifest has to be running before the mirrors start, since their queued exports may want
    // to record files in it.
    if (const auto opened = manifest())
        opened->start(inSuspendedState);
    const MirrorList listed = mirrors();
    for (const std::shared_ptr<LibraryMirror> &mirror : listed)
        startMirroring(mirror);
    // Set once the mirrors have been prepared, not when their exports are done: those may still be
    // waiting on the update queue.
    m_state.store(inSuspendedState ? MirrorState::suspended : MirrorState::started);
}

void MirrorService::suspend() {
    // The state changes before the manifest is suspended, and unsuspend changes it last, so the
    // service does not report started while its manifest is suspended.
    m_state.store(transition(state(), MirrorState::suspended));
    if (const auto opened = manifest())
        opened->suspend();
}

void MirrorService::unsuspend() {
    if (const auto opened = manifest())
        opened->unsuspend();
    m_state.store(transition(state(), MirrorState::started));
}

void MirrorService::waitUntilFinished() {
    if (!isActive(state()))
        return;
    // The manifest queue comes after the update queue because work there can schedule manifest
    // writes. In the reverse order, a write queued by the last export would be missed. The
    // manifest's own work is waited for last.
    waitForMirrorQueue(m_cacheQueue);
    waitForMirrorQueue(m_updateQueue);
    waitForMirrorQueue(m_manifestQueue);
    if (const auto opened = manifest())
        opened->waitUntilFinished();
}

void MirrorService::tearDown() {
    m_state.store(transition(state(), MirrorState::tearingDown));
    // Watching ends first, so that file events stop arriving while the rest is closed.
    m_eventCenter.removeObserver(this);
    // Writes already queued fetch the manifest when they run. Were the pointer cleared before they
    // finished, they would fail with the error for a missing manifest and their records would be
    // lost.
    waitForMirrorQueue(m_manifestQueue);
    std::shared_ptr<Manifest<MirrorServiceManifestEntry>> closing;
    {
        // The pointer is taken out under the lock but torn down after it is released, so readers
        // of the mirror list do not wait for the manifest to close.
        const std::lock_guard lock(m_mutex);
        closing = std::move(m_manifest);
        m_manifest.reset();
    }
    if (closing)
        closing->tearDown();
    m_state.store(MirrorState::tornDown);
}

// MARK: Mirrors

void MirrorService::add(const std::shared_ptr<LibraryMirror> &mirror) {
    if (!mirror)
        return;
    {
        // A unique_lock, so that the two early exits can release it before they log.
        std::unique_lock lock(m_mutex);
        const QString identifier = mirror->identifier();
        const std::optional<IOComponentType> type = mirror->libraryComponentType();
        const std::optional<QUrl> url = mirror->url();
        for (const std::shared_ptr<LibraryMirror> &listed : std::as_const(m_mirrors)) {
            // One folder may be mirrored in two formats, and one format into two folders; only the
            // same pair is a duplicate. Missing values compare equal, so two mirrors that both
            // lack a format and name the same folder also count as duplicates.
            if (listed->identifier() == identifier || (listed->libraryComponentType() == type && listed->url() == url)) {
                lock.unlock();
                ORVEX_LOG_WARNING(QStringLiteral("LibraryMirror already configured for use with the MirrorService, skipping... ") +
                                  mirror->debugDescription());
                return;
            }
        }
        // Only a missing URL is refused here. A mirror without a format, or with a URL that is not
        // local, is still listed and saved; startMirroring then warns and leaves it idle.
        if (!url) {
            lock.unlock();
            ORVEX_LOG_WARNING(QStringLiteral("LibraryMirror has not configured a URL, skipping... ") + mirror->debugDescription());
            return;
        }
        // Changed as a copy and put back, never in place: see remove().
        MirrorList updated = m_mirrors;
        updated.append(mirror);
        m_mirrors = updated;
    }
    // Saved before the mirror is started, so a folder that cannot be made does not undo the
    // configuration.
    writeConfiguration();
    startMirroring(mirror);
}

void MirrorService::remove(const std::shared_ptr<LibraryMirror> &mirror, bool deleteFromDisk) {
    if (!mirror)
        return;
    std::shared_ptr<LibraryMirror> removed;
    {
        const std::lock_guard lock(m_mutex);
        for (qsizetype index = 0; index < m_mirrors.size(); ++index) {
            // Compares the mirrors themselves, not the pointers, so the caller may pass another
            // object with equal content. The steps below work on the listed object.
            if (*m_mirrors.at(index) == *mirror) {
                // mirrors() hands out copies that share their storage with
                // ours and are read on other threads after the lock is gone.
                // Qt decides whether to copy before a write by reading the
                // share count without an acquire, so a write in place could
                // land while such a reader has only just finished with the
                // same storage. A change to a copy of our own never can.
                MirrorList remaining = m_mirrors;
                removed = remaining.takeAt(index);
                m_mirrors = remaining;
                break;
            }
        }
    }
    if (!removed) {
        ORVEX_LOG_WARNING(QStringLiteral("LibraryMirror not configured for use with the MirrorService, skipping removal... ") +
                          mirror->debugDescription());
        return;
    }
    writeConfiguration();
    // Watching stops before any file is deleted, so the service's own deletions are not taken for
    // changes made by others.
    stopMonitoringChanges(removed);
    if (deleteFromDisk)
        cleanup(removed);
    // The records go last, because cleanup reads from them which files to delete and what their
    // checksums were.
    const QString identifier = removed->identifier();
    m_cacheQueue->sync([&] { m_cache.removeCachedItems(identifier); });
}

// Runs on the caller's thread up to the making of the folder and the listing of projects; writing
// and scanning are queued. A folder that cannot be made throws before anything has been queued.
void MirrorService::startMirroring(const std::shared_ptr<LibraryMirror> &mirror) {
    const std::optional<QUrl> url = mirror->url();
    if (!url || !url->isLocalFile() || url->toLocalFile().isEmpty() || !mirror->libraryComponentType()) {
        ORVEX_LOG_WARNING(QStringLiteral("LibraryMirror lacks a local folder or a format and is not mirrored: ") +
                          mirrorDescription(mirror));
        return;
    }
    createDirectory(url->toLocalFile());

    // Before this start's exports, on their queue: never while one writes.
    m_updateQueue->async([folder = mirrorFileURL(*url).toLocalFile()] { removeLeftoverPrivateFolders(folder); });

    const QString identifier = mirror->identifier();
    // A copy of the records as they stand now. A project that has one is skipped below, while a
    // project without one gets its first export.
    const MirrorServiceCache::Items recorded = m_cacheQueue->sync([&] { return m_cache.cachedItems(identifier); });
    const std::shared_ptr<UIDatabase> database = uiDatabase();
    if (!database)
        orvex::fatalError(QStringLiteral("The mirror service needs the library's UI database"));
    // Only the projects' own records here; each project's notes are read
    // when its export runs, so a large library is never held whole.
    const QList<Document> projects = documents(*database, std::nullopt, {}, 0, DocumentParts::document);
    // A large library queues many exports, and none of them should keep a discarded service alive.
    // Those that find it gone return without doing anything.
    const std::weak_ptr<MirrorService> weakSelf = weak_from_this();
    for (const Document &project : projects) {
        if (recorded.contains(project.identifier()))
            continue;
        // Carries the identifier and not the project, so the export reads the content as it is
        // when its turn comes. A project deleted in the meantime is not found and is skipped.
        m_updateQueue->async([weakSelf, identifier = project.identifier(), mirror] {
            const auto self = weakSelf.lock();
            if (!self)
                return;
            const std::shared_ptr<UIDatabase> database = self->uiDatabase();
            if (const std::optional<Document> whole = database ? document(*database, identifier, DocumentParts::all) : std::nullopt)
                self->update(*whole, {mirror}, {});
        });
    }
    if (importer(*mirror)) {
        // Keeps the service until the first scan and the watching are set up.
        const std::shared_ptr<MirrorService> self = shared_from_this();
        // Queued behind the exports above on the serial queue, so the scan meets their files
        // already written and recorded and does not take them for new ones. Watching begins only
        // after that scan.
        m_updateQueue->async([self, mirror] {
            self->collectChanges(mirror);
            // What the first scan found unrecorded is a file of its own.
            self->m_mirrorsTakingUpFiles.remove(mirror->identifier());
            self->monitorChanges(mirror);
        });
    }
}

void MirrorService::monitorChanges(const std::shared_ptr<LibraryMirror> &mirror) {
    const std::optional<QUrl> url = mirror->url();
    if (!url) {
        ORVEX_LOG_ERROR(QStringLiteral("Failed to setup file observation for mirror ") + mirrorDescription(mirror));
        return;
    }
    // The folder is named by the path of mirrorFileURL, and stopMonitoringChanges builds it the
    // same way. The two must stay alike, or the observer would not be found again by its folder.
    m_eventCenter.addObserver(shared_from_this(), &MirrorService::mirrorDidChange, mirrorFileURL(*url).toLocalFile());
}

void MirrorService::stopMonitoringChanges(const std::shared_ptr<LibraryMirror> &mirror) {
    const std::optional<QUrl> url = mirror->url();
    if (!url) {
        ORVEX_LOG_ERROR(QStringLiteral("Failed to stop file observation for mirror ") + mirrorDescription(mirror));
        return;
    }
    m_eventCenter.removeObserver(this, mirrorFileURL(*url).toLocalFile());
}

// Goes through the records and not the folder, so files the service did not record are left alone.
// With three recorded files of which the second was edited since, the first and third are deleted
// and the second is kept with a warning.
void MirrorService::cleanup(const std::shared_ptr<LibraryMirror> &mirror) {
    const QString identifier = mirror->identifier();
    const MirrorServiceCache::Items recorded = m_cacheQueue->sync([&] { return m_cache.cachedItems(identifier); });
    for (auto item = recorded.cbegin(); item != recorded.cend(); ++item) {
        // Caught for each file, so one that cannot be removed does not stop the deletion of the
        // rest.
        try {
            if (!removeMirrorFileIfUnchanged(item->url.toLocalFile(), item->checksum))
                ORVEX_LOG_WARNING(QStringLiteral("Keeping the mirrored file at ") + item->url.toString() +
                                  QStringLiteral(": it was edited since it was written"));
        } catch (const std::exception &error) {
            ORVEX_LOG_WARNING(QStringLiteral("Failed to remove exported file at url ") + item->url.toString() +
                              QStringLiteral(" due to error ") + QString::fromUtf8(error.what()) +
                              QStringLiteral(", skipping..."));
        }
    }
}

// MARK: Manifest

void MirrorService::scheduleManifestUpdate(QList<Change> changes, CompletionHandler completionHandler) {
    // Holds the service until the write has run and the handler has been called.
    const std::shared_ptr<MirrorService> self = shared_from_this();
    m_manifestQueue->async([self, changes = std::move(changes), completionHandler = std::move(completionHandler)] {
        platform::ErrorPointer failure;
        try {
            const auto opened = self->manifest();
            // After tearDown there is no manifest; this is turned into an error so that it takes
            // the same path to the log and the handler as a failed write.
            if (!opened)
                throw ManifestError::noManifestAvailable(QStringLiteral("No manifest in scheduled update"));
            applyMirrorChanges(*opened, changes);
        } catch (const std::exception &) {
            // Takes no argument and so must be called while the exception is still being handled.
            failure = caughtError();
        }
        if (failure) {
            QStringList described;
            for (const Change &change : changes)
                described.append(change.description());
            ORVEX_LOG_ERROR(QStringLiteral("MirrorService failed to update database cache for changes [") +
                            described.join(QStringLiteral(", ")) + QStringLiteral("] due to error: ") +
                            failure->description());
        }
        // Runs on the manifest queue after success and failure alike; a null error means the
        // changes were applied. Callers with no interest in the result may pass an empty handler.
        if (completionHandler)
            completionHandler(failure);
    });
}

} // namespace ondrix
