#include "Support/Platform/MemoryCloudDatabase.h"

#include <memory>

using platform::CKError;
using platform::CKRecord;
using platform::CKRecordID;
using platform::CKRecordZoneID;

namespace testdoubles {

MemoryCloudDatabase::MemoryCloudDatabase() = default;
MemoryCloudDatabase::~MemoryCloudDatabase() = default;

void MemoryCloudDatabase::injectFailure(CKError::Code code, int times, const QString &callPrefix, const QString &itemName,
                                        CKError::Code itemCode) {
    const std::lock_guard lock(m_mutex);
    m_injected.append({code, times, callPrefix, itemName, itemCode});
}

void MemoryCloudDatabase::expireTokens() {
    const std::lock_guard lock(m_mutex);
    ++m_epoch;
}

QStringList MemoryCloudDatabase::calls() const {
    const std::lock_guard lock(m_mutex);
    return m_calls;
}

void MemoryCloudDatabase::clearCalls() {
    const std::lock_guard lock(m_mutex);
    m_calls.clear();
}

QMap<QString, MemoryCloudDatabase::Stored> MemoryCloudDatabase::recordsInZone(const QString &zoneName) const {
    const std::lock_guard lock(m_mutex);
    return m_zones.value(zoneName).records;
}

// Called with the lock held.
void MemoryCloudDatabase::begin(const QString &call) {
    m_calls.append(call);
    for (qsizetype i = 0; i < m_injected.size(); ++i) {
        Injected &injected = m_injected[i];
        if (!call.startsWith(injected.callPrefix))
            continue;
        CKError error(injected.code, QStringLiteral("injected"));
        if (injected.code == CKError::Code::partialFailure)
            error.setPartialError(injected.itemName, std::make_shared<CKError>(injected.itemCode));
        if (--injected.times <= 0)
            m_injected.removeAt(i);
        throw error;
    }
}

qint64 MemoryCloudDatabase::readToken(const QByteArray &token) const {
    if (token.isEmpty())
        return 0;
    const QList<QByteArray> parts = token.split(':');
    if (parts.size() != 2 || parts[0].toInt() != m_epoch)
        throw CKError(CKError::Code::changeTokenExpired);
    return parts[1].toLongLong();
}

QByteArray MemoryCloudDatabase::token() const {
    return QByteArray::number(m_epoch) + ':' + QByteArray::number(m_position);
}

QList<CKRecordZoneID> MemoryCloudDatabase::zones() {
    const std::lock_guard lock(m_mutex);
    begin(QStringLiteral("zones"));
    QList<CKRecordZoneID> result;
    for (auto it = m_zones.cbegin(); it != m_zones.cend(); ++it)
        if (!it->isDeleted)
            result.append(CKRecordZoneID{it.key()});
    return result;
}

void MemoryCloudDatabase::saveZones(const QList<CKRecordZoneID> &zones) {
    const std::lock_guard lock(m_mutex);
    QStringList names;
    for (const CKRecordZoneID &zone : zones)
        names.append(zone.zoneName);
    begin(QStringLiteral("saveZones ") + names.join(QLatin1Char(',')));
    for (const CKRecordZoneID &zone : zones) {
        if (zone.zoneName == CKRecordZoneID::defaultZoneName() || zone.zoneName.isEmpty())
            throw CKError(CKError::Code::zoneNotFound, zone.zoneName);
    }
    for (const CKRecordZoneID &zone : zones) {
        Zone &stored = m_zones[zone.zoneName];
        if (stored.isDeleted)
            stored = Zone();
        stored.position = ++m_position;
    }
}

void MemoryCloudDatabase::deleteZones(const QList<CKRecordZoneID> &zones) {
    const std::lock_guard lock(m_mutex);
    QStringList names;
    for (const CKRecordZoneID &zone : zones)
        names.append(zone.zoneName);
    begin(QStringLiteral("deleteZones ") + names.join(QLatin1Char(',')));
    for (const CKRecordZoneID &zone : zones) {
        if (zone.zoneName == CKRecordZoneID::defaultZoneName())
            throw CKError(CKError::Code::zoneNotFound, QStringLiteral("the default zone cannot be deleted"));
    }
    for (const CKRecordZoneID &zone : zones) {
        Zone &stored = m_zones[zone.zoneName];
        stored.isDeleted = true;
        stored.records.clear();
        stored.position = ++m_position;
    }
}

void MemoryCloudDatabase::modifyRecords(const QList<CKRecord> &recordsToSave, const QList<CKRecordID> &recordIDsToDelete) {
    const std::lock_guard lock(m_mutex);
    begin(QStringLiteral("modify %1 %2").arg(recordsToSave.size()).arg(recordIDsToDelete.size()));
    CKError partial(CKError::Code::partialFailure);
    bool failed = false;
    const auto check = [&](const CKRecordID &id) {
        const auto zone = m_zones.constFind(id.zoneID.zoneName);
        if (zone == m_zones.cend() || zone->isDeleted) {
            partial.setPartialError(id.recordName,
                                    std::make_shared<CKError>(zone == m_zones.cend() ? CKError::Code::zoneNotFound
                                                                                     : CKError::Code::userDeletedZone));
            failed = true;
        }
    };
    for (const CKRecord &record : recordsToSave)
        check(record.recordID());
    for (const CKRecordID &id : recordIDsToDelete)
        check(id);
    if (failed)
        throw partial;
    for (const CKRecord &record : recordsToSave) {
        Zone &zone = m_zones[record.recordID().zoneID.zoneName];
        zone.records[record.recordID().recordName] = Stored{record, false, ++m_position};
        zone.position = m_position;
    }
    for (const CKRecordID &id : recordIDsToDelete) {
        Zone &zone = m_zones[id.zoneID.zoneName];
        const auto found = zone.records.find(id.recordName);
        if (found == zone.records.end() || found->isDeleted)
            continue;
        *found = Stored{CKRecord(found->record.recordType(), id), true, ++m_position};
        zone.position = m_position;
    }
}

QHash<CKRecordID, CKRecord> MemoryCloudDatabase::fetchRecords(const QList<CKRecordID> &recordIDs) {
    const std::lock_guard lock(m_mutex);
    begin(QStringLiteral("fetch %1").arg(recordIDs.size()));
    QHash<CKRecordID, CKRecord> result;
    for (const CKRecordID &id : recordIDs) {
        const Zone zone = m_zones.value(id.zoneID.zoneName);
        const auto found = zone.records.constFind(id.recordName);
        if (!zone.isDeleted && found != zone.records.cend() && !found->isDeleted)
            result.insert(id, found->record);
    }
    return result;
}

MemoryCloudDatabase::DatabaseChanges MemoryCloudDatabase::databaseChanges(const QByteArray &sinceToken) {
    const std::lock_guard lock(m_mutex);
    begin(QStringLiteral("databaseChanges"));
    const qint64 since = readToken(sinceToken);
    DatabaseChanges result;
    for (auto it = m_zones.cbegin(); it != m_zones.cend(); ++it) {
        if (it->position <= since)
            continue;
        (it->isDeleted ? result.deletedZones : result.changedZones).append(CKRecordZoneID{it.key()});
    }
    result.token = token();
    return result;
}

MemoryCloudDatabase::ZoneChanges MemoryCloudDatabase::zoneChanges(const CKRecordZoneID &zone, const QByteArray &sinceToken) {
    const std::lock_guard lock(m_mutex);
    begin(QStringLiteral("zoneChanges ") + zone.zoneName);
    const qint64 since = readToken(sinceToken);
    const auto found = m_zones.constFind(zone.zoneName);
    if (found == m_zones.cend())
        throw CKError(CKError::Code::zoneNotFound, zone.zoneName);
    if (found->isDeleted)
        throw CKError(CKError::Code::userDeletedZone, zone.zoneName);
    ZoneChanges result;
    for (const Stored &stored : found->records) {
        if (stored.position <= since)
            continue;
        if (stored.isDeleted)
            result.deletedRecordIDs.append(stored.record.recordID());
        else
            result.changedRecords.append(stored.record);
    }
    result.token = token();
    return result;
}

} // namespace testdoubles
