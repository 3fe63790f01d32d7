/*
 * Writes one installation's state as a CBOR map and reads it back, where a missing or malformed
 * entry becomes its empty default, so reading has no failure to report.
 */
#include "Platform/CloudKit/LocalCloudContainerState.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QStringList>

namespace platform {

QByteArray LocalCloudContainerState::bytes() const {
    QCborMap map;
    if (lastPosition)
        map.insert(QStringLiteral("lastPosition"), *lastPosition);
    QStringList answered(answeredReports.cbegin(), answeredReports.cend());
    // A QSet iterates in no fixed order; sorting makes equal states give equal bytes.
    answered.sort();
    map.insert(QStringLiteral("answeredReports"), QCborArray::fromStringList(answered));
    return QCborValue(map).toCbor();
}

LocalCloudContainerState LocalCloudContainerState::read(const QByteArray &bytes) {
    LocalCloudContainerState state;
    const QCborMap map = QCborValue::fromCbor(bytes).toMap();
    const QCborValue last = map.value(QStringLiteral("lastPosition"));
    // A negative or non-integer position leaves lastPosition empty.
    if (last.isInteger() && last.toInteger() >= 0)
        state.lastPosition = last.toInteger();
    for (const QCborValue &key : map.value(QStringLiteral("answeredReports")).toArray())
        if (key.isString())
            state.answeredReports.insert(key.toString());
    return state;
}

} // namespace platform
