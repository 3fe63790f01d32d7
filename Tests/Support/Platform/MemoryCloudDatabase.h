#pragma once
#include <QHash>
#include <QMap>
#include <QStringList>
#include <mutex>
#include "Platform/CloudKit/CKError.h"
#include "Platform/CloudKit/CloudDatabaseBackend.h"

namespace testdoubles {

/// A cloud database in memory with the folder container's rules: records
/// only in zones that exist, all-or-nothing modifications, tokens of an
/// epoch and a position. It notes every call ("zones", "saveZones Z",
/// "deleteZones Z", "modify <saved> <deleted>", "fetch <n>", "databaseChanges",
/// "zoneChanges Z") so tests can see what the operations asked, and fails
/// calls on request.
class MemoryCloudDatabase : public platform::CloudDatabaseBackend {
public:
    MemoryCloudDatabase();
    ~MemoryCloudDatabase() override;

    [[nodiscard]] QList<platform::CKRecordZoneID> zones() override;
    void saveZones(const QList<platform::CKRecordZoneID> &zones) override;
    void deleteZones(const QList<platform::CKRecordZoneID> &zones) override;
    void modifyRecords(const QList<platform::CKRecord> &recordsToSave,
                       const QList<platform::CKRecordID> &recordIDsToDelete) override;
    [[nodiscard]] QHash<platform::CKRecordID, platform::CKRecord>
    fetchRecords(const QList<platform::CKRecordID> &recordIDs) override;
    [[nodiscard]] DatabaseChanges databaseChanges(const QByteArray &sinceToken) override;
    [[nodiscard]] ZoneChanges zoneChanges(const platform::CKRecordZoneID &zone, const QByteArray &sinceToken) override;

    /// The next `times` calls whose note starts with `callPrefix` (every
    /// call when empty) throw an error of `code`; a partial failure carries
    /// `itemCode` for `itemName`.
    void injectFailure(platform::CKError::Code code, int times = 1, const QString &callPrefix = {},
                       const QString &itemName = QStringLiteral("injected"),
                       platform::CKError::Code itemCode = platform::CKError::Code::unknownItem);
    /// Every earlier token is expired.
    void expireTokens();
    [[nodiscard]] QStringList calls() const;
    void clearCalls();
    /// The current record, deleted ones included (as a tombstone: `isDeleted`).
    struct Stored {
        platform::CKRecord record;
        bool isDeleted = false;
        qint64 position = 0;
    };
    [[nodiscard]] QMap<QString, Stored> recordsInZone(const QString &zoneName) const;

private:
    struct Zone {
        bool isDeleted = false;
        qint64 position = 0;
        QMap<QString, Stored> records;
    };
    struct Injected {
        platform::CKError::Code code;
        int times;
        QString callPrefix;
        QString itemName;
        platform::CKError::Code itemCode;
    };
    void begin(const QString &call);
    [[nodiscard]] qint64 readToken(const QByteArray &token) const;
    [[nodiscard]] QByteArray token() const;

    mutable std::mutex m_mutex;
    QMap<QString, Zone> m_zones;
    qint64 m_position = 0;
    int m_epoch = 1;
    QStringList m_calls;
    QList<Injected> m_injected;
};

} // namespace testdoubles
