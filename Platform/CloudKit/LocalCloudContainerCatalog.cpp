/*
 * Lists the container's plain files and tells what each one holds, so that its caller can tell
 * whole, awaited and damaged files apart. A pass over the folders yields a listing whose entries
 * are indexed by device, position and zone; an entry is then inspected, which reads it from disk
 * only when neither of two memories can answer. One memory holds the records of files just
 * written, up to a bound, and the other the verdict on files already read. Both are keyed by
 * relative path and trusted only while the file's signature is unchanged. There is no locking
 * here, so calls that touch the memories must be serialised by the caller.
 */
#include "Platform/CloudKit/LocalCloudContainerCatalog.h"

#include <QDir>
#include <QFile>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <utility>

namespace platform {

namespace {

// Part of both the relative paths that key the memories and the absolute paths that are listed, so
// the two stay in agreement only while both use this constant.
const QString catalogDevicesFolder = QStringLiteral("devices");

// Only files the container wrote itself are read: a position of sixteen
// digits and a known extension. A sync tool's "(conflicted copy)" or ".tmp"
// file never matches, nor does a check file beside an entry.
std::optional<std::pair<qint64, LocalCloudContainerCatalog::Kind>> catalogEntryName(const QString &name) {
    using Kind = LocalCloudContainerCatalog::Kind;
    // A name must be longer than the digits, which also makes the `sliced` below valid.
    // "0000000000000042.batch" gives position 42 and kind batch; "42.batch" is too short and is
    // ignored.
    constexpr qsizetype digits = 16;
    if (name.size() <= digits)
        return std::nullopt;
    const QStringView suffix = QStringView(name).sliced(digits);
    Kind kind;
    if (suffix == QLatin1String(".zone"))
        kind = Kind::zone;
    else if (suffix == QLatin1String(".record"))
        kind = Kind::record;
    else if (suffix == QLatin1String(".batch"))
        kind = Kind::batch;
    else
        return std::nullopt;
    // Sixteen digits reach at most 9999999999999999, far below the limit of qint64, so the sum
    // cannot overflow. Comparing with '0' and '9' directly keeps out the digits of other scripts.
    qint64 position = 0;
    for (qsizetype index = 0; index < digits; ++index) {
        const char16_t c = name.at(index).unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        position = position * 10 + (c - u'0');
    }
    return std::make_pair(position, kind);
}

/// The files, or the folders, in a folder by name, hidden ones left out. Read
/// straight from the directory, which tells most entries' kind without a
/// look at each file: the container lists its folders on every call.
QStringList catalogFolderEntries(const QString &path, bool folders) {
    QStringList names;
    // A folder that is missing or cannot be opened gives an empty list, just as an empty folder
    // does. Listing a zone that a device does not have relies on this.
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
        // Some file systems do not tell an entry's kind, and a link says nothing of its target.
        // Both need a real look, which follows links; an entry that has vanished or a link that
        // leads nowhere is left out.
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
    // The directory gives its entries in no fixed order. Sorting makes listings repeatable: which
    // of two files at one position counts, and where `relisted` puts a zone, both depend on name
    // order.
    names.sort();
    return names;
}

/// What tells one state of a file from another: a file written again, or
/// changed in place, differs in one of these.
struct FileSignature {
    // No real file has size -1, so a default signature stands for "not there" and never equals
    // that of an empty file.
    qint64 size = -1;
    qint64 modified = 0;   // nanoseconds
    quint64 inode = 0;
    friend bool operator==(const FileSignature &, const FileSignature &) = default;
};

std::optional<FileSignature> signatureOf(const QString &path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    // Seconds are widened before they are multiplied: 1700000000 s becomes 1.7e18 ns, which fits
    // in qint64 (about 9.2e18) but not in 32 bits.
    return FileSignature{qint64(status.st_size), qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec,
                         quint64(status.st_ino)};
}

// An empty file gives empty bytes, not nullopt. The error is looked at after `readAll` because
// that call returns what it got so far when reading fails midway, and such a part must not pass
// for the whole file.
std::optional<QByteArray> readWholeFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

} // namespace

// Unlike `Remembered`, this keeps the records with their fields, which is why its `size` is
// counted against a bound.
struct LocalCloudContainerCatalog::Written {
    FileSignature signature;
    QList<CloudRecordFile> records;
    qint64 size = 0;
};

// The check file has a signature of its own because it takes part in the verdict: if it appears or
// changes later, the same data file may be judged differently and has to be read again.
struct LocalCloudContainerCatalog::Remembered {
    FileSignature signature;
    FileSignature checkSignature;   // size -1 when there was no check file
    Inspection inspection;          // whole or damaged, without records
};

QString LocalCloudContainerCatalog::Entry::relativePath() const {
    return catalogDevicesFolder + QLatin1Char('/') + device + QLatin1Char('/') + zone + QLatin1Char('/') + name;
}

// The pointer leads into this listing's `entries`, so the listing must outlive it and must not be
// added to meanwhile. A null result means that the position is not among the zones listed, not
// that the file is nowhere on disk.
const LocalCloudContainerCatalog::Entry *LocalCloudContainerCatalog::Listing::entry(const QString &device,
                                                                                      qint64 position) const {
    const auto positions = entryAtPosition.constFind(device);
    if (positions == entryAtPosition.cend())
        return nullptr;
    const auto found = positions->constFind(position);
    return found == positions->cend() ? nullptr : &entries.at(*found);
}

// Keeps the order of the listing: device by device, and within a device by file name, hence by
// position. The pointers are bound to the listing as those of `entry` are.
QList<const LocalCloudContainerCatalog::Entry *> LocalCloudContainerCatalog::Listing::entriesOfZone(const QString &zone) const {
    QList<const Entry *> result;
    for (const qsizetype index : entriesByZone.value(zone))
        result.append(&entries.at(index));
    return result;
}

LocalCloudContainerCatalog::LocalCloudContainerCatalog(QString folder) : m_folder(std::move(folder)) {}

QString LocalCloudContainerCatalog::devicesPath() const { return QDir(m_folder).filePath(catalogDevicesFolder); }

QString LocalCloudContainerCatalog::zonePath(const QString &device, const QString &zone) const {
    return devicesPath() + QLatin1Char('/') + device + QLatin1Char('/') + zone;
}

// Padding makes name order equal position order: 9 becomes "0000000000000009" and sorts before
// "0000000000000010". The check file's name is built here too, from the same position as the file
// it belongs to.
QString LocalCloudContainerCatalog::positionName(qint64 position, const QString &extension) {
    return QStringLiteral("%1.%2").arg(position, 16, 10, QLatin1Char('0')).arg(extension);
}

// These spellings, with a dot before them, must stay the ones `catalogEntryName` accepts, or files
// named with them would not be listed.
QString LocalCloudContainerCatalog::extension(Kind kind) {
    switch (kind) {
    case Kind::zone: return QStringLiteral("zone");
    case Kind::record: return QStringLiteral("record");
    case Kind::batch: return QStringLiteral("batch");
    }
    return {};
}

namespace {

void listZone(LocalCloudContainerCatalog::Listing &listing, const QString &zonePath, const QString &device,
              const QString &zone) {
    for (const QString &name : catalogFolderEntries(zonePath, false)) {
        const auto parsed = catalogEntryName(name);
        if (!parsed)
            continue;
        // Positions are counted per device, not per zone, so this also catches a position already
        // taken in a zone listed before. Within one zone, "0000000000000007.batch" sorts before
        // "0000000000000007.record", so the batch is kept.
        auto &positions = listing.entryAtPosition[device];
        if (positions.contains(parsed->first))
            continue;   // two files at one position: the first by name counts
        // The index is the size before the append, so both indexes must be filled in before the
        // entry itself is added.
        positions.insert(parsed->first, listing.entries.size());
        listing.entriesByZone[zone].append(listing.entries.size());
        listing.entries.append({device, zone, name, parsed->first, parsed->second});
        listing.highest[device] = std::max(listing.highest.value(device), parsed->first);
    }
}

} // namespace

// A device is named in `devices` even when it has no entry in the zones asked for. With
// `onlyZones`, `highest` covers those zones only and may be lower than the device's real highest
// position.
LocalCloudContainerCatalog::Listing LocalCloudContainerCatalog::list(const std::optional<QStringList> &onlyZones) const {
    Listing listing;
    const QString devices = devicesPath();
    for (const QString &device : catalogFolderEntries(devices, true)) {
        if (!isSafeFileNameComponent(device))
            continue;
        listing.devices.append(device);
        const QString deviceFolder = devices + QLatin1Char('/') + device;
        const QStringList zones = onlyZones ? *onlyZones : catalogFolderEntries(deviceFolder, true);
        for (const QString &zone : zones)
            if (isSafeFileNameComponent(zone))
                listZone(listing, deviceFolder + QLatin1Char('/') + zone, device, zone);
    }
    return listing;
}

// Merges the earlier entries, taken from memory, with one zone read from disk. Device folders are
// listed again: a device that has gone drops out with its entries, and a new one appears with only
// the files of `zone`.
LocalCloudContainerCatalog::Listing LocalCloudContainerCatalog::relisted(const Listing &earlier, const QString &zone) const {
    QHash<QString, QList<qsizetype>> earlierOfDevice;
    for (qsizetype index = 0; index < earlier.entries.size(); ++index)
        earlierOfDevice[earlier.entries.at(index).device].append(index);
    Listing listing;
    const QString devices = devicesPath();
    // Indexes are built anew, since an entry's place in `earlier` is not its place here.
    const auto add = [&listing](const Entry &entry) {
        auto &positions = listing.entryAtPosition[entry.device];
        if (positions.contains(entry.position))
            return;   // two files at one position: the first by name counts
        positions.insert(entry.position, listing.entries.size());
        listing.entriesByZone[entry.zone].append(listing.entries.size());
        listing.entries.append(entry);
        listing.highest[entry.device] = std::max(listing.highest.value(entry.device), entry.position);
    };
    for (const QString &device : catalogFolderEntries(devices, true)) {
        if (!isSafeFileNameComponent(device))
            continue;
        listing.devices.append(device);
        // Zones in name order, as a whole listing takes them: the zone
        // listed afresh goes where its name puts it.
        bool listedAfresh = false;
        const auto listAfresh = [&] {
            // Makes the closure run once per device, however often it is called below.
            if (std::exchange(listedAfresh, true))
                return;
            Listing fresh;
            listZone(fresh, devices + QLatin1Char('/') + device + QLatin1Char('/') + zone, device, zone);
            for (const Entry &entry : std::as_const(fresh.entries))
                add(entry);
        };
        // Earlier entries come in zone order. With A and C remembered and B asked for, A is added,
        // the first entry of C triggers the listing of B, and then C follows. Old entries of B
        // itself are skipped, so files that have gone do not linger.
        for (const qsizetype index : earlierOfDevice.value(device)) {
            const Entry &entry = earlier.entries.at(index);
            if (entry.zone == zone)
                continue;
            if (zone < entry.zone)
                listAfresh();
            add(entry);
        }
        // Needed when no remembered zone sorts after `zone`, or when the device had no earlier
        // entries; otherwise it does nothing.
        listAfresh();
    }
    return listing;
}

LocalCloudContainerCatalog::Listing LocalCloudContainerCatalog::listDevice(const QString &device) const {
    Listing listing;
    const QString deviceFolder = devicesPath() + QLatin1Char('/') + device;
    listing.devices.append(device);
    for (const QString &zone : catalogFolderEntries(deviceFolder, true))
        if (isSafeFileNameComponent(zone))
            listZone(listing, deviceFolder + QLatin1Char('/') + zone, device, zone);
    return listing;
}

// The four go together: the order names the keys of `m_written` and the size is the sum of its
// entries, so clearing only some would upset the eviction in `rememberWritten`.
void LocalCloudContainerCatalog::forget() {
    m_remembered.clear();
    m_written.clear();
    m_writtenOrder.clear();
    m_writtenSize = 0;
}

// Call it once the file stands under its final name, because the signature is taken from the disk.
// A file that is not there or is larger than 64 MiB is simply not remembered and will be read when
// it is inspected.
void LocalCloudContainerCatalog::rememberWritten(const Entry &entry, QList<CloudRecordFile> records, qint64 size) {
    constexpr qint64 bound = qint64(64) * 1024 * 1024;
    const std::optional<FileSignature> signature = signatureOf(QDir(m_folder).filePath(entry.relativePath()));
    if (!signature || size > bound)
        return;
    const QString relative = entry.relativePath();
    // An older entry for the same path is taken out first; otherwise its size would count twice
    // and its path would stand twice in the order.
    if (const auto old = m_written.take(relative)) {
        m_writtenSize -= old->size;
        m_writtenOrder.removeOne(relative);
    }
    // Drops the oldest first. With entries of 40 and 20 MiB held and 10 to come, 70 exceeds 64, so
    // the 40 goes and 30 remain in the end. As `size` alone is within the bound, emptying the list
    // always makes enough room.
    while (m_writtenSize + size > bound && !m_writtenOrder.isEmpty()) {
        if (const auto oldest = m_written.take(m_writtenOrder.takeFirst()))
            m_writtenSize -= oldest->size;
    }
    m_written.insert(relative, std::make_shared<Written>(Written{*signature, std::move(records), size}));
    m_writtenOrder.append(relative);
    m_writtenSize += size;
}

// Asks the memory of written files first, then that of verdicts, and only then calls `read`. Each
// answer that is whole or damaged refreshes or comes from the verdicts, so later calls without
// records can be answered cheaply.
LocalCloudContainerCatalog::Inspection LocalCloudContainerCatalog::inspect(const Entry &entry, bool withRecords) {
    const QString relative = entry.relativePath();
    const QString path = QDir(m_folder).filePath(relative);
    const QString checkPath = zonePath(entry.device, entry.zone) + QLatin1Char('/') + positionName(entry.position, QStringLiteral("check"));
    // Taken before the file is read: should the file change during the reading, the remembered
    // signature is the old one, and the next call sees a difference and reads again.
    const std::optional<FileSignature> signature = signatureOf(path);
    if (const auto written = m_written.constFind(relative); written != m_written.cend()) {
        // Its assets may have gone since (they are files of their own).
        bool assetsThere = true;
        for (const CloudRecordFile &record : (*written)->records)
            for (const CKRecordValue &value : record.record.fields())
                if (const auto *asset = std::get_if<CKAsset>(&value))
                    assetsThere = assetsThere && QFile::exists(asset->fileURL.toLocalFile());
        // Both the file's state and its assets must hold, since the file's signature says nothing
        // about assets.
        if (signature && (*written)->signature == *signature && assetsThere) {
            Inspection inspection;
            inspection.state = Inspection::State::whole;
            const QList<CloudRecordFile> &records = (*written)->records;
            inspection.time = records.isEmpty() ? 0 : records.first().time;
            for (qsizetype index = 0; index < records.size(); ++index) {
                const CloudRecordFile &record = records.at(index);
                inspection.versions.append({record.record.recordID(), record.record.recordType(), record.isDeleted,
                                            record.device, record.time, record.seen, entry.position, index});
            }
            // Records are handed over once and then dropped to free their share of the bound. The
            // size is subtracted before the removal because `written` is no longer valid after it.
            if (withRecords) {
                inspection.records = records;
                m_writtenSize -= (*written)->size;
                m_written.remove(relative);
                m_writtenOrder.removeOne(relative);
            }
            // Leaves a verdict behind without the fields, so that the next call without records
            // still need not read the file.
            auto remembered = std::make_shared<Remembered>();
            remembered->signature = *signature;
            remembered->checkSignature = signatureOf(checkPath).value_or(FileSignature{});
            remembered->inspection = inspection;
            remembered->inspection.records.clear();
            m_remembered.insert(relative, std::move(remembered));
            return inspection;
        }
        // The file has changed or an asset is gone, so what was written no longer vouches for it;
        // the entry is dropped and the disk decides.
        m_writtenSize -= (*written)->size;
        m_written.remove(relative);
        m_writtenOrder.removeOne(relative);
    }
    const FileSignature checkSignature = signatureOf(checkPath).value_or(FileSignature{});
    if (signature) {
        const auto found = m_remembered.constFind(relative);
        // Records are never kept in this memory, so a whole record or batch file must be read
        // again when they are wanted. A damaged file has none to give and a zone file holds an
        // event instead, so for these the remembered answer is complete.
        if (found != m_remembered.cend() && (*found)->signature == *signature && (*found)->checkSignature == checkSignature
            && (!withRecords || (*found)->inspection.state != Inspection::State::whole || entry.kind == Kind::zone))
            return (*found)->inspection;
    }
    Inspection inspection = read(entry, withRecords);
    // An arriving file is not remembered: the asset it waits for can come without changing the
    // signature of the file or its check, and a remembered verdict would then hide that it has
    // become whole.
    if (signature && inspection.state != Inspection::State::arriving) {
        auto remembered = std::make_shared<Remembered>();
        remembered->signature = *signature;
        remembered->checkSignature = checkSignature;
        remembered->inspection = inspection;
        remembered->inspection.records.clear();
        m_remembered.insert(relative, std::move(remembered));
    } else {
        m_remembered.remove(relative);
    }
    return inspection;
}

// Goes from the file's bytes to its check, its contents, its owner and last its assets. The state
// starts as arriving, so a return that does not set it means the file is still awaited.
LocalCloudContainerCatalog::Inspection LocalCloudContainerCatalog::read(const Entry &entry, bool withRecords) const {
    using State = Inspection::State;
    Inspection inspection;
    const QString folder = zonePath(entry.device, entry.zone);
    const std::optional<QByteArray> bytes = readWholeFile(folder + QLatin1Char('/') + entry.name);
    if (!bytes) {
        inspection.problem = QStringLiteral("it cannot be opened");
        return inspection;
    }
    std::optional<CloudFileCheck> check;
    if (const std::optional<QByteArray> checkBytes =
            readWholeFile(folder + QLatin1Char('/') + positionName(entry.position, QStringLiteral("check"))))
        check = CloudFileCheck::read(*checkBytes);
    // Without a usable check there is no verdict, which is kept apart from a verdict that the
    // bytes differ.
    const std::optional<CloudFileCheck::Verdict> verdict =
        check ? std::optional(CloudFileCheck::compare(check->file, *bytes)) : std::nullopt;
    // A file that cannot be read is on its way while it is shorter than its
    // writer wrote it (or nothing says how long that was); at its whole
    // length it is damaged.
    const auto unreadable = [&](const QString &reason) {
        inspection.problem = reason;
        inspection.matchesCheck = verdict == CloudFileCheck::Verdict::matches;
        // If the check names 500 bytes and 300 are there, the file is arriving. With all 500 there
        // it is damaged, and `matchesCheck` then tells whether it was written that way or changed
        // afterwards.
        inspection.state = !verdict || verdict == CloudFileCheck::Verdict::shorter ? State::arriving : State::damaged;
        return inspection;
    };
    const auto damaged = [&](const QString &reason) {
        inspection.problem = reason;
        inspection.matchesCheck = verdict == CloudFileCheck::Verdict::matches;
        inspection.state = State::damaged;
        return inspection;
    };
    const QString differs = QStringLiteral("its bytes are not the ones written");

    if (entry.kind == Kind::zone) {
        try {
            inspection.zoneEvent = CloudZoneEventFile::read(*bytes);
        } catch (const CloudRecordFileError &error) {
            return unreadable(error.description());
        }
        // Changed bytes may still parse, so parsing alone is not enough when there is a check.
        // Without one, a file that parses is accepted.
        if (verdict && verdict != CloudFileCheck::Verdict::matches)
            return damaged(differs);
        inspection.time = inspection.zoneEvent->time;
        inspection.state = State::whole;
        return inspection;
    }

    QList<CloudRecordFile> records;
    const QString assetFolder = folder + QStringLiteral("/assets");
    try {
        // Both kinds end up in one list, a record file as a batch of one, so that everything below
        // serves both.
        if (entry.kind == Kind::batch)
            records = CloudRecordFile::readBatch(*bytes, assetFolder);
        else
            records.append(CloudRecordFile::read(*bytes, assetFolder));
    } catch (const CloudRecordFileError &error) {
        return unreadable(error.description());
    }
    if (verdict && verdict != CloudFileCheck::Verdict::matches)
        return damaged(differs);
    // A version takes its device from the record but its position from the entry. The two must
    // name the same installation, or the version would point at a position in someone else's
    // count.
    for (const CloudRecordFile &record : std::as_const(records))
        if (record.device != entry.device || record.record.recordID().zoneID.zoneName != entry.zone)
            return damaged(QStringLiteral("it holds a record of another installation or zone"));

    // Every asset it names must be there, and be what was written.
    QStringList missing;
    for (const CloudRecordFile &record : std::as_const(records)) {
        for (const CKRecordValue &value : record.record.fields()) {
            const auto *asset = std::get_if<CKAsset>(&value);
            if (!asset)
                continue;
            const QString assetPath = asset->fileURL.toLocalFile();
            const QString name = assetPath.section(QLatin1Char('/'), -1);
            // The iterator is default-constructed when there is no check, so `!check` has to be
            // tested before it is compared.
            const auto written = check ? check->assets.constFind(name) : QHash<QString, CloudFileCheck::Digest>::const_iterator();
            if (!check || written == check->assets.cend()) {
                // With no digest to compare against, being there is all that can be asked of the
                // asset.
                if (!QFile::exists(assetPath))
                    missing.append(name);
                continue;
            }
            const std::optional<QByteArray> assetBytes = readWholeFile(assetPath);
            // An asset that is missing or cannot be opened counts as shorter, so it is awaited
            // like one that has come only in part.
            const CloudFileCheck::Verdict assetVerdict =
                assetBytes ? CloudFileCheck::compare(*written, *assetBytes) : CloudFileCheck::Verdict::shorter;
            if (assetVerdict == CloudFileCheck::Verdict::shorter)
                missing.append(name);
            else if (assetVerdict == CloudFileCheck::Verdict::differs) {
                // Returns at once even if other assets are still missing, because their arrival
                // could not make the file whole. `damaged` sets `matchesCheck` from the file's own
                // bytes, which may be fine, so it is cleared afterwards.
                damaged(QStringLiteral("its asset ") + name + QStringLiteral(" is not the one written"));
                inspection.matchesCheck = false;   // changed since it was written
                return inspection;
            }
        }
    }
    // The state is left at arriving. All missing names have been gathered by now, so the problem
    // lists every one, not just the first.
    if (!missing.isEmpty()) {
        inspection.missingAssets = missing;
        inspection.problem = QStringLiteral("its asset has not arrived: ") + missing.join(QStringLiteral(", "));
        return inspection;
    }

    inspection.state = State::whole;
    inspection.time = records.isEmpty() ? 0 : records.first().time;
    // `versions` and `records` run in the same order, so a version's `index` finds its record in a
    // later reading with records.
    for (qsizetype index = 0; index < records.size(); ++index) {
        const CloudRecordFile &record = records.at(index);
        inspection.versions.append({record.record.recordID(), record.record.recordType(), record.isDeleted, record.device,
                                    record.time, record.seen, entry.position, index});
    }
    // Comes last because the versions above are built from `records`, which is empty once moved.
    if (withRecords)
        inspection.records = std::move(records);
    return inspection;
}

} // namespace platform
