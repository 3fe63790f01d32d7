#include "Platform/CloudKit/LocalCloudContainer.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QUuid>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include "Platform/CloudKit/CloudFileCheck.h"
#include "Platform/CloudKit/CloudRecordFile.h"
#include "Platform/CloudKit/CloudZoneEventFile.h"
#include "Platform/CloudKit/ContainerFolderFailure.h"
#include "Platform/FileSystem/AtomicFileGroupWrite.h"
#include "Platform/FileSystem/AtomicFileWrite.h"

namespace platform {

namespace {

/// How long the listing of a look at the database serves the looks at its
/// zones that follow it.
constexpr auto lookListingLifetime = std::chrono::seconds(30);

using Positions = QHash<QString, qint64>;
using Entry = LocalCloudContainerCatalog::Entry;
using Kind = LocalCloudContainerCatalog::Kind;
using Version = LocalCloudContainerCatalog::Version;
using State = LocalCloudContainerCatalog::Inspection::State;

const QString unreadableReportName = QStringLiteral("unreadable");

[[noreturn]] void containerFail(CKError::Code code, const QString &detail = {}) { throw CKError(code, detail); }

/// The zones' names, each of which names a folder: a name that cannot is
/// refused, and so is the default zone when zones are made (it always exists).
QStringList zoneFileNames(const QList<CKRecordZoneID> &zones, bool refuseDefaultZone) {
    QStringList names;
    for (const CKRecordZoneID &zone : zones) {
        if (!isSafeFileNameComponent(zone.zoneName) ||
            (refuseDefaultZone && zone.zoneName == CKRecordZoneID::defaultZoneName()))
            containerFail(CKError::Code::zoneNotFound, zone.zoneName.left(100));
        names.append(zone.zoneName);
    }
    return names;
}

/// What a change token says a reader has seen: per installation the
/// position reached and the positions below it still awaited; for the
/// database's token also the zones to look at again (a file of theirs was
/// awaited when they were last read).
struct ContainerToken {
    Positions reached;
    QHash<QString, QSet<qint64>> awaited;
    QStringList recheck;
};

QByteArray containerTokenBytes(const QString &epoch, const ContainerToken &token) {
    QCborMap map;
    map.insert(QStringLiteral("epoch"), epoch);
    map.insert(QStringLiteral("positions"), positionsMap(token.reached));
    QCborMap awaited;
    for (auto it = token.awaited.cbegin(); it != token.awaited.cend(); ++it) {
        if (it->isEmpty())
            continue;
        QList<qint64> positions(it->cbegin(), it->cend());
        std::sort(positions.begin(), positions.end());
        QCborArray array;
        for (const qint64 position : std::as_const(positions))
            array.append(position);
        awaited.insert(it.key(), array);
    }
    if (!awaited.isEmpty())
        map.insert(QStringLiteral("awaited"), awaited);
    if (!token.recheck.isEmpty())
        map.insert(QStringLiteral("recheck"), QCborArray::fromStringList(token.recheck));
    return QCborValue(map).toCbor();
}

/// The token's content; an empty token is the beginning. Throws
/// changeTokenExpired for one of another epoch or one that cannot be read.
ContainerToken readContainerToken(const QByteArray &bytes, const QString &epoch) {
    ContainerToken token;
    if (bytes.isEmpty())
        return token;
    const QCborValue value = QCborValue::fromCbor(bytes);
    const QCborMap map = value.toMap();
    if (!value.isMap() || map.value(QStringLiteral("epoch")).toString() != epoch)
        containerFail(CKError::Code::changeTokenExpired);
    const QCborMap reached = map.value(QStringLiteral("positions")).toMap();
    for (auto it = reached.cbegin(); it != reached.cend(); ++it)
        token.reached.insert(it.key().toString(), it.value().toInteger());
    const QCborMap awaited = map.value(QStringLiteral("awaited")).toMap();
    for (auto it = awaited.cbegin(); it != awaited.cend(); ++it)
        for (const QCborValue &position : it.value().toArray())
            token.awaited[it.key().toString()].insert(position.toInteger());
    for (const QCborValue &zone : map.value(QStringLiteral("recheck")).toArray())
        token.recheck.append(zone.toString());
    return token;
}

/// The positions a token has not seen yet of one installation: those
/// awaited and those after the one reached up to the highest now present,
/// in order. Positions in between that are not there are among them (a
/// file not arrived yet).
QList<qint64> positionsToLookAt(const ContainerToken &token, const QString &device,
                                const LocalCloudContainerCatalog::Listing &listing) {
    const qint64 reached = token.reached.value(device);
    const qint64 highest = listing.highest.value(device);
    QSet<qint64> positions = token.awaited.value(device);
    const QHash<qint64, qsizetype> present = listing.entryAtPosition.value(device);
    qint64 presentAfter = 0;
    for (auto it = present.cbegin(); it != present.cend(); ++it)
        if (it.key() > reached) {
            positions.insert(it.key());
            ++presentAfter;
        }
    if (presentAfter < highest - reached) {
        for (qint64 position = reached + 1; position <= highest; ++position)
            positions.insert(position);
    }
    QList<qint64> ordered(positions.cbegin(), positions.cend());
    std::sort(ordered.begin(), ordered.end());
    return ordered;
}

QStringList tokenDevices(const ContainerToken &token, const LocalCloudContainerCatalog::Listing &listing) {
    QSet<QString> devices(listing.devices.cbegin(), listing.devices.cend());
    for (auto it = token.reached.cbegin(); it != token.reached.cend(); ++it)
        devices.insert(it.key());
    for (auto it = token.awaited.cbegin(); it != token.awaited.cend(); ++it)
        devices.insert(it.key());
    QStringList sorted(devices.cbegin(), devices.cend());
    sorted.sort();
    return sorted;
}

/// Of two versions of one record, whether `later` was written knowing
/// `earlier`: by the same installation after it, or by one that had seen it.
bool writtenKnowing(const Version &later, const Version &earlier) {
    if (later.device == earlier.device)
        return std::tie(later.position, later.index) > std::tie(earlier.position, earlier.index);
    return later.seen && later.seen->value(earlier.device, 0) >= earlier.position;
}

/// The current one of a record's versions: the one no other was written
/// knowing; of several such (written without knowledge of each other, or
/// before versions said what they had seen) the newest by the writers'
/// clocks, then by installation.
const Version *currentOf(const QList<const Version *> &versions) {
    const Version *best = nullptr;
    for (const Version *candidate : versions) {
        bool superseded = false;
        for (const Version *other : versions)
            superseded = superseded || (other != candidate && writtenKnowing(*other, *candidate));
        if (superseded)
            continue;
        if (!best || std::tie(candidate->time, candidate->device, candidate->position, candidate->index)
                         > std::tie(best->time, best->device, best->position, best->index))
            best = candidate;
    }
    return best;
}

QString relativeOrigin(const Entry &entry) { return entry.device + QLatin1Char('/') + entry.zone + QLatin1Char('/') + entry.name; }

} // namespace

/// A zone as its files tell it: whether it exists, and the deletions that
/// cover files written before them.
struct LocalCloudContainer::ZoneView {
    enum class State { missing, exists, deleted };
    struct Deletion {
        QString device;
        qint64 position = 0;
        qint64 time = 0;
        std::optional<Positions> covers;
    };
    State state = State::missing;
    QList<Deletion> deletions;

    /// Whether a deletion covers the file: its writer had seen it (or, for a
    /// deletion of an earlier version, the file is no newer by its clock).
    [[nodiscard]] bool covers(const QString &device, qint64 position, qint64 time) const {
        for (const Deletion &deletion : deletions) {
            if (deletion.device == device && deletion.position == position)
                continue;
            if (deletion.covers ? position <= deletion.covers->value(device, 0) : time <= deletion.time)
                return true;
        }
        return false;
    }
};

/// The lock that serialises the processes writing to the folder. A holder
/// killed mid-write leaves its lock behind; QLockFile takes a lock over when
/// its process is gone or it is older than the stale time.
class LocalCloudContainer::WriteLock {
public:
    explicit WriteLock(const QString &folder) : m_lock(QDir(folder).filePath(QStringLiteral("lock"))) {
        m_lock.setStaleLockTime(30000);
        if (m_lock.tryLock(60000))
            return;
        if (m_lock.error() == QLockFile::LockFailedError)
            throw CKError(CKError::Code::networkFailure, QStringLiteral("the container folder stays locked: ") + folder);
        // Not held by another writer: the folder itself is the trouble.
        // Trying to make a file there tells why.
        const QByteArray probe = QFile::encodeName(QDir(folder).filePath(QStringLiteral(".probe-")
                                                                         + QUuid::createUuid().toString(QUuid::WithoutBraces)));
        const int descriptor = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        const int errorNumber = descriptor < 0 ? errno : 0;
        if (descriptor >= 0) {
            ::close(descriptor);
            ::unlink(probe.constData());
        }
        throw containerFolderFailure(folder, errorNumber, QStringLiteral("the lock could not be taken"));
    }

private:
    QLockFile m_lock;
};

LocalCloudContainer::LocalCloudContainer(QString folder, QString deviceIdentifier, std::function<qint64()> clockMilliseconds,
                                         QString stateFile)
    : m_folder(std::move(folder)), m_device(std::move(deviceIdentifier)), m_stateFile(std::move(stateFile)),
      m_clock(std::move(clockMilliseconds)), m_catalog(m_folder) {
    if (!isSafeFileNameComponent(m_device))
        containerFail(CKError::Code::notAuthenticated, QStringLiteral("the device cannot name a folder"));
    if (!m_clock)
        m_clock = [] { return QDateTime::currentMSecsSinceEpoch(); };
    // The folder is made where its parent is, never a whole path: a folder
    // on a share that is not mounted must stay missing, not become an empty
    // stand-in on this disk that syncs with nothing.
    const QFileInfo info(m_folder);
    if (!info.exists() && info.absoluteDir().exists())
        QDir().mkdir(m_folder);
}

void LocalCloudContainer::requireFolder() const {
    if (!QFileInfo(m_folder).isDir())
        throw containerFolderFailure(m_folder, ENOENT, QStringLiteral("the folder cannot be read"));
}

LocalCloudContainer::~LocalCloudContainer() = default;

void LocalCloudContainer::injectFailure(CKError::Code code, int times) {
    const std::lock_guard lock(m_mutex);
    m_injected.append({code, times});
}

void LocalCloudContainer::throwInjectedFailure() {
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
    const std::lock_guard lock(m_mutex);
    m_lookListing.reset();   // it no longer holds what this instance wrote
    writeFile(QDir(m_folder).filePath(QStringLiteral("epoch")), QUuid::createUuid().toString(QUuid::WithoutBraces).toUtf8());
}

QString LocalCloudContainer::epoch() const {
    QFile file(QDir(m_folder).filePath(QStringLiteral("epoch")));
    if (file.open(QIODevice::ReadOnly))
        return QString::fromUtf8(file.readAll()).trimmed();
    return QString();
}

QString LocalCloudContainer::deviceFolder() const { return m_catalog.devicesPath() + QLatin1Char('/') + m_device; }

void LocalCloudContainer::writeFile(const QString &path, const QByteArray &bytes) const {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        throw containerFolderFailure(m_folder, errno, QStringLiteral("could not make ") + QDir(m_folder).relativeFilePath(folder));
    QString reason;
    if (!platform::writeFileAtomically(path, bytes, &reason)) {
        const int errorNumber = errno;
        throw containerFolderFailure(m_folder, errorNumber,
                                     QStringLiteral("could not write ") + QDir(m_folder).relativeFilePath(path)
                                         + QStringLiteral(" (") + reason + QLatin1Char(')'));
    }
}

// -- What is remembered of this installation's own writes ------------------------

LocalCloudContainerState LocalCloudContainer::loadState() const {
    if (m_stateFile.isEmpty())
        return m_memoryState;
    QFile file(m_stateFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return LocalCloudContainerState::read(file.readAll());
}

void LocalCloudContainer::storeState(const LocalCloudContainerState &state) {
    if (m_stateFile.isEmpty()) {
        m_memoryState = state;
        return;
    }
    QDir().mkpath(QFileInfo(m_stateFile).absolutePath());
    QString reason;
    if (!platform::writeFileAtomically(m_stateFile, state.bytes(), &reason))
        containerFail(CKError::Code::networkFailure, QStringLiteral("could not write ") + m_stateFile + QStringLiteral(": ") + reason);
}

qint64 LocalCloudContainer::reservePositions(qint64 count, qint64 highestListed, QByteArray *stateToWrite) {
    LocalCloudContainerState state = loadState();
    QFile positionFile(QDir(deviceFolder()).filePath(QStringLiteral("position")));
    qint64 floor = highestListed;
    if (positionFile.open(QIODevice::ReadOnly))
        floor = std::max(floor, QString::fromUtf8(positionFile.readAll()).trimmed().toLongLong());
    if (!m_stateFile.isEmpty() && state.lastPosition && floor > *state.lastPosition)
        containerFail(CKError::Code::identityInUse,
                      QStringLiteral("position %1 under %2 was not written by this installation").arg(floor).arg(m_device));
    // Without a position of its own to go by, the highest file of its folder
    // counts (a writer killed before counting its file left one the count
    // does not know); positions thus never repeat and never skip.
    if (!state.lastPosition || m_stateFile.isEmpty())
        floor = std::max(floor, m_catalog.listDevice(m_device).highest.value(m_device));
    const qint64 first = std::max(floor, state.lastPosition.value_or(0)) + 1;
    state.lastPosition = first + count - 1;
    if (stateToWrite && !m_stateFile.isEmpty())
        *stateToWrite = state.bytes();
    else
        storeState(state);
    return first;
}

void LocalCloudContainer::releasePositions(qint64 first) noexcept {
    // Nothing was written from `first` on: the next write takes those
    // positions, leaving none that readers would wait for in vain.
    try {
        LocalCloudContainerState state = loadState();
        state.lastPosition = first - 1;
        storeState(state);
    } catch (...) {
    }
}

void LocalCloudContainer::notePositionWritten(qint64 position) const {
    // Only a floor under the count (the highest file wins), written after
    // the files it counts and read only under the folder's lock. It is
    // rewritten in place and not flushed: a new file made and flushed on
    // every write cost about as much as the write's own files, and a floor
    // that a power cut takes back leaves the remembered position and the
    // highest file listed to count.
    const QString path = QDir(deviceFolder()).filePath(QStringLiteral("position"));
    const QByteArray bytes = QByteArray::number(position);
    QFile file(path);
    if (file.open(QIODevice::ReadWrite | QIODevice::Unbuffered) && file.write(bytes) == bytes.size() && file.resize(bytes.size()))
        return;
    const int errorNumber = errno;
    throw containerFolderFailure(m_folder, errorNumber,
                                 QStringLiteral("could not write ") + QDir(m_folder).relativeFilePath(path) + QStringLiteral(" (")
                                     + file.errorString() + QLatin1Char(')'));
}

// -- Zones -------------------------------------------------------------------------

LocalCloudContainer::ZoneView LocalCloudContainer::zoneView(const QList<const Catalog::Entry *> &zoneEntries) {
    ZoneView view;
    QList<std::pair<const Entry *, bool>> events;   // whole zone events: (entry, deleted)
    bool timeNeeded = false;
    for (const Entry *entry : zoneEntries) {
        if (entry->kind != Kind::zone)
            continue;
        const auto inspection = m_catalog.inspect(*entry);
        if (inspection.state != State::whole)
            continue;
        events.append({entry, inspection.zoneEvent->isDeleted});
        if (inspection.zoneEvent->isDeleted) {
            view.deletions.append({entry->device, entry->position, inspection.zoneEvent->time, inspection.zoneEvent->covers});
            timeNeeded = timeNeeded || !inspection.zoneEvent->covers;
        }
    }
    // A zone exists while a file of it outlives every deletion: a making of
    // it, or a record written without knowledge of the deletion.
    for (const Entry *entry : zoneEntries) {
        if (entry->kind == Kind::zone) {
            const auto event = std::find_if(events.cbegin(), events.cend(), [&](const auto &pair) { return pair.first == entry; });
            if (event == events.cend() || event->second)
                continue;
        }
        const qint64 time = timeNeeded ? m_catalog.inspect(*entry).time : 0;
        if (!view.covers(entry->device, entry->position, time)) {
            view.state = ZoneView::State::exists;
            return view;
        }
    }
    view.state = view.deletions.isEmpty() ? ZoneView::State::missing : ZoneView::State::deleted;
    return view;
}

QHash<CKRecordID, std::pair<Version, const LocalCloudContainerCatalog::Entry *>>
LocalCloudContainer::currentVersions(const QList<const Catalog::Entry *> &zoneEntries, const ZoneView &view,
                                     const QSet<CKRecordID> &recordIDs) {
    QHash<CKRecordID, QList<std::pair<Version, const Entry *>>> byRecord;
    for (const Entry *entry : zoneEntries) {
        if (entry->kind == Kind::zone)
            continue;
        const auto inspection = m_catalog.inspect(*entry);
        if (inspection.state != State::whole || view.covers(entry->device, entry->position, inspection.time))
            continue;
        for (const Version &version : inspection.versions)
            if (recordIDs.contains(version.recordID))
                byRecord[version.recordID].append({version, entry});
    }
    QHash<CKRecordID, std::pair<Version, const Entry *>> result;
    for (auto it = byRecord.cbegin(); it != byRecord.cend(); ++it) {
        QList<const Version *> versions;
        for (const auto &pair : *it)
            versions.append(&pair.first);
        const Version *current = currentOf(versions);
        for (const auto &pair : *it)
            if (&pair.first == current)
                result.insert(it.key(), pair);
    }
    return result;
}

QList<CKRecordZoneID> LocalCloudContainer::zones() {
    const std::lock_guard lock(m_mutex);
    throwInjectedFailure();
    requireFolder();
    const Catalog::Listing listing = m_catalog.list();
    QStringList names = listing.entriesByZone.keys();
    names.sort();
    QList<CKRecordZoneID> result;
    for (const QString &name : std::as_const(names))
        if (zoneView(listing.entriesOfZone(name)).state == ZoneView::State::exists)
            result.append(CKRecordZoneID{name});
    return result;
}

QList<CKRecordZoneID> LocalCloudContainer::fetchZones(const QList<CKRecordZoneID> &zoneIDs) {
    const std::lock_guard lock(m_mutex);
    throwInjectedFailure();
    requireFolder();
    QStringList names;
    for (const CKRecordZoneID &zone : zoneIDs)
        if (isSafeFileNameComponent(zone.zoneName))
            names.append(zone.zoneName);
    const Catalog::Listing listing = m_catalog.list(names);
    QList<CKRecordZoneID> result;
    for (const CKRecordZoneID &zone : zoneIDs)
        if (isSafeFileNameComponent(zone.zoneName)
            && zoneView(listing.entriesOfZone(zone.zoneName)).state == ZoneView::State::exists)
            result.append(zone);
    return result;
}

QList<std::pair<QString, QByteArray>> LocalCloudContainer::zoneEventFiles(const QString &zoneName, const CloudZoneEventFile &event,
                                                                          qint64 position) const {
    const QString folder = deviceFolder() + QLatin1Char('/') + zoneName + QLatin1Char('/');
    const QByteArray bytes = event.bytes();
    CloudFileCheck check;
    check.file = CloudFileCheck::digest(bytes);
    return {{folder + Catalog::positionName(position, QStringLiteral("check")), check.bytes()},
            {folder + Catalog::positionName(position, QStringLiteral("zone")), bytes}};
}

void LocalCloudContainer::writeZoneEvent(const QString &zoneName, const CloudZoneEventFile &event, qint64 position) {
    for (const auto &[path, bytes] : zoneEventFiles(zoneName, event, position))
        writeFile(path, bytes);
}

void LocalCloudContainer::writePositions(const QList<PositionFiles> &positions, qint64 &next) {
    QList<std::pair<QString, QByteArray>> files;
    QSet<QString> folders;
    for (const PositionFiles &position : positions)
        for (const auto &file : position.files) {
            files.append(file);
            folders.insert(QFileInfo(file.first).absolutePath());
        }
    const QString stateFolder = m_stateFile.isEmpty() ? QString() : QFileInfo(m_stateFile).absolutePath();
    for (const QString &folder : std::as_const(folders))
        if (!QDir().mkpath(folder) && folder != stateFolder)   // the state's write tells what is wrong there
            throw containerFolderFailure(m_folder, errno, QStringLiteral("could not make ") + QDir(m_folder).relativeFilePath(folder));
    QString reason;
    qsizetype failed = 0;
    const qsizetype placed = platform::writeFilesAtomicallyInOrder(files, &reason, &failed);
    const int errorNumber = errno;
    qsizetype through = 0;
    for (const PositionFiles &position : positions) {
        through += position.files.size();
        if (through > placed)
            break;
        if (position.written)
            position.written();
        next = position.position + 1;
    }
    if (placed == files.size())
        return;
    if (!m_stateFile.isEmpty() && files.at(failed).first == m_stateFile)
        containerFail(CKError::Code::networkFailure, QStringLiteral("could not write ") + m_stateFile + QStringLiteral(": ") + reason);
    throw containerFolderFailure(m_folder, errorNumber,
                                 QStringLiteral("could not write ") + QDir(m_folder).relativeFilePath(files.at(failed).first)
                                     + QStringLiteral(" (") + reason + QLatin1Char(')'));
}

void LocalCloudContainer::saveZones(const QList<CKRecordZoneID> &zones) {
    const std::lock_guard lock(m_mutex);
    m_lookListing.reset();   // it no longer holds what this instance wrote
    throwInjectedFailure();
    requireFolder();
    const WriteLock writeLock(m_folder);
    const QStringList names = zoneFileNames(zones, true);
    if (names.isEmpty())
        return;
    const Catalog::Listing listing = m_catalog.list(names);
    qint64 position = reservePositions(names.size(), listing.highest.value(m_device));
    try {
        for (const QString &name : std::as_const(names)) {
            writeZoneEvent(name, CloudZoneEventFile{false, m_clock(), std::nullopt}, position);
            m_writtenHere.insert(position, name);
            ++position;
        }
        notePositionWritten(position - 1);
    } catch (...) {
        releasePositions(position);
        throw;
    }
}

void LocalCloudContainer::deleteZones(const QList<CKRecordZoneID> &zones) {
    const std::lock_guard lock(m_mutex);
    m_lookListing.reset();   // it no longer holds what this instance wrote
    throwInjectedFailure();
    requireFolder();
    const WriteLock writeLock(m_folder);
    const QStringList names = zoneFileNames(zones, false);
    if (names.isEmpty())
        return;
    const Catalog::Listing listing = m_catalog.list(names);
    qint64 position = reservePositions(names.size(), listing.highest.value(m_device));
    try {
        for (const QString &name : std::as_const(names)) {
            // The deletion covers what this installation has seen of the zone.
            Positions covers;
            for (const Entry *entry : listing.entriesOfZone(name))
                covers[entry->device] = std::max(covers.value(entry->device), entry->position);
            writeZoneEvent(name, CloudZoneEventFile{true, m_clock(), covers}, position);
            ++position;
        }
        notePositionWritten(position - 1);
    } catch (...) {
        releasePositions(position);
        throw;
    }
}

// -- Records -------------------------------------------------------------------------

void LocalCloudContainer::modifyRecords(const QList<CKRecord> &recordsToSave, const QList<CKRecordID> &recordIDsToDelete) {
    const std::lock_guard lock(m_mutex);
    m_lookListing.reset();   // it no longer holds what this instance wrote
    throwInjectedFailure();
    requireFolder();
    const WriteLock writeLock(m_folder);
    writeZonesAndRecords({}, recordsToSave, recordIDsToDelete);
}

void LocalCloudContainer::saveZonesAndModifyRecords(const QList<CKRecordZoneID> &zonesToSave,
                                                    const QList<CKRecord> &recordsToSave,
                                                    const QList<CKRecordID> &recordIDsToDelete) {
    const std::lock_guard lock(m_mutex);
    m_lookListing.reset();   // it no longer holds what this instance wrote
    throwInjectedFailure();
    requireFolder();
    const WriteLock writeLock(m_folder);
    writeZonesAndRecords(zoneFileNames(zonesToSave, true), recordsToSave, recordIDsToDelete);
}

void LocalCloudContainer::writeZonesAndRecords(const QStringList &zonesToMake, const QList<CKRecord> &recordsToSave,
                                               const QList<CKRecordID> &recordIDsToDelete) {
    // The files are those that saving the zones and then modifying the
    // records would write, one after the other; only the lock, the count of
    // positions and its flushed state are shared.
    QStringList touchedZones = zonesToMake;
    for (const CKRecord &record : recordsToSave)
        touchedZones.append(record.recordID().zoneID.zoneName);
    for (const CKRecordID &id : recordIDsToDelete)
        touchedZones.append(id.zoneID.zoneName);
    touchedZones.removeDuplicates();
    touchedZones.removeIf([](const QString &zone) { return !isSafeFileNameComponent(zone); });
    const Catalog::Listing listing = m_catalog.list(touchedZones);
    QHash<QString, ZoneView> views;
    for (const QString &zone : std::as_const(touchedZones)) {
        ZoneView view = zoneView(listing.entriesOfZone(zone));
        // Made again before the records are written, it outlives what
        // deleted it before.
        if (zonesToMake.contains(zone))
            view.state = ZoneView::State::exists;
        views.insert(zone, std::move(view));
    }

    // Every item is checked before anything is written.
    CKError partial(CKError::Code::partialFailure);
    bool failed = false;
    const auto check = [&](const CKRecordID &id) {
        std::optional<CKError::Code> problem;
        if (!isSafeFileNameComponent(id.zoneID.zoneName) || !isSafeFileNameComponent(id.recordName))
            problem = CKError::Code::unknownItem;
        else if (views.value(id.zoneID.zoneName).state == ZoneView::State::missing)
            problem = CKError::Code::zoneNotFound;
        else if (views.value(id.zoneID.zoneName).state == ZoneView::State::deleted)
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

    // The versions of the call, by zone in order of first appearance, each
    // zone's in one file: a lone one in the one-record form, several in one
    // batch file (one name and one flush for all).
    QStringList zoneOrder;
    QHash<QString, QList<CloudRecordFile>> byZone;
    QHash<QString, Positions> seenOfZone;
    for (const QString &zone : std::as_const(touchedZones)) {
        Positions seen;
        for (const Entry *entry : listing.entriesOfZone(zone))
            seen[entry->device] = std::max(seen.value(entry->device), entry->position);
        seenOfZone.insert(zone, seen);
    }
    const qint64 now = m_clock();
    const auto addVersion = [&](CloudRecordFile file) {
        const QString &zone = file.record.recordID().zoneID.zoneName;
        if (!byZone.contains(zone))
            zoneOrder.append(zone);
        file.seen = seenOfZone.value(zone);
        byZone[zone].append(std::move(file));
    };
    for (const CKRecord &record : recordsToSave)
        addVersion(CloudRecordFile{record, false, m_device, now, std::nullopt});
    // A tombstone keeps the record's type; deleting a record that was never
    // written leaves nothing to mark.
    QHash<QString, QSet<CKRecordID>> deletedByZone;
    for (const CKRecordID &id : recordIDsToDelete)
        deletedByZone[id.zoneID.zoneName].insert(id);
    QHash<CKRecordID, QString> types;
    for (auto it = deletedByZone.cbegin(); it != deletedByZone.cend(); ++it) {
        const auto current = currentVersions(listing.entriesOfZone(it.key()), views.value(it.key()), *it);
        for (auto version = current.cbegin(); version != current.cend(); ++version)
            types.insert(version.key(), version->first.recordType);
    }
    for (const CKRecordID &id : recordIDsToDelete)
        if (types.contains(id))
            addVersion(CloudRecordFile{CKRecord(types.value(id), id), true, m_device, now, std::nullopt});
    if (zoneOrder.isEmpty() && zonesToMake.isEmpty())
        return;

    QByteArray reservedState;
    const qint64 first =
        reservePositions(zonesToMake.size() + zoneOrder.size(), listing.highest.value(m_device), &reservedState);
    qint64 next = first;
    try {
        // Every file of the call is made first and all are flushed to disk
        // together; they appear in the order one by one would have them,
        // after the remembered state that counts their positions.
        QList<PositionFiles> positions;
        if (!reservedState.isNull())
            positions.append({first - 1, {{m_stateFile, reservedState}}, {}});
        qint64 planned = first;
        for (const QString &name : zonesToMake) {
            positions.append({planned, zoneEventFiles(name, CloudZoneEventFile{false, m_clock(), std::nullopt}, planned),
                              [this, planned, name] { m_writtenHere.insert(planned, name); }});
            // The versions written after it had seen it, as a later call's
            // would have.
            for (CloudRecordFile &file : byZone[name])
                if (file.seen)
                    (*file.seen)[m_device] = std::max(file.seen->value(m_device), planned);
            ++planned;
        }
        positions.append(versionFiles(zoneOrder, byZone, planned));
        writePositions(positions, next);
        notePositionWritten(next - 1);
    } catch (...) {
        releasePositions(next);
        throw;
    }
}

QList<LocalCloudContainer::PositionFiles> LocalCloudContainer::versionFiles(const QStringList &zoneOrder,
                                                                          QHash<QString, QList<CloudRecordFile>> &byZone,
                                                                          qint64 &position) {
    QList<PositionFiles> positions;
    for (const QString &zone : std::as_const(zoneOrder)) {
        QList<CloudRecordFile> versions = byZone.take(zone);
        const QString zoneFolder = deviceFolder() + QLatin1Char('/') + zone;
        PositionFiles files;
        files.position = position;
        CloudFileCheck check;
        // Assets first, each under a fresh name, so the record file never
        // names a file that is not there yet.
        for (CloudRecordFile &file : versions) {
            QList<std::pair<QString, QString>> assets;   // (field, source path)
            for (auto it = file.record.fields().cbegin(); it != file.record.fields().cend(); ++it)
                if (const auto *asset = std::get_if<CKAsset>(&it.value()))
                    assets.append({it.key(), asset->fileURL.toLocalFile()});
            for (const auto &[field, sourcePath] : std::as_const(assets)) {
                QFile source(sourcePath);
                if (!source.open(QIODevice::ReadOnly))
                    containerFail(CKError::Code::unknownItem, QStringLiteral("asset file missing"));
                const QByteArray bytes = source.readAll();
                const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces);
                const QString target = zoneFolder + QStringLiteral("/assets/") + name;
                files.files.append({target, bytes});
                check.assets.insert(name, CloudFileCheck::digest(bytes));
                file.record.setValue(field, CKAsset{QUrl::fromLocalFile(target)});
            }
        }
        const bool single = versions.size() == 1;
        const QByteArray bytes = single ? versions.first().bytes() : CloudRecordFile::batchBytes(versions);
        check.file = CloudFileCheck::digest(bytes);
        files.files.append({zoneFolder + QLatin1Char('/') + Catalog::positionName(position, QStringLiteral("check")), check.bytes()});
        const Catalog::Entry written{m_device, zone, Catalog::positionName(position, single ? QStringLiteral("record") : QStringLiteral("batch")),
                                     position, single ? Catalog::Kind::record : Catalog::Kind::batch};
        files.files.append({zoneFolder + QLatin1Char('/') + written.name, bytes});
        const bool saved = std::none_of(versions.cbegin(), versions.cend(), [](const CloudRecordFile &file) { return file.isDeleted; });
        const qint64 size = bytes.size();
        auto kept = std::make_shared<QList<CloudRecordFile>>(std::move(versions));
        files.written = [this, saved, written, zone, size, kept] {
            if (saved)
                m_writtenHere.insert(written.position, zone);
            m_catalog.rememberWritten(written, std::move(*kept), size);
        };
        positions.append(std::move(files));
        ++position;
    }
    return positions;
}

QHash<CKRecordID, CKRecord> LocalCloudContainer::fetchRecords(const QList<CKRecordID> &recordIDs) {
    const std::lock_guard lock(m_mutex);
    throwInjectedFailure();
    requireFolder();
    QHash<QString, QSet<CKRecordID>> byZone;
    for (const CKRecordID &id : recordIDs)
        if (isSafeFileNameComponent(id.zoneID.zoneName))
            byZone[id.zoneID.zoneName].insert(id);
    const Catalog::Listing listing = m_catalog.list(byZone.keys());
    QHash<CKRecordID, CKRecord> result;
    for (auto zone = byZone.cbegin(); zone != byZone.cend(); ++zone) {
        const QList<const Entry *> entries = listing.entriesOfZone(zone.key());
        const ZoneView view = zoneView(entries);
        if (view.state != ZoneView::State::exists)
            continue;
        const auto current = currentVersions(entries, view, *zone);
        for (auto it = current.cbegin(); it != current.cend(); ++it) {
            if (it->first.isDeleted)
                continue;
            const auto inspection = m_catalog.inspect(*it->second, true);
            if (inspection.state == State::whole && it->first.index < inspection.records.size())
                result.insert(it.key(), inspection.records.at(it->first.index).record);
        }
    }
    return result;
}

// -- Changes -------------------------------------------------------------------------

LocalCloudContainer::DatabaseChanges LocalCloudContainer::databaseChanges(const QByteArray &sinceToken) {
    const std::lock_guard lock(m_mutex);
    throwInjectedFailure();
    requireFolder();
    const QString currentEpoch = epoch();
    const ContainerToken since = readContainerToken(sinceToken, currentEpoch);
    // Only the names of what a reader has not seen are looked at, and of
    // those only the zone events are read.
    const auto listed = std::make_shared<const Catalog::Listing>(m_catalog.list());
    const Catalog::Listing &listing = *listed;
    m_lookListing = listed;
    m_lookListedAt = std::chrono::steady_clock::now();
    // Positions a token has gone past are looked at again only from an
    // older token, which then reads them back: correct, only slower.
    m_writtenHere.removeIf([&since, this](const auto &written) { return written.key() <= since.reached.value(m_device); });
    ContainerToken reached;
    QSet<QString> touched;
    QSet<QString> deletedSince;
    for (const QString &device : tokenDevices(since, listing)) {
        const qint64 highest = listing.highest.value(device);
        reached.reached.insert(device, std::max(since.reached.value(device), highest));
        for (const qint64 position : positionsToLookAt(since, device, listing)) {
            const Entry *entry = listing.entry(device, position);
            if (!entry) {
                reached.awaited[device].insert(position);   // not here yet
                continue;
            }
            // What this instance wrote itself, making zones and saving
            // records, tells it nothing new: its writer's next look (before
            // each upload) would read back a whole zone for nothing. A reader
            // that starts from the beginning still gets everything.
            if (device == m_device && !sinceToken.isEmpty()) {
                const auto written = m_writtenHere.constFind(position);
                if (written != m_writtenHere.cend() && *written == entry->zone)
                    continue;
            }
            touched.insert(entry->zone);
            if (entry->kind == Kind::zone) {
                const auto inspection = m_catalog.inspect(*entry);
                if (inspection.state == State::whole && inspection.zoneEvent->isDeleted)
                    deletedSince.insert(entry->zone);
            }
        }
    }
    for (const QString &zone : since.recheck)
        touched.insert(zone);
    QStringList zones(touched.cbegin(), touched.cend());
    zones.sort();

    DatabaseChanges result;
    for (const QString &zone : std::as_const(zones)) {
        if (!isSafeFileNameComponent(zone))
            continue;
        const ZoneView view = zoneView(listing.entriesOfZone(zone));
        if (deletedSince.contains(zone))
            result.deletedZones.append(CKRecordZoneID{zone});
        if (view.state == ZoneView::State::exists)
            result.changedZones.append(CKRecordZoneID{zone});
    }
    result.zonesToWriteAgain = answerReports(listing);

    QSet<QString> recheck = m_zonesAwaitingFiles;
    for (const QString &zone : since.recheck)
        if (!m_zonesLookedAt.contains(zone))
            recheck.insert(zone);
    m_zonesLookedAt.clear();
    reached.recheck = QStringList(recheck.cbegin(), recheck.cend());
    reached.recheck.sort();
    result.token = containerTokenBytes(currentEpoch, reached);
    return result;
}

LocalCloudContainer::ZoneChanges LocalCloudContainer::zoneChanges(const CKRecordZoneID &zone, const QByteArray &sinceToken) {
    const std::lock_guard lock(m_mutex);
    throwInjectedFailure();
    requireFolder();
    const QString currentEpoch = epoch();
    const ContainerToken since = readContainerToken(sinceToken, currentEpoch);
    if (!isSafeFileNameComponent(zone.zoneName))
        containerFail(CKError::Code::zoneNotFound);
    // The zones a look at the database named are read right after it: its
    // listing serves for the other zones and only this one is listed afresh
    // (listing the whole folder for each zone cost a first download more
    // than reading the zones). A position that arrived since in another
    // zone is awaited, and found there by the next look.
    const bool recent = m_lookListing && std::chrono::steady_clock::now() - m_lookListedAt <= lookListingLifetime;
    const Catalog::Listing listing = recent ? m_catalog.relisted(*m_lookListing, zone.zoneName) : m_catalog.list();
    const QList<const Entry *> zoneEntries = listing.entriesOfZone(zone.zoneName);
    const ZoneView view = zoneView(zoneEntries);
    if (view.state == ZoneView::State::missing)
        containerFail(CKError::Code::zoneNotFound, zone.zoneName.left(100));
    if (view.state == ZoneView::State::deleted)
        containerFail(CKError::Code::userDeletedZone, zone.zoneName.left(100));
    // Records read under a token from before a deletion of the zone are no
    // longer what it holds: the reader starts again.
    if (!sinceToken.isEmpty()) {
        for (const ZoneView::Deletion &deletion : view.deletions)
            if (deletion.position > since.reached.value(deletion.device) || since.awaited.value(deletion.device).contains(deletion.position))
                containerFail(CKError::Code::changeTokenExpired, zone.zoneName.left(100));
    }

    ZoneChanges result;
    ContainerToken reached;
    QSet<CKRecordID> touched;
    QHash<const Entry *, QList<CloudRecordFile>> read;   // the files read whole in this call
    QList<CloudReadFailureReport::Entry> failures;
    bool awaitingFiles = false;
    for (const QString &device : tokenDevices(since, listing)) {
        const qint64 highest = listing.highest.value(device);
        reached.reached.insert(device, std::max(since.reached.value(device), highest));
        for (const qint64 position : positionsToLookAt(since, device, listing)) {
            const Entry *entry = listing.entry(device, position);
            if (!entry) {
                reached.awaited[device].insert(position);   // not here yet, in whichever zone it is
                continue;
            }
            if (entry->zone != zone.zoneName)
                continue;
            auto inspection = m_catalog.inspect(*entry, entry->kind != Kind::zone);
            if (inspection.state == State::arriving) {
                reached.awaited[device].insert(position);
                awaitingFiles = true;
                if (!since.awaited.value(device).contains(position))
                    result.heldBack.append(entry->relativePath() + QStringLiteral(": ") + inspection.problem);
                if (!inspection.missingAssets.isEmpty())
                    failures.append({device, entry->zone, position, CloudReadFailureReport::Entry::Kind::assetMissing});
            } else if (inspection.state == State::damaged) {
                result.unreadable.append({device, entry->zone, entry->relativePath(), inspection.problem});
                failures.append({device, entry->zone, position, CloudReadFailureReport::Entry::Kind::damaged});
            } else if (entry->kind != Kind::zone) {
                for (const CloudRecordFile &record : std::as_const(inspection.records))
                    touched.insert(record.record.recordID());
                read.insert(entry, std::move(inspection.records));
            }
        }
    }

    const auto current = currentVersions(zoneEntries, view, touched);
    QList<CKRecordID> ids = current.keys();
    std::sort(ids.begin(), ids.end(), [](const CKRecordID &a, const CKRecordID &b) { return a.recordName < b.recordName; });
    for (const CKRecordID &id : std::as_const(ids)) {
        const auto &[version, entry] = current.value(id);
        if (version.isDeleted) {
            result.deletedRecordIDs.append(id);
            continue;
        }
        QList<CloudRecordFile> records = read.value(entry);
        if (records.isEmpty())
            records = m_catalog.inspect(*entry, true).records;
        if (version.index >= records.size())
            continue;
        result.changedRecords.append(records.at(version.index).record);
        result.origins.insert(id, relativeOrigin(*entry));
    }
    if (!failures.isEmpty())
        noteUnreadable(failures);
    if (awaitingFiles)
        m_zonesAwaitingFiles.insert(zone.zoneName);
    else
        m_zonesAwaitingFiles.remove(zone.zoneName);
    m_zonesLookedAt.insert(zone.zoneName);
    result.token = containerTokenBytes(currentEpoch, reached);
    return result;
}

// -- Reports of unreadable files ---------------------------------------------------------

void LocalCloudContainer::noteUnreadable(const QList<CloudReadFailureReport::Entry> &entries) {
    // A courtesy to the writers: a reader that cannot write its note (a
    // read-only folder) still reads.
    try {
        noteUnreadableUnderLock(entries);
    } catch (const CKError &) {
    }
}

void LocalCloudContainer::noteUnreadableUnderLock(const QList<CloudReadFailureReport::Entry> &entries) {
    const WriteLock writeLock(m_folder);
    const QString path = deviceFolder() + QLatin1Char('/') + unreadableReportName;
    QFile file(path);
    CloudReadFailureReport report = file.open(QIODevice::ReadOnly) ? CloudReadFailureReport::read(file.readAll())
                                                                   : CloudReadFailureReport();
    file.close();
    bool added = false;
    for (const CloudReadFailureReport::Entry &entry : entries)
        added = report.add(entry) || added;
    if (added)
        writeFile(path, report.bytes());
}

QList<CKRecordZoneID> LocalCloudContainer::answerReports(const Catalog::Listing &listing) {
    QList<std::pair<QString, CloudReadFailureReport::Entry>> asked;   // (reader, entry)
    for (const QString &reader : listing.devices) {
        QFile file(m_catalog.devicesPath() + QLatin1Char('/') + reader + QLatin1Char('/') + unreadableReportName);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const CloudReadFailureReport::Entry &entry : CloudReadFailureReport::read(file.readAll()).entries)
            if (entry.device == m_device)
                asked.append({reader, entry});
    }
    if (asked.isEmpty())
        return {};
    LocalCloudContainerState state = loadState();
    asked.removeIf([&state](const auto &pair) { return state.answeredReports.contains(pair.first + QLatin1Char(':') + pair.second.key()); });
    if (asked.isEmpty())
        return {};

    QSet<QString> zones;
    for (const auto &[reader, entry] : std::as_const(asked)) {
        // What this installation's own copy of the file is decides: gone or
        // damaged since it was written, it is written again; still whole
        // here, the reader's copy was damaged on its way and a new copy
        // helps; but a file written unreadable would only be written
        // unreadable again.
        const Entry *own = listing.entry(m_device, entry.position);
        bool writeAgain = true;
        if (own && own->zone == entry.zone) {
            const auto inspection = m_catalog.inspect(*own);
            if (inspection.state == State::damaged)
                writeAgain = !inspection.matchesCheck;
            else if (inspection.state == State::whole)
                writeAgain = entry.kind == CloudReadFailureReport::Entry::Kind::damaged;
        }
        if (writeAgain)
            zones.insert(entry.zone);
    }
    try {
        // The state is shared with this library's other processes, which
        // change it under the lock. Not kept, the reports are answered again.
        const WriteLock writeLock(m_folder);
        LocalCloudContainerState current = loadState();
        for (const auto &[reader, entry] : std::as_const(asked))
            current.answeredReports.insert(reader + QLatin1Char(':') + entry.key());
        storeState(current);
    } catch (const CKError &) {
    }
    QStringList sorted(zones.cbegin(), zones.cend());
    sorted.sort();
    QList<CKRecordZoneID> result;
    for (const QString &name : std::as_const(sorted))
        result.append(CKRecordZoneID{name});
    return result;
}

} // namespace platform
