#pragma once
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include "Platform/CloudKit/CKError.h"
#include "Platform/CloudKit/CKRecord.h"
#include "Platform/CloudKit/CloudDatabaseBackend.h"

namespace platform {

/// A cloud database kept in a folder that several installations share: one
/// machine's folder, a network share, or folders a file-sync tool keeps in
/// step. No database file lives there (databases are unsafe on shares and
/// under sync tools); everything is plain files, each with one writer:
///
///     <folder>/epoch                                the token epoch
///     <folder>/devices/<device>/<zone>/<position>.zone    a zone saved or deleted
///     <folder>/devices/<device>/<zone>/<position>.record  a record version or tombstone
///     <folder>/devices/<device>/<zone>/<position>.batch   the versions one call wrote to the zone
///     <folder>/devices/<device>/<zone>/assets/<name>      an asset file
///
/// An installation writes only under its own device folder, each file under
/// a temporary name and then renamed in, an asset before the record naming
/// it. Positions count up per device, so a change token (opaque: the epoch
/// and the position seen of every device) says exactly what a reader has
/// seen. A record's current version is the newest by (time, device), then
/// by position and place in its batch (the later write of one call). Files
/// with other names (a sync tool's temporary or conflict copies) are ignored.
/// A record whose asset has not arrived yet, or whose file cannot be read,
/// holds its device's position back, so it is delivered once it is whole
/// and nothing after it is skipped. A lock file serialises the processes
/// writing to the folder; a holder that was killed leaves a stale lock that
/// the next writer takes over.
class LocalCloudContainer : public CloudDatabaseBackend {
public:
    /// `deviceIdentifier` names this installation's own folder; it must be a
    /// safe file-name component. `clockMilliseconds` gives the writer's time
    /// (milliseconds since 1970), the current time when empty.
    LocalCloudContainer(QString folder, QString deviceIdentifier,
                        std::function<qint64()> clockMilliseconds = {});
    ~LocalCloudContainer() override;
    LocalCloudContainer(const LocalCloudContainer &) = delete;
    LocalCloudContainer &operator=(const LocalCloudContainer &) = delete;

    [[nodiscard]] const QString &folder() const { return m_folder; }
    [[nodiscard]] const QString &deviceIdentifier() const { return m_device; }

    // Each member throws CKError.

    /// The zones that exist, in name order.
    [[nodiscard]] QList<CKRecordZoneID> zones() override;
    void saveZones(const QList<CKRecordZoneID> &zones) override;
    void deleteZones(const QList<CKRecordZoneID> &zones) override;
    /// Saves and deletes records, all or nothing: a zone that does not exist
    /// fails its items with zoneNotFound (userDeletedZone when it was
    /// deleted) inside a partial failure, and nothing is written.
    void modifyRecords(const QList<CKRecord> &recordsToSave, const QList<CKRecordID> &recordIDsToDelete) override;
    /// The current version of each record; a missing or deleted one is left
    /// out of the answer.
    [[nodiscard]] QHash<CKRecordID, CKRecord> fetchRecords(const QList<CKRecordID> &recordIDs) override;
    [[nodiscard]] DatabaseChanges databaseChanges(const QByteArray &sinceToken) override;
    /// Throws changeTokenExpired for a token of another epoch and
    /// zoneNotFound / userDeletedZone for a zone that is not there.
    [[nodiscard]] ZoneChanges zoneChanges(const CKRecordZoneID &zone, const QByteArray &sinceToken) override;

    // Test API: make the next calls fail as the real service can.
    /// The next `times` calls throw an error of `code` (2 with one item error).
    void injectFailure(CKError::Code code, int times = 1);
    /// Starts a new epoch: every earlier token is expired.
    void expireTokens();

private:
    struct Version;
    struct Scan;
    void throwInjectedFailure();
    [[nodiscard]] QString epoch();
    /// Which record files a scan reads: every one, none (zone files only),
    /// or those after the positions given (the others are counted unread).
    enum class RecordReading { all, none, afterPositions };
    [[nodiscard]] Scan scan(const std::optional<QString> &zoneName, RecordReading reading = RecordReading::all,
                            const QHash<QString, qint64> &readAfter = {});
    [[nodiscard]] qint64 nextPosition(const QString &deviceFolder) const;
    /// Per device, the first position after `since` that has no file yet.
    [[nodiscard]] QHash<QString, qint64> firstMissingPositions(const QHash<QString, qint64> &since) const;
    void writeZoneEvent(const QString &zoneName, bool deleted);
    void writeFileAtomically(const QString &path, const QByteArray &bytes) const;
    [[nodiscard]] std::optional<bool> zoneIsDeleted(const Scan &scan, const QString &zoneName) const;

    QString m_folder;
    QString m_device;
    std::function<qint64()> m_clock;
    std::mutex m_mutex;
    QList<std::pair<CKError::Code, int>> m_injected;
};

} // namespace platform
