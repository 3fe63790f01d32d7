/*
 * Turns one version of a record, or a batch of them, into CBOR and back. `bytes()` writes a keyed
 * map that `read()` checks key by key; a batch wraps complete record files, so each one passes the
 * same checks as a file of its own. The helpers throw CloudRecordFileError at the first bad value,
 * so a caller gets a complete result or none. Assets are stored by file name alone and are joined
 * to a folder given by the reader.
 */
#include "Platform/CloudKit/CloudRecordFile.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborStreamReader>
#include <QCborValue>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace platform {

CloudRecordFileError::CloudRecordFileError(Case errorCase, QString detail)
    : m_case(errorCase), m_detail(std::move(detail)) {}

CloudRecordFileError::~CloudRecordFileError() = default;

QString CloudRecordFileError::domain() const { return QStringLiteral("CloudRecordFileError"); }

int CloudRecordFileError::code() const { return static_cast<int>(m_case); }

QString CloudRecordFileError::description() const {
    const QString text = m_case == Case::corrupt ? QStringLiteral("The record file is damaged")
                                                 : QStringLiteral("The record file names a file unsafely");
    // For example, "The record file is damaged: time" when the "time" value is no integer.
    return m_detail.isEmpty() ? text + QLatin1Char('.') : text + QStringLiteral(": ") + m_detail;
}

bool isSafeFileNameComponent(const QString &name) {
    // Separators of both kinds and the two dot names are refused because they could lead out of
    // the folder a name is joined to. The limit counts UTF-8 bytes, not characters: 128 times "é"
    // is 256 bytes and is refused.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0)) &&
           name.toUtf8().size() <= 255;
}

namespace {

// The first key every record file carries, so a stray file of another kind
// is never taken for one.
const QString formatKey = QStringLiteral("ondrixCloudRecord");
constexpr qint64 formatVersion = 1;
const QString batchFormatKey = QStringLiteral("ondrixCloudRecordBatch");
constexpr qint64 batchFormatVersion = 1;

// Must stay [[noreturn]]: `readFieldValue` ends in this call without returning a value.
[[noreturn]] void corrupt(const QString &detail) {
    throw CloudRecordFileError(CloudRecordFileError::Case::corrupt, detail);
}

/// The map a file's bytes hold, carrying `key` with `version`: anything else
/// (bytes that do not parse, bytes after the map, another kind of file) is
/// damage. `what` names the content ("record", "batch") in the messages.
QCborMap formatMap(const QByteArray &bytes, const QString &key, qint64 version, const QString &what) {
    QCborParserError parseError;
    const QCborValue root = QCborValue::fromCbor(bytes, &parseError);
    if (parseError.error != QCborError::NoError)
        corrupt(parseError.errorString());
    // Trailing bytes mean two writers' bytes ran together or a copy went wrong.
    if (parseError.offset != bytes.size())
        corrupt(QStringLiteral("bytes after the ") + what);
    if (!root.isMap())
        corrupt(QStringLiteral("not a map"));
    QCborMap map = root.toMap();
    // A missing key reads as -1, which matches no version, so a file of another kind fails here
    // just like one with an unknown version.
    if (map.value(key).toInteger(-1) != version)
        corrupt(QStringLiteral("unknown ") + what + QStringLiteral(" format"));
    return map;
}

// Only absence is forgiven when `required` is false; a value present with another type is still
// damage. An empty result can therefore mean absent or stored empty, and callers that care must
// check the key themselves.
QString text(const QCborMap &map, const QString &key, bool required = true) {
    const QCborValue value = map.value(key);
    if (value.isUndefined() && !required)
        return {};
    if (!value.isString())
        corrupt(key);
    return value.toString();
}

// For names that must work as one path component, here the zone and the device. A bad one is
// reported as unsafeName rather than as damage.
QString safeName(const QCborMap &map, const QString &key) {
    QString name = text(map, key);
    if (!isSafeFileNameComponent(name))
        throw CloudRecordFileError(CloudRecordFileError::Case::unsafeName, key);
    return name;
}

// Record names, types and owners pass with less: they may contain "/" or be longer than 255 bytes,
// so they must not be used as file names unchanged.
QString nonEmptyName(const QCborMap &map, const QString &key) {
    QString name = text(map, key);
    if (name.isEmpty() || name.contains(QChar(0)))
        corrupt(key);
    return name;
}

// The single key names the kind, so that reading restores the same variant alternative. The last
// branch assumes an asset; a new alternative in CKRecordValue needs its own branch here and in
// `readFieldValue`, or `std::get` throws.
QCborMap fieldValue(const CKRecordValue &value) {
    QCborMap map;
    if (const auto *string = std::get_if<QString>(&value))
        map.insert(QStringLiteral("string"), *string);
    else if (const auto *integer = std::get_if<qint64>(&value))
        map.insert(QStringLiteral("int"), *integer);
    else if (const auto *bytes = std::get_if<QByteArray>(&value))
        map.insert(QStringLiteral("bytes"), *bytes);
    else
        map.insert(QStringLiteral("asset"), QFileInfo(std::get<CKAsset>(value).fileURL.toLocalFile()).fileName());
    return map;
}

CKRecordValue readFieldValue(const QString &key, const QCborValue &stored, const QString &assetFolder) {
    const QCborMap map = stored.toMap();
    // Exactly one entry is required, which also makes `cbegin()` valid below.
    if (!stored.isMap() || map.size() != 1)
        corrupt(QStringLiteral("field ") + key);
    const QString kind = map.cbegin().key().toString();
    const QCborValue value = map.cbegin().value();
    // Kind and stored type must agree: {"int": 5} gives the integer 5, while {"int": "5"} falls
    // through to the error at the end.
    if (kind == QLatin1String("string") && value.isString())
        return value.toString();
    if (kind == QLatin1String("int") && value.isInteger())
        return value.toInteger();
    if (kind == QLatin1String("bytes") && value.isByteArray())
        return value.toByteArray();
    if (kind == QLatin1String("asset") && value.isString()) {
        // The name comes from the file and is about to be joined to `assetFolder`, so it must be a
        // plain component. With the folder "/c", "x.jpg" becomes "/c/x.jpg", whatever folder the
        // writer had it in.
        if (!isSafeFileNameComponent(value.toString()))
            throw CloudRecordFileError(CloudRecordFileError::Case::unsafeName, QStringLiteral("asset of ") + key);
        return CKAsset{QUrl::fromLocalFile(QDir(assetFolder).filePath(value.toString()))};
    }
    corrupt(QStringLiteral("field ") + key);
}

} // namespace

QCborMap positionsMap(const QHash<QString, qint64> &positions) {
    // In key order: the same positions always write the same bytes.
    QStringList devices = positions.keys();
    devices.sort();
    QCborMap map;
    for (const QString &device : std::as_const(devices))
        map.insert(device, positions.value(device));
    return map;
}

// The keys are device names and must be safe file name components. Position 0 is accepted, a
// negative one is damage, and one bad entry refuses the whole map. `what` names the map in the
// error.
QHash<QString, qint64> readPositionsMap(const QCborValue &value, const QString &what) {
    if (!value.isMap())
        corrupt(what);
    QHash<QString, qint64> positions;
    const QCborMap map = value.toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (!it.key().isString() || !isSafeFileNameComponent(it.key().toString()) || !it.value().isInteger()
            || it.value().toInteger() < 0)
            corrupt(what);
        positions.insert(it.key().toString(), it.value().toInteger());
    }
    return positions;
}

QByteArray CloudRecordFile::bytes() const {
    QCborMap map;
    map.insert(formatKey, formatVersion);
    map.insert(QStringLiteral("type"), record.recordType());
    map.insert(QStringLiteral("name"), record.recordID().recordName);
    map.insert(QStringLiteral("zone"), record.recordID().zoneID.zoneName);
    map.insert(QStringLiteral("owner"), record.recordID().zoneID.ownerName);
    map.insert(QStringLiteral("device"), device);
    map.insert(QStringLiteral("time"), time);
    map.insert(QStringLiteral("deleted"), isDeleted);
    // Only the parent's name is stored, and `read()` puts it in the record's own zone; a parent in
    // another zone would not come back as the same record.
    if (record.parent())
        map.insert(QStringLiteral("parent"), record.parent()->recordName);
    // An empty map is still written, so "seen nothing" stays distinct from "not recorded" after
    // reading.
    if (seen)
        map.insert(QStringLiteral("seen"), positionsMap(*seen));
    // A deletion is written without fields, and `read()` ignores any it finds in one. A live
    // record gets the key even when it has no fields, because `read()` requires it.
    if (!isDeleted) {
        // In key order: the same record always writes the same bytes.
        QStringList keys = record.fields().keys();
        keys.sort();
        QCborMap fields;
        for (const QString &key : std::as_const(keys))
            fields.insert(key, fieldValue(record.fields().value(key)));
        map.insert(QStringLiteral("fields"), fields);
    }
    return map.toCborValue().toCbor();
}

// The identity is read first, since the record cannot be made without it and the parent takes its
// zone from it. `assetFolder` is only joined to asset names; whether those files exist is not
// checked here.
CloudRecordFile CloudRecordFile::read(const QByteArray &bytes, const QString &assetFolder) {
    const QCborMap map = formatMap(bytes, formatKey, formatVersion, QStringLiteral("record"));

    CloudRecordFile file;
    const QString zone = safeName(map, QStringLiteral("zone"));
    const QString owner = nonEmptyName(map, QStringLiteral("owner"));
    const CKRecordID recordID{nonEmptyName(map, QStringLiteral("name")), CKRecordZoneID{zone, owner}};
    file.record = CKRecord(nonEmptyName(map, QStringLiteral("type")), recordID);
    file.device = safeName(map, QStringLiteral("device"));
    const QCborValue time = map.value(QStringLiteral("time"));
    // Any integer passes, negative ones included; `toInteger()` alone would turn a missing time
    // into 0.
    if (!time.isInteger())
        corrupt(QStringLiteral("time"));
    file.time = time.toInteger();
    const QCborValue deleted = map.value(QStringLiteral("deleted"));
    if (!deleted.isBool())
        corrupt(QStringLiteral("deleted"));
    file.isDeleted = deleted.toBool();
    if (map.contains(QStringLiteral("seen")))
        file.seen = readPositionsMap(map.value(QStringLiteral("seen")), QStringLiteral("seen"));
    const QString parent = text(map, QStringLiteral("parent"), false);
    // The key is tested separately because `text()` returns an empty string for a missing parent
    // as well; a parent that is present but empty is damage.
    if (map.contains(QStringLiteral("parent"))) {
        if (parent.isEmpty())
            corrupt(QStringLiteral("parent"));
        file.record.setParent(CKRecordID{parent, recordID.zoneID});
    }
    if (!file.isDeleted) {
        const QCborValue fields = map.value(QStringLiteral("fields"));
        if (!fields.isMap())
            corrupt(QStringLiteral("fields"));
        const QCborMap fieldMap = fields.toMap();
        for (auto it = fieldMap.cbegin(); it != fieldMap.cend(); ++it) {
            if (!it.key().isString() || it.key().toString().isEmpty())
                corrupt(QStringLiteral("field name"));
            file.record.setValue(it.key().toString(), readFieldValue(it.key().toString(), it.value(), assetFolder));
        }
    }
    return file;
}

// Each version is nested as a byte string holding a full record file with its own format key, in
// the order given. The list must not be empty, as `readBatch()` refuses a batch without records.
QByteArray CloudRecordFile::batchBytes(const QList<CloudRecordFile> &files) {
    QCborArray versions;
    for (const CloudRecordFile &file : files)
        versions.append(file.bytes());
    QCborMap map;
    map.insert(batchFormatKey, batchFormatVersion);
    map.insert(QStringLiteral("records"), versions);
    return map.toCborValue().toCbor();
}

QList<CloudRecordFile> CloudRecordFile::readBatch(const QByteArray &bytes, const QString &assetFolder) {
    const QCborMap map = formatMap(bytes, batchFormatKey, batchFormatVersion, QStringLiteral("batch"));
    const QCborValue versions = map.value(QStringLiteral("records"));
    if (!versions.isArray() || versions.toArray().isEmpty())
        corrupt(QStringLiteral("records"));
    QList<CloudRecordFile> files;
    files.reserve(versions.toArray().size());
    for (const QCborValue &version : versions.toArray()) {
        if (!version.isByteArray())
            corrupt(QStringLiteral("record in batch"));
        // An error from one version leaves the function and drops those already read, so a batch
        // is never delivered in part.
        files.append(read(version.toByteArray(), assetFolder));
    }
    return files;
}

} // namespace platform
