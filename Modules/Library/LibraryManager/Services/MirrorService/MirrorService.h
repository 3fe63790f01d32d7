#pragma once
#include "OndrixLibraryExport.h"
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include "LibraryManager/Services/MirrorService/MirrorServiceCache.h"
#include "LibraryManager/UIService.h"
#include "Platform/Dispatch/DispatchQueue.h"

namespace ondrix {

class Document;
class FDFileSystemEvent;
class FDFileSystemEventCenter;
class LibraryMirror;
class MirrorFormat;
class Section;

/// Keeps folders of the user's choice (the mirrors) in step with the
/// library (kind `mirrorService`): every project is written into every
/// mirror folder in the mirror's format, written again whenever its store
/// changes, and files edited or added in a mirror folder by other
/// applications are read back into the library. It runs only when a
/// library's service list names it.
///
/// The configured mirrors are kept in "mirrors.plist" (persistent info);
/// which file each project went to, and the SHA-1 of its content then, in
/// the manifest "Mirrors.db" (folder "Mirror Service") and an in-memory
/// image of it.
///
/// Threads: lifecycle steps, `add`, `remove` and the mirror list run on the
/// caller's thread; exports, deletions, scans and re-imports on the serial
/// update queue; every use of the in-memory image inside a synchronous block
/// on the cache queue; manifest writes on the manifest queue. File events
/// arrive on the file observer's delivery thread. The mirror list is shared
/// by all of them, so it is read and written under a lock, and the update
/// and deletion processing work on a copy taken when the call arrives.
class ONDRIX_LIBRARY_EXPORT MirrorService : public UIService, public std::enable_shared_from_this<MirrorService> {
public:
    static constexpr LibraryServiceType serviceType = LibraryServiceType::mirrorService;
    using CachedItem = MirrorCachedItem;
    using ChangeType = MirrorChangeType;
    using Change = MirrorChange;
    /// A file written by an export and the SHA-1 of its content.
    using ExportedItem = std::pair<QUrl, QString>;
    using MirrorList = QList<std::shared_ptr<LibraryMirror>>;

    /// Watches folders through the process's file-event centre.
    explicit MirrorService(LibraryManager &libraryManager);
    /// Watches folders through `eventCenter`, which must outlive the service.
    MirrorService(LibraryManager &libraryManager, FDFileSystemEventCenter &eventCenter);
    ~MirrorService() override;

    [[nodiscard]] LibraryServiceType libraryServiceType() const override { return serviceType; }
    [[nodiscard]] QSet<StoreType> storeTypesToProcess() const override { return {StoreType::document}; }
    [[nodiscard]] LibraryManager &libraryManager() const override { return m_libraryManager; }
    [[nodiscard]] LibraryComponentState state() const override { return m_state.load(); }
    /// Exactly when a mirror is configured.
    [[nodiscard]] bool isEnabled() const override;
    /// Five seconds until set otherwise.
    [[nodiscard]] std::optional<platform::TimeInterval> minimumUpdateInterval() const override;
    void setMinimumUpdateInterval(std::optional<platform::TimeInterval> interval);

    /// The configured mirrors in the order they were added. Walk the copy
    /// as const: a non-const walk detaches it, and detaching reads a list
    /// that another thread's add or remove may be replacing at that moment.
    [[nodiscard]] MirrorList mirrors() const;
    /// Changes only the list in memory: nothing is written, prepared,
    /// watched or exported.
    void setMirrors(const MirrorList &mirrors);

    /// Reads the configuration, opens the manifest and fills the in-memory
    /// image from it; the manifest's error is thrown (the state then stays
    /// `settingUp`).
    void setup() override;
    void awake() override;
    /// Prepares every mirror (folder, first export of the projects it has
    /// not received, a scan and watching of its folder); the first folder
    /// that cannot be made is thrown and the state stays `starting`.
    void start(bool inSuspendedState) override;
    /// Changes only the state: watching, queued work and updates go on.
    void suspend() override;
    void unsuspend() override;
    /// While started or suspended: waits for the cache, update and manifest
    /// queues in turn.
    void waitUntilFinished() override;
    /// Stops watching every folder, waits for the manifest queue and gives
    /// the manifest up.
    void tearDown() override;

    /// Exports the store's project again into every mirror. The handler gets
    /// no error unless the manifest bookkeeping fails.
    void processUpdate(const std::shared_ptr<Store> &of, const StoreUpdateInfo &info,
                       CompletionHandler completionHandler) override;
    /// Turns the project's record in every mirror into a tombstone: its file
    /// stays in the folder and is not read back while it is unchanged.
    void processDeletion(const QString &ofStoreWithIdentifier, CompletionHandler completionHandler) override;

    /// Adds and starts a mirror. A mirror with the identifier of a listed
    /// one, or with the format and folder of one, or without a folder, is
    /// skipped with a warning. The folder that cannot be made is thrown; the
    /// mirror then stays configured.
    void add(const std::shared_ptr<LibraryMirror> &mirror);
    /// Removes the listed mirror equal to `mirror` (same identifier and
    /// properties), stops watching its folder and forgets its records; with
    /// `deleteFromDisk`, first deletes the files recorded for it (nothing
    /// else of the folder). Its manifest rows stay.
    void remove(const std::shared_ptr<LibraryMirror> &mirror, bool deleteFromDisk);

    /// "mirrors.plist" in the library's persistent-info folder.
    [[nodiscard]] QUrl configurationURL() const;
    /// "Mirrors.db" in the library's "Mirror Service" folder.
    [[nodiscard]] QUrl manifestURL() const;

    /// The records of one mirror (read on the cache queue).
    [[nodiscard]] MirrorServiceCache::Items cachedItems(const LibraryMirror &forMirror) const;

    [[nodiscard]] const platform::DispatchQueuePtr &updateQueue() const { return m_updateQueue; }
    [[nodiscard]] const platform::DispatchQueuePtr &cacheQueue() const { return m_cacheQueue; }
    [[nodiscard]] const platform::DispatchQueuePtr &manifestQueue() const { return m_manifestQueue; }

    /// A file event of a watched folder: schedules one scan of the mirror
    /// whose folder it names, one second after the last event of a burst and
    /// at most 30 seconds after its first. Events while the service is not
    /// started are dropped.
    void mirrorDidChange(const FDFileSystemEvent &event);
    /// Compares every file of the mirror folder with its record and reads
    /// new and changed ones back, each in its own task on the update queue.
    /// Must run on the update queue.
    void collectChanges(const std::shared_ptr<LibraryMirror> &mirror);

    /// Writes the projects into the mirror folder, one file each; the files
    /// written with their checksums, or an empty list on any failure. Must
    /// run on the update queue.
    [[nodiscard]] QList<ExportedItem> exportDocuments(const QList<Document> &documents,
                                                      const std::shared_ptr<LibraryMirror> &mirror);

private:
    struct ReimportState;

    [[nodiscard]] std::shared_ptr<MirrorFormat> format(const LibraryMirror &mirror) const;
    [[nodiscard]] std::shared_ptr<MirrorFormat> exporter(const LibraryMirror &mirror) const;
    [[nodiscard]] std::shared_ptr<MirrorFormat> importer(const LibraryMirror &mirror) const;
    [[nodiscard]] std::shared_ptr<Manifest<MirrorServiceManifestEntry>> manifest() const;

    void readConfiguration();
    void writeConfiguration();
    void startMirroring(const std::shared_ptr<LibraryMirror> &mirror);
    void monitorChanges(const std::shared_ptr<LibraryMirror> &mirror);
    void stopMonitoringChanges(const std::shared_ptr<LibraryMirror> &mirror);
    void cleanup(const std::shared_ptr<LibraryMirror> &mirror);

    /// Exports one project into each mirror and records the files.
    void update(const Document &document, const MirrorList &mirrors, const CompletionHandler &completionHandler);
    /// Applies the changes to the manifest later, on the manifest queue.
    void scheduleManifestUpdate(QList<Change> changes, CompletionHandler completionHandler);

    void reimportFile(const QUrl &url, const std::shared_ptr<LibraryMirror> &mirror,
                      const std::shared_ptr<const ReimportState> &scan);
    /// Reads the project's file back first when it changed since the
    /// mirror last wrote or read it (its checksum differs from the record):
    /// an edit made by another program is never replaced unread. Whether
    /// the file may be written over: false while it holds an edit that
    /// could not be read in. On the update queue.
    bool readBackIfEditedOutside(const QString &documentIdentifier, const std::shared_ptr<LibraryMirror> &mirror,
                                 const CachedItem &previous);
    /// The record of the file that bears the project's name in the mirror,
    /// when one is there and no other project's, with no checksum, so that
    /// it is read back before it is written; stored in the image. On the
    /// update queue.
    [[nodiscard]] std::optional<CachedItem> fileOfItsName(const Document &document, const LibraryMirror &mirror);
    /// Keeps the checksums of the notes' texts as the mirror wrote or read
    /// them for the project. On the update queue.
    void rememberMirroredNotes(const QString &mirrorIdentifier, const QString &documentIdentifier,
                               const QList<Section> &notes);

    LibraryManager &m_libraryManager;
    FDFileSystemEventCenter &m_eventCenter;
    std::atomic<LibraryComponentState> m_state{LibraryComponentState::uninitialized};
    mutable std::mutex m_mutex;   // the mirror list, the manifest pointer and the interval
    MirrorList m_mirrors;
    std::shared_ptr<Manifest<MirrorServiceManifestEntry>> m_manifest;
    std::optional<platform::TimeInterval> m_minimumUpdateInterval = 5.0;
    MirrorServiceCache m_cache;   // only inside blocks on the cache queue
    platform::DispatchQueuePtr m_cacheQueue;
    platform::DispatchQueuePtr m_updateQueue;
    platform::DispatchQueuePtr m_manifestQueue;
    // On the update queue only. Files that could not be read, by the
    // checksum of the content the format refused or the reason they could
    // not be opened, so that each version is reported once.
    QHash<QUrl, QString> m_unreadableFiles;
    // On the update queue only. Mirror and project → the checksums of the
    // texts of the notes as the mirror last wrote or read them: a note the
    // file still holds so was not changed there.
    QHash<QString, QSet<QString>> m_mirroredNoteTexts;
    // Written at set-up, then on the update queue only: the mirrors whose
    // records were lost, until their first scan. A project without a record
    // there takes up the file of its name (see `fileOfItsName`).
    QSet<QString> m_mirrorsTakingUpFiles;
};

} // namespace ondrix
