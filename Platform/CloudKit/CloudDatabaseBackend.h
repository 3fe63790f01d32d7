#pragma once
#include "OndrixCloudContainerExport.h"
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QStringList>
#include "Platform/CloudKit/CKRecord.h"

namespace platform {

/// One private cloud database as the cloud operations see it: zones,
/// records and change tokens. The folder container is the one that syncs
/// installations; one in memory serves unit tests. Tokens are opaque bytes
/// that only the database that made them reads; an empty token means "from
/// the beginning".
///
/// Each member throws CKError: partialFailure with per-item errors keyed by
/// record or zone name, notAuthenticated, unknownItem, changeTokenExpired,
/// zoneNotFound, userDeletedZone, or networkFailure for a transient failure.
class ONDRIX_CLOUD_CONTAINER_EXPORT CloudDatabaseBackend {
public:
    struct DatabaseChanges {
        QList<CKRecordZoneID> changedZones;
        QList<CKRecordZoneID> deletedZones;
        QByteArray token;
        /// Zones in which readers could not read what this installation
        /// wrote: the caller writes their contents again.
        QList<CKRecordZoneID> zonesToWriteAgain;
    };
    /// A file a reader passed over for good: it arrived whole but cannot be
    /// read. It is named once, by the call that first meets it.
    struct UnreadableFile {
        QString device;   // the installation that wrote it
        QString zone;
        QString file;     // its path inside the database
        QString reason;

        friend bool operator==(const UnreadableFile &, const UnreadableFile &) = default;
    };
    struct ZoneChanges {
        QList<CKRecord> changedRecords;       // current versions
        QList<CKRecordID> deletedRecordIDs;   // tombstones
        QByteArray token;
        /// Records that have not fully arrived yet (an asset or a file still
        /// on its way), named when first met; they are delivered once whole,
        /// and what comes after them is not held back meanwhile.
        QStringList heldBack;
        /// Damaged files passed over for good.
        QList<UnreadableFile> unreadable;
        /// Where each delivered record was read from ("device/zone/file"),
        /// for messages about it; empty where the database has no files.
        QHash<CKRecordID, QString> origins;
    };

    virtual ~CloudDatabaseBackend();

    /// The zones that exist, in name order.
    [[nodiscard]] virtual QList<CKRecordZoneID> zones() = 0;
    /// Those of the given zones that exist, in the given order. Looks at
    /// only those zones where the database can.
    [[nodiscard]] virtual QList<CKRecordZoneID> fetchZones(const QList<CKRecordZoneID> &zoneIDs);
    virtual void saveZones(const QList<CKRecordZoneID> &zones) = 0;
    virtual void deleteZones(const QList<CKRecordZoneID> &zones) = 0;
    /// Saves and deletes records, all or nothing: a zone that does not exist
    /// fails its items with zoneNotFound (userDeletedZone when it was
    /// deleted) inside a partial failure, and nothing is written.
    virtual void modifyRecords(const QList<CKRecord> &recordsToSave, const QList<CKRecordID> &recordIDsToDelete) = 0;
    /// Makes the zones, then saves and deletes the records as
    /// `modifyRecords` does (they may lie in those zones): the first write of
    /// a store that is new to the cloud. By default the two calls one after
    /// the other; a database that can do both in one write does.
    virtual void saveZonesAndModifyRecords(const QList<CKRecordZoneID> &zonesToSave, const QList<CKRecord> &recordsToSave,
                                           const QList<CKRecordID> &recordIDsToDelete);
    /// The current version of each record that exists; missing or deleted
    /// ones are left out of the answer.
    [[nodiscard]] virtual QHash<CKRecordID, CKRecord> fetchRecords(const QList<CKRecordID> &recordIDs) = 0;
    /// The zones changed or deleted since the token, in name order.
    [[nodiscard]] virtual DatabaseChanges databaseChanges(const QByteArray &sinceToken) = 0;
    /// Throws changeTokenExpired for a token this database no longer honours
    /// and zoneNotFound / userDeletedZone for a zone that is not there.
    [[nodiscard]] virtual ZoneChanges zoneChanges(const CKRecordZoneID &zone, const QByteArray &sinceToken) = 0;

protected:
    CloudDatabaseBackend() = default;
    CloudDatabaseBackend(const CloudDatabaseBackend &) = default;
    CloudDatabaseBackend &operator=(const CloudDatabaseBackend &) = default;
};

} // namespace platform
