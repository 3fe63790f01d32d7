/*
 * Turns a zone event into a CBOR map and back; reading checks the parse, the format number and the
 * field types in that order before it fills an event.
 */
#include "Platform/CloudKit/CloudZoneEventFile.h"

#include <QCborMap>
#include <QCborValue>
#include "Platform/CloudKit/CloudRecordFile.h"

namespace platform {

namespace {

const QString zoneEventFormatKey = QStringLiteral("ondrixCloudZone");

[[noreturn]] void corruptZoneEvent(const QString &detail) {
    throw CloudRecordFileError(CloudRecordFileError::Case::corrupt, detail);
}

} // namespace

QByteArray CloudZoneEventFile::bytes() const {
    QCborMap map;
    map.insert(zoneEventFormatKey, 1);
    map.insert(QStringLiteral("deleted"), isDeleted);
    map.insert(QStringLiteral("time"), time);
    // An unset covers leaves the key out while an empty map is still written, so the two stay
    // distinct after a round trip.
    if (covers)
        map.insert(QStringLiteral("covers"), positionsMap(*covers));
    return QCborValue(map).toCbor();
}

CloudZoneEventFile CloudZoneEventFile::read(const QByteArray &bytes) {
    QCborParserError parseError;
    const QCborValue root = QCborValue::fromCbor(bytes, &parseError);
    if (parseError.error != QCborError::NoError)
        corruptZoneEvent(parseError.errorString());
    // The parser stops after one complete CBOR value without an error, so a 40-byte event followed
    // by 3 stray bytes gives offset 40 against size 43 and is refused here.
    if (parseError.offset != bytes.size())
        corruptZoneEvent(QStringLiteral("bytes after the zone event"));
    const QCborMap map = root.toMap();
    // A root that is not a map converts to an empty one, and the default of -1 makes a missing
    // format key fail the comparison.
    if (!root.isMap() || map.value(zoneEventFormatKey).toInteger(-1) != 1)
        corruptZoneEvent(QStringLiteral("unknown zone event format"));
    const QCborValue deleted = map.value(QStringLiteral("deleted"));
    const QCborValue time = map.value(QStringLiteral("time"));
    if (!deleted.isBool() || !time.isInteger())
        corruptZoneEvent(QStringLiteral("deleted or time"));
    CloudZoneEventFile event;
    event.isDeleted = deleted.toBool();
    event.time = time.toInteger();
    if (map.contains(QStringLiteral("covers")))
        event.covers = readPositionsMap(map.value(QStringLiteral("covers")), QStringLiteral("covers"));
    return event;
}

} // namespace platform
