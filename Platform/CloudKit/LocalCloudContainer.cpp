#include "Platform/CloudKit/LocalCloudContainer.h"

#include <QCborMap>
#include <QCborValue>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSet>
#include <QUuid>
#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include "Platform/CloudKit/CloudRecordFile.h"
#include "Platform/FileSystem/AtomicFileWrite.h"

namespace platform {

namespace {

const QString devicesFolder = QStringLiteral("devices");
const QString assetsFolder = QStringLiteral("assets");
const QString zoneFormatKey = QStringLiteral("ondrixCloudZone");

// Only files the container wrote itself are read: a position of sixteen
// digits and a known extension. A sync tool's "(conflicted copy)" or
// ".tmp" file never matches.
enum class EntryKind { zone, record, batch };

struct EntryName {
    qint64 position = 0;
    EntryKind kind = EntryKind::record;
};

std::optional<EntryName> entryName(const QString &name) {
    constexpr qsizetype digits = 16;
    if (name.size() <= digits)
        return std::nullopt;
    const QStringView suffix = QStringView(name).sliced(digits);
    EntryKind kind;
    if (suffix == QLatin1String(".zone"))
        kind = EntryKind::zone;
    else if (suffix == QLatin1String(".record"))
        kind = EntryKind::record;
    else if (suffix == QLatin1String(".batch"))
        kind = EntryKind::batch;
    else
        return std::nullopt;
    qint64 position = 0;
    for (qsizetype index = 0; index < digits; ++index) {
        const char16_t c = name.at(index).unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        position = position * 10 + (c - u'0');
    }
    return EntryName{position, kind};
}

/// The files, or the folders, in a folder by name, hidden ones left out. Read
/// straight from the directory, which tells most entries' kind without a
/// look at each file: the container lists its folders on every call.
QStringList folderEntries(const QString &path, bool folders) {
    QStringList names;
    DIR *directory = ::opendir(QFile::encodeName(path).constData());
    if (!directory)
        return names;
    while (const dirent *entry = ::readdir(directory)) {
        // Hidden entries (and "." and "..") are never the container's own:
        // a sync tool's temporaries start with a dot.
        if (entry->d_name[0] == '.')
            continue;
        bool isFolder = entry->d_type == DT_DIR;
        bool isFile = entry->d_type == DT_REG;
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            struct stat status {};
            if (::fstatat(::dirfd(directory), entry->d_name, &status, 0) != 0)
                continue;
            isFolder = S_ISDIR(status.st_mode);
            isFile = S_ISREG(status.st_mode);
        }
        if (folders ? isFolder : isFile)
            names.append(QFile::decodeName(entry->d_name));
    }
    ::closedir(directory);
    names.sort();
    return names;
}

QString positionName(qint64 position, const char *extension) {
    return QStringLiteral("%1.%2").arg(position, 16, 10, QLatin1Char('0')).arg(QLatin1String(extension));
}

[[noreturn]] void fail(CKError::Code code, const QString &detail = {}) { throw CKError(code, detail); }

using Positions = QHash<QString, qint64>;

QByteArray tokenBytes(const QString &epoch, const Positions &positions) {
    QCborMap map;
    map.insert(QStringLiteral("epoch"), epoch);
    QCborMap stored;
    for (auto it = positions.cbegin(); it != positions.cend(); ++it)
        stored.insert(it.key(), it.value());
    map.insert(QStringLiteral("positions"), stored);
    return QCborValue(map).toCbor();
}

/// The positions of a token of this epoch; none for an empty token; throws
/// changeTokenExpired for one of another epoch or one that cannot be read.
std::optional<Positions> readToken(const QByteArray &token, const QString &epoch) {
    if (token.isEmpty())
        return std::nullopt;
    const QCborValue value = QCborValue::fromCbor(token);
    if (!value.isMap() || value.toMap().value(QStringLiteral("epoch")).toString() != epoch)
        fail(CKError::Code::changeTokenExpired);
    Positions positions;
    const QCborMap stored = value.toMap().value(QStringLiteral("positions")).toMap();
    for (auto it = stored.constBegin(); it != stored.constEnd(); ++it)
        positions.insert(it.key().toString(), it.value().toInteger());
    return positions;
}

} // namespace

/// One file of a device's zone folder, or one version in a batch file (all
/// of a batch's versions share its position and are whole or not together).
struct LocalCloudContainer::Version {
    QString device;
    QString zone;
    qint64 position = 0;
    qsizetype index = 0;     // in its batch file
    bool isZoneEvent = false;
    bool isBatch = false;
    bool complete = false;   // read whole, its assets present
    // Zone event:
    bool zoneDeleted = false;
    qint64 time = 0;
    // Record version:
    std::optional<CloudRecordFile> record;
};

/// Every file read in one pass over the folder (or one zone of it).
struct LocalCloudContainer::Scan {
    QList<Version> versions;
};

LocalCloudContainer::LocalCloudContainer(QString folder, QString deviceIdentifier, std::function<qint64()> clockMilliseconds)
    : m_folder(std::move(folder)), m_device(std::move(deviceIdentifier)), m_clock(std::move(clockMilliseconds)) {
    if (!isSafeFileNameComponent(m_device))
        fail(CKError::Code::notAuthenticated, QStringLiteral("the device cannot name a folder"));
    if (!m_clock)
        m_clock = [] { return QDateTime::currentMSecsSinceEpoch(); };
    QDir().mkpath(QDir(m_folder).filePath(devicesFolder + QLatin1Char('/') + m_device));
}

LocalCloudContainer::~LocalCloudContainer() = default;

void LocalCloudContainer::injectFailure(CKError::Code code, int times) {
    const std::lock_guard lock(m_mutex);
    m_injected.append({code, times});
}

void LocalCloudContainer::throwInjectedFailure() {
    const std::lock_guard lock(m_mutex);
    if (m_injected.isEmpty())
        return;
    const CKError::Code code = m_injected.first().first;
    if (--m_injected.first().second <= 0)
        m_injected.removeFirst();
    CKError error(code, QStringLiteral("injected"));
    if (code == CKError::Code::partialFailure)
        error.setPartialError(QStringLiteral("injected"), std::make_shared<CKError>(CKError::Code::unknownItem));
    throw error;
}

void LocalCloudContainer::expireTokens() {
    writeFileAtomically(QDir(m_folder).filePath(QStringLiteral("epoch")),
                        QUuid::createUuid().toString(QUuid::WithoutBraces).toUtf8());
}

QString LocalCloudContainer::epoch() {
    QFile file(QDir(m_folder).filePath(QStringLiteral("epoch")));
    if (file.open(QIODevice::ReadOnly))
        return QString::fromUtf8(file.readAll()).trimmed();
    return QString();
}

void LocalCloudContainer::writeFileAtomically(const QString &path, const QByteArray &bytes) const {
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!platform::writeFileAtomically(path, bytes))
        fail(CKError::Code::networkFailure, QStringLiteral("could not write ") + QFileInfo(path).fileName());
}

LocalCloudContainer::Scan LocalCloudContainer::scan(const std::optional<QString> &zoneName, RecordReading reading,
                                                     const QHash<QString, qint64> &readAfter) {
    Scan result;
    const QDir devices(QDir(m_folder).filePath(devicesFolder));
    for (const QString &device : folderEntries(devices.path(), true)) {
        if (!isSafeFileNameComponent(device))
            continue;
        const QDir deviceDir(devices.filePath(device));
        const QStringList zones = zoneName ? QStringList{*zoneName} : folderEntries(deviceDir.path(), true);
        for (const QString &zone : zones) {
            if (!isSafeFileNameComponent(zone))
                continue;
            const QDir zoneDir(deviceDir.filePath(zone));
            for (const QString &name : folderEntries(zoneDir.path(), false)) {
                const std::optional<EntryName> parsed = entryName(name);
                if (!parsed)
                    continue;
                Version version;
                version.device = device;
                version.zone = zone;
                version.position = parsed->position;
                version.isZoneEvent = parsed->kind == EntryKind::zone;
                version.isBatch = parsed->kind == EntryKind::batch;
                if (!version.isZoneEvent && reading == RecordReading::none)
                    continue;
                if (!version.isZoneEvent && reading == RecordReading::afterPositions
                    && version.position <= readAfter.value(device)) {
                    // Already delivered: only its position counts.
                    version.complete = true;
                    result.versions.append(version);
                    continue;
                }
                QFile file(zoneDir.filePath(name));
                if (!file.open(QIODevice::ReadOnly)) {
                    result.versions.append(version);
                    continue;
                }
                const QByteArray bytes = file.readAll();
                if (version.isZoneEvent) {
                    const QCborValue value = QCborValue::fromCbor(bytes);
                    const QCborMap map = value.toMap();
                    version.complete = value.isMap() && map.value(zoneFormatKey).toInteger() == 1
                                       && map.value(QStringLiteral("deleted")).isBool()
                                       && map.value(QStringLiteral("time")).isInteger();
                    version.zoneDeleted = map.value(QStringLiteral("deleted")).toBool();
                    version.time = map.value(QStringLiteral("time")).toInteger();
                } else {
                    QList<CloudRecordFile> records;
                    try {
                        const QString assets = zoneDir.filePath(assetsFolder);
                        if (version.isBatch)
                            records = CloudRecordFile::readBatch(bytes, assets);
                        else
                            records.append(CloudRecordFile::read(bytes, assets));
                    } catch (const CloudRecordFileError &) {
                        records.clear();
                    }
                    // A file is whole when every version in it is: its own
                    // device and zone, and every asset it names present.
                    bool whole = !records.isEmpty();
                    for (const CloudRecordFile &record : std::as_const(records)) {
                        whole = whole && record.device == device && record.record.recordID().zoneID.zoneName == zone;
                        for (const CKRecordValue &value : record.record.fields())
                            if (const auto *asset = std::get_if<CKAsset>(&value))
                                whole = whole && QFile::exists(asset->fileURL.toLocalFile());
                    }
                    if (!whole) {
                        result.versions.append(version);   // held back, never half read
                        continue;
                    }
                    for (qsizetype index = 0; index < records.size(); ++index) {
                        Version part = version;
                        part.index = index;
                        part.complete = true;
                        part.time = records[index].time;
                        part.record = std::move(records[index]);
                        result.versions.append(std::move(part));
                    }
                    continue;
                }
                result.versions.append(version);
            }
        }
    }
    return result;
}

std::optional<bool> LocalCloudContainer::zoneIsDeleted(const Scan &scan, const QString &zoneName) const {
    const Version *latest = nullptr;
    for (const Version &version : scan.versions)
        if (version.isZoneEvent && version.complete && version.zone == zoneName
            && (!latest || std::tie(version.time, version.device, version.position, version.index)
                               > std::tie(latest->time, latest->device, latest->position, latest->index)))
            latest = &version;
    if (!latest)
        return std::nullopt;
    return latest->zoneDeleted;
}

qint64 LocalCloudContainer::nextPosition(const QString &deviceFolder) const {
    // The position file is written after the file it counts, so a writer
    // killed in between left a file the count does not know yet: the
    // highest file wins. Positions thus never repeat and never skip.
    QFile file(QDir(deviceFolder).filePath(QStringLiteral("position")));
    qint64 last = 0;
    if (file.open(QIODevice::ReadOnly))
        last = QString::fromUtf8(file.readAll()).trimmed().toLongLong();
    const QDir device(deviceFolder);
    for (const QString &zone : folderEntries(device.path(), true))
        for (const QString &name : folderEntries(device.filePath(zone), false)) {
            if (const std::optional<EntryName> parsed = entryName(name))
                last = std::max(last, parsed->position);
        }
    return last + 1;
}

QHash<QString, qint64> LocalCloudContainer::firstMissingPositions(const QHash<QString, qint64> &since) const {
    // Every device numbers its files 1, 2, 3, … over all its zones. A number
    // not there yet is a file a sync tool has not brought over: the device
    // is read no further than the number before it.
    QHash<QString, QSet<qint64>> present;
    QHash<QString, qint64> highest;
    const QDir devices(QDir(m_folder).filePath(devicesFolder));
    for (const QString &device : folderEntries(devices.path(), true)) {
        if (!isSafeFileNameComponent(device))
            continue;
        const QDir deviceDir(devices.filePath(device));
        for (const QString &zone : folderEntries(deviceDir.path(), true))
            for (const QString &name : folderEntries(deviceDir.filePath(zone), false)) {
                const std::optional<EntryName> parsed = entryName(name);
                if (!parsed)
                    continue;
                const qint64 position = parsed->position;
                present[device].insert(position);
                highest[device] = std::max(highest.value(device), position);
            }
    }
    QHash<QString, qint64> missing;
    for (auto device = highest.cbegin(); device != highest.cend(); ++device) {
        const QSet<qint64> &positions = present.value(device.key());
        for (qint64 position = since.value(device.key()) + 1; position <= device.value(); ++position)
            if (!positions.contains(position)) {
                missing.insert(device.key(), position);
                break;
            }
    }
    return missing;
}

QList<CKRecordZoneID> LocalCloudContainer::zones() {
    throwInjectedFailure();
    const Scan all = scan(std::nullopt, RecordReading::none);
    QStringList names;
    for (const Version &version : all.versions)
        if (version.isZoneEvent && !names.contains(version.zone) && zoneIsDeleted(all, version.zone) == false)
            names.append(version.zone);
    names.sort();
    QList<CKRecordZoneID> result;
    for (const QString &name : std::as_const(names))
        result.append(CKRecordZoneID{name});
    return result;
}

namespace {

class FolderLock {
public:
    explicit FolderLock(const QString &folder) : m_lock(QDir(folder).filePath(QStringLiteral("lock"))) {
        // A holder killed mid-write leaves its lock behind; QLockFile takes a
        // lock over when its process is gone or it is older than this.
        m_lock.setStaleLockTime(30000);
        if (!m_lock.tryLock(60000))
            throw CKError(CKError::Code::networkFailure, QStringLiteral("the container folder stays locked"));
    }

private:
    QLockFile m_lock;
};

} // namespace

void LocalCloudContainer::saveZones(const QList<CKRecordZoneID> &zones) {
    throwInjectedFailure();
    const FolderLock lock(m_folder);
    for (const CKRecordZoneID &zone : zones) {
        if (!isSafeFileNameComponent(zone.zoneName) || zone.zoneName == CKRecordZoneID::defaultZoneName())
            fail(CKError::Code::zoneNotFound, zone.zoneName.left(100));
    }
    for (const CKRecordZoneID &zone : zones)
        writeZoneEvent(zone.zoneName, false);
}

void LocalCloudContainer::deleteZones(const QList<CKRecordZoneID> &zones) {
    throwInjectedFailure();
    const FolderLock lock(m_folder);
    for (const CKRecordZoneID &zone : zones) {
        if (!isSafeFileNameComponent(zone.zoneName))
            fail(CKError::Code::zoneNotFound, zone.zoneName.left(100));
    }
    for (const CKRecordZoneID &zone : zones)
        writeZoneEvent(zone.zoneName, true);
}

void LocalCloudContainer::writeZoneEvent(const QString &zoneName, bool deleted) {
    const QString deviceFolder = QDir(m_folder).filePath(devicesFolder + QLatin1Char('/') + m_device);
    const qint64 position = nextPosition(deviceFolder);
    QCborMap map;
    map.insert(zoneFormatKey, 1);
    map.insert(QStringLiteral("deleted"), deleted);
    map.insert(QStringLiteral("time"), m_clock());
    writeFileAtomically(QDir(deviceFolder).filePath(zoneName + QLatin1Char('/') + positionName(position, "zone")),
                        QCborValue(map).toCbor());
    writeFileAtomically(QDir(deviceFolder).filePath(QStringLiteral("position")), QByteArray::number(position));
}

void LocalCloudContainer::modifyRecords(const QList<CKRecord> &recordsToSave, const QList<CKRecordID> &recordIDsToDelete) {
    throwInjectedFailure();
    const FolderLock lock(m_folder);
    // Saving needs only whether the zones written to exist; a tombstone
    // also needs the type of the record it marks. Other zones are not read.
    QStringList touchedZones;
    for (const CKRecord &record : recordsToSave)
        touchedZones.append(record.recordID().zoneID.zoneName);
    for (const CKRecordID &id : recordIDsToDelete)
        touchedZones.append(id.zoneID.zoneName);
    touchedZones.removeDuplicates();
    Scan all;
    for (const QString &zone : std::as_const(touchedZones))
        if (isSafeFileNameComponent(zone))
            all.versions.append(scan(zone, recordIDsToDelete.isEmpty() ? RecordReading::none : RecordReading::all).versions);

    // Every item is checked before anything is written.
    CKError partial(CKError::Code::partialFailure);
    bool failed = false;
    const auto check = [&](const CKRecordID &id) {
        std::optional<CKError::Code> problem;
        if (!isSafeFileNameComponent(id.zoneID.zoneName) || !isSafeFileNameComponent(id.recordName))
            problem = CKError::Code::unknownItem;
        else if (const auto deleted = zoneIsDeleted(all, id.zoneID.zoneName); !deleted)
            problem = CKError::Code::zoneNotFound;
        else if (*deleted)
            problem = CKError::Code::userDeletedZone;
        if (problem) {
            partial.setPartialError(id.recordName, std::make_shared<CKError>(*problem));
            failed = true;
        }
    };
    for (const CKRecord &record : recordsToSave)
        check(record.recordID());
    for (const CKRecordID &id : recordIDsToDelete)
        check(id);
    if (failed)
        throw partial;

    const QString deviceFolder = QDir(m_folder).filePath(devicesFolder + QLatin1Char('/') + m_device);
    // Counted once: the lock keeps every other writer out until the call ends.
    qint64 nextFree = nextPosition(deviceFolder);
    // The versions of the call, by zone in order of first appearance.
    QStringList zoneOrder;
    QHash<QString, QList<CloudRecordFile>> byZone;
    const auto addVersion = [&](CloudRecordFile file) {
        const QString &zone = file.record.recordID().zoneID.zoneName;
        if (!byZone.contains(zone))
            zoneOrder.append(zone);
        byZone[zone].append(std::move(file));
    };
    // Each zone's versions go in one file: a lone one in the one-record
    // form, several in one batch file (one name and one flush for all).
    const auto writeZoneVersions = [&](const QString &zone, QList<CloudRecordFile> versions) {
        const QString zoneFolder = QDir(deviceFolder).filePath(zone);
        // Assets first, each under a fresh name, so the record file never
        // names a file that is not there yet.
        for (CloudRecordFile &file : versions) {
            for (auto it = file.record.fields().cbegin(); it != file.record.fields().cend(); ++it) {
                const auto *asset = std::get_if<CKAsset>(&it.value());
                if (!asset)
                    continue;
                QFile source(asset->fileURL.toLocalFile());
                if (!source.open(QIODevice::ReadOnly))
                    fail(CKError::Code::unknownItem, QStringLiteral("asset file missing"));
                const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces);
                const QString target = QDir(zoneFolder).filePath(assetsFolder + QLatin1Char('/') + name);
                writeFileAtomically(target, source.readAll());
                CKRecord changed = file.record;
                changed.setValue(it.key(), CKAsset{QUrl::fromLocalFile(target)});
                file.record = changed;
            }
        }
        const qint64 position = nextFree++;
        if (versions.size() == 1)
            writeFileAtomically(QDir(zoneFolder).filePath(positionName(position, "record")), versions.first().bytes());
        else
            writeFileAtomically(QDir(zoneFolder).filePath(positionName(position, "batch")),
                                CloudRecordFile::batchBytes(versions));
    };
    // The position file is only a floor under the count (the highest file
    // wins, see nextPosition), so it is written once, after the files it
    // counts, and not once per file.
    const qint64 firstPosition = nextFree;
    const auto notePosition = [&] {
        if (nextFree > firstPosition)
            writeFileAtomically(QDir(deviceFolder).filePath(QStringLiteral("position")), QByteArray::number(nextFree - 1));
    };
    const qint64 now = m_clock();
    for (const CKRecord &record : recordsToSave)
        addVersion(CloudRecordFile{record, false, m_device, now});
    // A tombstone keeps the record's type; deleting a record that was never
    // written leaves nothing to mark.
    QHash<CKRecordID, QString> types;
    for (const Version &version : all.versions)
        if (!version.isZoneEvent && version.record)
            types.insert(version.record->record.recordID(), version.record->record.recordType());
    for (const CKRecordID &id : recordIDsToDelete)
        if (types.contains(id))
            addVersion(CloudRecordFile{CKRecord(types.value(id), id), true, m_device, now});
    for (const QString &zone : std::as_const(zoneOrder))
        writeZoneVersions(zone, byZone.take(zone));
    notePosition();
}

QHash<CKRecordID, CKRecord> LocalCloudContainer::fetchRecords(const QList<CKRecordID> &recordIDs) {
    throwInjectedFailure();
    // Only the zones of the records asked for.
    Scan all;
    QSet<QString> zones;
    for (const CKRecordID &id : recordIDs)
        zones.insert(id.zoneID.zoneName);
    for (const QString &zone : std::as_const(zones))
        if (isSafeFileNameComponent(zone))
            all.versions.append(scan(zone).versions);
    QHash<CKRecordID, const Version *> current;
    QHash<QString, qint64> deletedAt;
    for (const Version &version : all.versions)
        if (version.isZoneEvent && version.complete && version.zoneDeleted)
            deletedAt[version.zone] = std::max(deletedAt.value(version.zone), version.time);
    for (const Version &version : all.versions) {
        if (version.isZoneEvent || !version.complete || version.time < deletedAt.value(version.zone))
            continue;
        const CKRecordID id = version.record->record.recordID();
        const Version *&best = current[id];
        if (!best || std::tie(version.time, version.device, version.position, version.index)
                         > std::tie(best->time, best->device, best->position, best->index))
            best = &version;
    }
    QHash<CKRecordID, CKRecord> result;
    for (const CKRecordID &id : recordIDs) {
        const Version *version = current.value(id);
        if (version && !version->record->isDeleted && zoneIsDeleted(all, id.zoneID.zoneName) == false)
            result.insert(id, version->record->record);
    }
    return result;
}

LocalCloudContainer::DatabaseChanges LocalCloudContainer::databaseChanges(const QByteArray &sinceToken) {
    throwInjectedFailure();
    const QString currentEpoch = epoch();
    const Positions since = readToken(sinceToken, currentEpoch).value_or(Positions());
    // What a reader has seen is not read again, only counted.
    const Scan all = scan(std::nullopt, RecordReading::afterPositions, since);

    // A device's position stops before its first file that is missing or
    // not whole yet.
    Positions firstIncomplete = firstMissingPositions(since);
    Positions highest;
    for (const Version &version : all.versions) {
        highest[version.device] = std::max(highest.value(version.device), version.position);
        if (!version.complete && version.position > since.value(version.device)
            && (!firstIncomplete.contains(version.device) || version.position < firstIncomplete.value(version.device)))
            firstIncomplete[version.device] = version.position;
    }
    Positions reached = since;
    for (auto it = highest.cbegin(); it != highest.cend(); ++it) {
        const qint64 limit = firstIncomplete.contains(it.key()) ? firstIncomplete.value(it.key()) - 1 : it.value();
        reached[it.key()] = std::max(since.value(it.key()), limit);
    }
    QStringList changed;
    for (const Version &version : all.versions)
        if (version.position > since.value(version.device) && !changed.contains(version.zone))
            changed.append(version.zone);
    changed.sort();

    DatabaseChanges result;
    for (const QString &zone : std::as_const(changed)) {
        const std::optional<bool> deleted = zoneIsDeleted(all, zone);
        if (deleted == true)
            result.deletedZones.append(CKRecordZoneID{zone});
        else if (deleted == false)
            result.changedZones.append(CKRecordZoneID{zone});
    }
    result.token = tokenBytes(currentEpoch, reached);
    return result;
}

LocalCloudContainer::ZoneChanges LocalCloudContainer::zoneChanges(const CKRecordZoneID &zone, const QByteArray &sinceToken) {
    throwInjectedFailure();
    const QString currentEpoch = epoch();
    const Positions since = readToken(sinceToken, currentEpoch).value_or(Positions());
    if (!isSafeFileNameComponent(zone.zoneName))
        fail(CKError::Code::zoneNotFound);
    const Scan inZone = scan(zone.zoneName);
    const std::optional<bool> deleted = zoneIsDeleted(inZone, zone.zoneName);
    if (!deleted)
        fail(CKError::Code::zoneNotFound, zone.zoneName.left(100));
    if (*deleted)
        fail(CKError::Code::userDeletedZone, zone.zoneName.left(100));

    qint64 deletedAt = 0;
    for (const Version &version : inZone.versions)
        if (version.isZoneEvent && version.complete && version.zoneDeleted)
            deletedAt = std::max(deletedAt, version.time);

    // Per device, in order of position: advance over whole files, stop at
    // the first one that is not.
    QList<const Version *> ordered;
    for (const Version &version : inZone.versions)
        ordered.append(&version);
    std::sort(ordered.begin(), ordered.end(), [](const Version *a, const Version *b) {
        return std::tie(a->device, a->position, a->index) < std::tie(b->device, b->position, b->index);
    });
    Positions reached = since;
    QSet<QString> stopped;
    QSet<CKRecordID> touched;
    ZoneChanges result;
    const Positions missing = firstMissingPositions(since);
    for (const Version *version : std::as_const(ordered)) {
        if (version->position <= since.value(version->device) || stopped.contains(version->device))
            continue;
        if (missing.contains(version->device) && version->position > missing.value(version->device)) {
            stopped.insert(version->device);
            result.heldBack.append(version->device + QLatin1Char('/') + positionName(missing.value(version->device), "record"));
            continue;
        }
        if (!version->complete) {
            stopped.insert(version->device);
            result.heldBack.append(version->device + QLatin1Char('/')
                                   + positionName(version->position, version->isZoneEvent ? "zone"
                                                                     : version->isBatch   ? "batch"
                                                                                          : "record"));
            continue;
        }
        reached[version->device] = version->position;
        if (!version->isZoneEvent)
            touched.insert(version->record->record.recordID());
    }

    QHash<CKRecordID, const Version *> current;
    for (const Version &version : inZone.versions) {
        if (version.isZoneEvent || !version.complete || version.time < deletedAt)
            continue;
        const CKRecordID id = version.record->record.recordID();
        if (!touched.contains(id))
            continue;
        const Version *&best = current[id];
        if (!best || std::tie(version.time, version.device, version.position, version.index)
                         > std::tie(best->time, best->device, best->position, best->index))
            best = &version;
    }
    QList<CKRecordID> ids = current.keys();
    std::sort(ids.begin(), ids.end(), [](const CKRecordID &a, const CKRecordID &b) { return a.recordName < b.recordName; });
    for (const CKRecordID &id : std::as_const(ids)) {
        const Version *version = current.value(id);
        if (version->record->isDeleted)
            result.deletedRecordIDs.append(id);
        else
            result.changedRecords.append(version->record->record);
    }
    result.token = tokenBytes(currentEpoch, reached);
    return result;
}

} // namespace platform
