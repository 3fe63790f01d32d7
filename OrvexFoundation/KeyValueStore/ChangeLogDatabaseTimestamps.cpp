#include "OrvexFoundation/KeyValueStore/ChangeLogDatabase.h"

namespace orvex::detail {

QList<qint64> ChangeLogDatabase::changeTimestampsSince(qint64 timestamp, const QString &deviceIdentifier) {
    // Cutting a log into change sets needs only where the timestamps fall:
    // the values are read when each set is sent, not twice.
    // A timestamp for each change of the stamp: equal timestamps follow one
    // another whatever the order of their keys.
    SQLiteStatement query = m_database.prepare(QStringLiteral(
        "SELECT stamps.timestamp FROM devices CROSS JOIN stamps ON stamps.device = devices.id"
        " CROSS JOIN log ON log.stamp = stamps.id WHERE devices.identifier = ?1 AND stamps.timestamp > ?2"
        " ORDER BY stamps.timestamp"));
    query.bind(1, deviceIdentifier);
    query.bind(2, timestamp);
    QList<qint64> timestamps;
    while (query.step())
        timestamps.append(query.integer(0));
    return timestamps;
}

} // namespace orvex::detail
