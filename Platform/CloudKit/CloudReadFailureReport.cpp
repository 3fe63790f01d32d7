/*
 * Keeps a bounded list of distinct read failures and turns it into CBOR and back. Both new
 * failures and those read from a file go through `add()`, so the duplicate test and the size limit
 * hold on either path. Reading is lenient: a bad entry is skipped, and a root of another format
 * gives an empty report.
 */
#include "Platform/CloudKit/CloudReadFailureReport.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include "Platform/CloudKit/CloudRecordFile.h"

namespace platform {

namespace {

const QString reportFormatKey = QStringLiteral("ondrixCloudUnreadable");

// These words are stored in report files and are part of `key()`; changing one makes `read()` skip
// entries written earlier.
QString kindName(CloudReadFailureReport::Entry::Kind kind) {
    return kind == CloudReadFailureReport::Entry::Kind::damaged ? QStringLiteral("damaged") : QStringLiteral("assetMissing");
}

} // namespace

// For example, "laptop/Notes/7/damaged". A file reported as damaged and later for a missing asset
// gets two different keys.
QString CloudReadFailureReport::Entry::key() const {
    return device + QLatin1Char('/') + zone + QLatin1Char('/') + QString::number(position) + QLatin1Char('/') + kindName(kind);
}

bool CloudReadFailureReport::add(const Entry &entry) {
    if (entries.contains(entry))
        return false;
    entries.append(entry);
    // The newest entry is at the end, so the earliest go first: adding to 1000 entries drops the
    // one at the front.
    while (entries.size() > maximumEntries)
        entries.removeFirst();
    return true;
}

QByteArray CloudReadFailureReport::bytes() const {
    QCborArray array;
    for (const Entry &entry : entries) {
        QCborMap map;
        map.insert(QStringLiteral("device"), entry.device);
        map.insert(QStringLiteral("zone"), entry.zone);
        map.insert(QStringLiteral("position"), entry.position);
        map.insert(QStringLiteral("kind"), kindName(entry.kind));
        array.append(map);
    }
    QCborMap root;
    root.insert(reportFormatKey, 1);
    root.insert(QStringLiteral("entries"), array);
    return QCborValue(root).toCbor();
}

CloudReadFailureReport CloudReadFailureReport::read(const QByteArray &bytes) {
    CloudReadFailureReport report;
    const QCborValue root = QCborValue::fromCbor(bytes);
    if (!root.isMap() || root.toMap().value(reportFormatKey).toInteger(-1) != 1)
        return report;
    for (const QCborValue &value : root.toMap().value(QStringLiteral("entries")).toArray()) {
        const QCborMap map = value.toMap();
        Entry entry;
        entry.device = map.value(QStringLiteral("device")).toString();
        entry.zone = map.value(QStringLiteral("zone")).toString();
        // A missing or non-integer position becomes -1 and is refused below. Positions start at 1,
        // so an entry left at the default 0 is written but not read back.
        entry.position = map.value(QStringLiteral("position")).toInteger(-1);
        const QString kind = map.value(QStringLiteral("kind")).toString();
        if (!isSafeFileNameComponent(entry.device) || !isSafeFileNameComponent(entry.zone) || entry.position <= 0
            || (kind != kindName(Entry::Kind::damaged) && kind != kindName(Entry::Kind::assetMissing)))
            continue;   // one entry that cannot be read costs only itself
        entry.kind = kind == kindName(Entry::Kind::damaged) ? Entry::Kind::damaged : Entry::Kind::assetMissing;
        // Going through `add()` drops repeated entries and keeps the last 1000 of a longer file.
        report.add(entry);
    }
    return report;
}

} // namespace platform
