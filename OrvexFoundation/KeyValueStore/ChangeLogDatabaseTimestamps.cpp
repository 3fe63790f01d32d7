#include "OrvexFoundation/KeyValueStore/ChangeLogDatabase.h"

namespace orvex::detail {

QList<qint64> ChangeLogDatabase::changeTimestampsSince(qint64 timestamp, const QString &deviceIdentifier) {
    // Cutting a log into change sets needs only where the timestamps fall:
    // the values are read when each set is sent, not twice.
    SQLiteStatement query = m_database.prepare(QStringLiteral(
        "SELECT timestamp FROM changes WHERE device = ?1 AND timestamp > ?2 ORDER BY timestamp, key"));
    query.bind(1, deviceIdentifier);
    query.bind(2, timestamp);
    QList<qint64> timestamps;
    while (query.step())
        timestamps.append(query.integer(0));
    return timestamps;
}

} // namespace orvex::detail
