#pragma once
#include "OndrixCloudContainerExport.h"
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include "Platform/CloudKit/CKError.h"
#include "Platform/CloudKit/CKRecord.h"
#include "Platform/CloudKit/CloudDatabaseBackend.h"
#include "Platform/CloudKit/LocalCloudContainerCatalog.h"
#include "Platform/CloudKit/LocalCloudContainerState.h"
#include "Platform/CloudKit/CloudReadFailureReport.h"

namespace platform {

/// A cloud database kept in a folder that several installations share: one
/// machine's folder, a network share, or folders a file-sync tool keeps in
/// step. No database file lives there (databases are unsafe on shares and
/// under sync tools); everything is plain files, each with one writer:
///
///     <folder>/epoch                                      the token epoch
///     <folder>/devices/<device>/<zone>/<position>.zone    a zone saved or deleted
///     <folder>/devices/<device>/<zone>/<position>.record  a record version or tombstone
///     <folder>/devices/<device>/<zone>/<position>.batch   the versions one call wrote to the zone
///     <folder>/devices/<device>/<zone>/<position>.check   size and SHA-256 of that file and its assets
///     <folder>/devices/<device>/<zone>/assets/<name>      an asset file
///     <folder>/devices/<device>/unreadable                the others' files this one could not read
///
/// An installation writes only under its own device folder, each file under
/// a temporary name and then renamed in: assets, then the check file, then
/// the file itself. Positions count up per device, so a change token
/// (opaque: the epoch, the position reached of every device and the
/// positions still awaited) says exactly what a reader has seen. Files with
/// other names (a sync tool's temporary or conflict copies) are ignored.
///
/// Nothing here compares one machine's clock with another's: a record's
/// current version is the one whose writer had seen the others (each
/// version records the positions its writer had seen of the zone), and a
/// zone's deletion covers exactly the files its writer had seen; files
/// written without knowledge of it outlive it. Only versions that were
/// written without knowledge of each other, or by versions that did not
/// record what they had seen, are ordered by the writers' clocks.
///
/// A file that has not fully arrived (shorter than its check says, or an
/// asset still missing, or a position not there at all) is awaited: it is
/// delivered once whole, and what comes after it goes on meanwhile. A file
/// that arrived whole but cannot be read (its bytes differ from what was
/// written, or were written unreadable) is passed over for good and named
/// once in the changes; the reader also notes it in its `unreadable` file,
/// from which the writer learns, at its next look at the database, which
/// zones to write again (`zonesToWriteAgain`).
///
/// A lock file serialises the processes writing to the folder; a holder that
/// was killed leaves a stale lock that the next writer takes over. With a
/// state file (kept in the installation's library, not in the shared
/// folder) the container remembers the last position it wrote: a later one
/// under its own identity means a second installation writes under the
/// same identity (a copied library), and writing stops with
/// `identityInUse` rather than mixing the two.
class ONDRIX_CLOUD_CONTAINER_EXPORT LocalCloudContainer : public CloudDatabaseBackend {
public:
    /// `deviceIdentifier` names this installation's own folder; it must be a
    /// safe file-name component. `clockMilliseconds` gives the writer's time
    /// (milliseconds since 1970), the current time when empty. `stateFile`
    /// is where this installation keeps what it remembers of its own writes
    /// (see above); without one it remembers them only while it lives and
    /// does not look for a second writer. The folder itself must exist when
    /// the container is written to.
    LocalCloudContainer(QString folder, QString deviceIdentifier, std::function<qint64()> clockMilliseconds = {},
                        QString stateFile = {});
    ~LocalCloudContainer() override;
    LocalCloudContainer(const LocalCloudContainer &) = delete;
    LocalCloudContainer &operator=(const LocalCloudContainer &) = delete;

    [[nodiscard]] const QString &folder() const { return m_folder; }
    [[nodiscard]] const QString &deviceIdentifier() const { return m_device; }

    // Each member throws CKError.

    /// The zones that exist, in name order.
    [[nodiscard]] QList<CKRecordZoneID> zones() override;
    [[nodiscard]] QList<CKRecordZoneID> fetchZones(const QList<CKRecordZoneID> &zoneIDs) override;
    void saveZones(const QList<CKRecordZoneID> &zones) override;
    void deleteZones(const QList<CKRecordZoneID> &zones) override;
    /// Saves and deletes records, all or nothing: a zone that does not exist
    /// fails its items with zoneNotFound (userDeletedZone when it was
    /// deleted) inside a partial failure, and nothing is written.
    void modifyRecords(const QList<CKRecord> &recordsToSave, const QList<CKRecordID> &recordIDsToDelete) override;
    /// Both in one write: one lock, one count of positions; the files are
    /// those of the two calls one after the other.
    void saveZonesAndModifyRecords(const QList<CKRecordZoneID> &zonesToSave, const QList<CKRecord> &recordsToSave,
                                   const QList<CKRecordID> &recordIDsToDelete) override;
    /// The current version of each record; a missing or deleted one is left
    /// out of the answer.
    [[nodiscard]] QHash<CKRecordID, CKRecord> fetchRecords(const QList<CKRecordID> &recordIDs) override;
    /// A zone deleted since the token is among the deleted zones, and among
    /// the changed ones too when it has been made again since.
    [[nodiscard]] DatabaseChanges databaseChanges(const QByteArray &sinceToken) override;
    /// Throws changeTokenExpired for a token of another epoch or one from
    /// before the zone was deleted, and zoneNotFound / userDeletedZone for a
    /// zone that is not there.
    [[nodiscard]] ZoneChanges zoneChanges(const CKRecordZoneID &zone, const QByteArray &sinceToken) override;

    // Test API: make the next calls fail as the real service can.
    /// The next `times` calls throw an error of `code` (2 with one item error).
    void injectFailure(CKError::Code code, int times = 1);
    /// Starts a new epoch: every earlier token is expired.
    void expireTokens();

private:
    using Catalog = LocalCloudContainerCatalog;
    struct ZoneView;
    class WriteLock;

    void throwInjectedFailure();
    /// Throws networkUnavailable, naming the folder, when it is not there.
    void requireFolder() const;
    [[nodiscard]] QString epoch() const;
    void writeFile(const QString &path, const QByteArray &bytes) const;
    [[nodiscard]] QString deviceFolder() const;
    /// A zone's events and whether it exists, from its files.
    [[nodiscard]] ZoneView zoneView(const QList<const Catalog::Entry *> &zoneEntries);
    /// The current version of each record of a zone among `recordIDs`, with
    /// the file it was read from.
    [[nodiscard]] QHash<CKRecordID, std::pair<Catalog::Version, const Catalog::Entry *>>
    currentVersions(const QList<const Catalog::Entry *> &zoneEntries, const ZoneView &view, const QSet<CKRecordID> &recordIDs);
    /// The first of `count` positions this installation writes next, counted
    /// under the lock and remembered before anything is written; throws
    /// identityInUse when another installation wrote under this identity.
    /// With `stateToWrite`, the remembered state is handed back there to be
    /// written with the files (ahead of them) instead of written at once.
    [[nodiscard]] qint64 reservePositions(qint64 count, qint64 highestListed, QByteArray *stateToWrite = nullptr);
    void releasePositions(qint64 first) noexcept;
    void notePositionWritten(qint64 position) const;
    /// Makes the zones, then writes the records' versions and tombstones;
    /// called under both locks.
    void writeZonesAndRecords(const QStringList &zonesToMake, const QList<CKRecord> &recordsToSave,
                              const QList<CKRecordID> &recordIDsToDelete);
    /// The files of one position of a write, in the order they appear, and
    /// what is noted of it once they all have.
    struct PositionFiles {
        qint64 position = 0;
        QList<std::pair<QString, QByteArray>> files;
        std::function<void()> written;
    };
    /// The files of each zone's versions under one position each, from
    /// `position`, which is left at the first position after them.
    [[nodiscard]] QList<PositionFiles> versionFiles(const QStringList &zoneOrder, QHash<QString, QList<CloudRecordFile>> &byZone,
                                                    qint64 &position);
    /// Writes the positions' files in order, their data flushed to disk
    /// together; notes each position whose files have all appeared and
    /// leaves `next` after the last of them. Throws as `writeFile` does.
    void writePositions(const QList<PositionFiles> &positions, qint64 &next);
    [[nodiscard]] QList<std::pair<QString, QByteArray>> zoneEventFiles(const QString &zoneName, const CloudZoneEventFile &event,
                                                                       qint64 position) const;
    [[nodiscard]] LocalCloudContainerState loadState() const;
    void storeState(const LocalCloudContainerState &state);
    void writeZoneEvent(const QString &zoneName, const CloudZoneEventFile &event, qint64 position);
    /// Notes in this installation's `unreadable` file what it could not read.
    void noteUnreadable(const QList<CloudReadFailureReport::Entry> &entries);
    void noteUnreadableUnderLock(const QList<CloudReadFailureReport::Entry> &entries);
    /// The zones to write again for the readers' reports not answered yet.
    [[nodiscard]] QList<CKRecordZoneID> answerReports(const Catalog::Listing &listing);

    QString m_folder;
    QString m_device;
    QString m_stateFile;
    std::function<qint64()> m_clock;
    mutable std::mutex m_mutex;   // everything below
    Catalog m_catalog;
    QList<std::pair<CKError::Code, int>> m_injected;
    LocalCloudContainerState m_memoryState;   // what is remembered without a state file
    QSet<QString> m_zonesAwaitingFiles;       // zones whose last look left a file awaited
    QSet<QString> m_zonesLookedAt;            // since the last look at the database
    /// Positions this instance wrote that only made a zone or saved records
    /// (no deletion), with their zone: its own later looks at the database
    /// need not have it read back what it holds already.
    QHash<qint64, QString> m_writtenHere;
    /// The listing of the last look at the database, until this instance
    /// writes: the looks at the zones it named use it.
    std::shared_ptr<const Catalog::Listing> m_lookListing;
    std::chrono::steady_clock::time_point m_lookListedAt;
};

} // namespace platform
