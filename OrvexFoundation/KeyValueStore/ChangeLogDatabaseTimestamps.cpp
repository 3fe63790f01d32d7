#include "OrvexFoundation/KeyValueStore/ChangeLogDatabase.h"

namespace orvex::detail {

QList<qint64> ChangeLogDatabase::changeTimestampsSince(qint64 timestamp, const QString &deviceIdentifier) {
    // Cutting a log into change sets needs only where the timestamps fall:
    // the values are read when each set is sent, not twice.
    // A timestamp for each change of the stamp: equal timestamps follow one
    // another whatever the order of their keys. SQLite counts each stamp's
    // changes on the log's key without handing over a row for each.
    SQLiteStatement query = m_database.prepare(QStringLiteral(
        "SELECT stamps.timestamp, (SELECT count(*) FROM log WHERE log.stamp = stamps.id) FROM devices"
        " CROSS JOIN stamps ON stamps.device = devices.id WHERE devices.identifier = ?1 AND stamps.timestamp > ?2"
        " ORDER BY stamps.timestamp"));
    query.bind(1, deviceIdentifier);
    query.bind(2, timestamp);
    QList<qint64> timestamps;
    while (query.step()) {
        const qint64 stamp = query.integer(0);
        for (qint64 count = query.integer(1); count > 0; --count)
            timestamps.append(stamp);
    }
    return timestamps;
}

} // namespace orvex::detail
