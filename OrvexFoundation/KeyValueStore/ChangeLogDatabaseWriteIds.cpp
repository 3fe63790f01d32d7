// The integers a write names the parts of its changes by, and the
// statements that insert its rows.
#include <QByteArray>
#include <limits>
#include "OrvexFoundation/KeyValueStore/ChangeLogDatabase.h"

namespace orvex::detail {

qint64 ChangeLogDatabase::deviceId(const QString &deviceIdentifier) {
    SQLiteStatement &find = statement(m_findDevice, "SELECT id FROM devices WHERE identifier = ?1");
    find.bind(1, deviceIdentifier);
    std::optional<qint64> id;
    if (find.step())
        id = find.integer(0);
    find.reset();
    if (id)
        return *id;
    SQLiteStatement &insert = statement(m_insertDevice, "INSERT INTO devices (identifier) VALUES (?1)");
    insert.bind(1, deviceIdentifier);
    insert.run();
    return m_database.lastInsertRowId();
}

qint64 ChangeLogDatabase::nameId(bool object, QHash<QString, qint64> &ids, const QString &name, bool *isNew) {
    if (const auto known = ids.constFind(name); known != ids.cend())
        return *known;
    const int table = object ? 0 : 1;
    std::optional<qint64> id;
    if (isNew && *isNew) {
        // Probably new: one insert finds out, where a look first would
        // search the names' index twice for each.
        SQLiteStatement &insert = object
                                      ? statement(m_insertNameUnlessKnown[table], "INSERT OR IGNORE INTO objects (name) VALUES (?1)")
                                      : statement(m_insertNameUnlessKnown[table], "INSERT OR IGNORE INTO properties (name) VALUES (?1)");
        insert.bind(1, name);
        insert.run();
        if (m_database.changes() == 1)
            id = m_database.lastInsertRowId();
    }
    if (!id) {
        SQLiteStatement &find = object ? statement(m_findName[table], "SELECT id FROM objects WHERE name = ?1")
                                       : statement(m_findName[table], "SELECT id FROM properties WHERE name = ?1");
        find.bind(1, name);
        if (find.step())
            id = find.integer(0);
        find.reset();
        if (isNew)
            *isNew = !id;
        if (!id) {
            SQLiteStatement &insert = object ? statement(m_insertName[table], "INSERT INTO objects (name) VALUES (?1)")
                                             : statement(m_insertName[table], "INSERT INTO properties (name) VALUES (?1)");
            insert.bind(1, name);
            insert.run();
            id = m_database.lastInsertRowId();
        }
    }
    ids.insert(name, *id);
    return *id;
}

void ChangeLogDatabase::insertNewObjectNames(WriteIds &ids, const QList<EncodedChange> &entries) {
    // The names the write has not met, in the order met. A save's entries
    // come in order of keys, so an object's are side by side; a name listed
    // twice all the same only makes its group fall back to `nameId`.
    QStringList names;
    QStringView previous;
    for (const EncodedChange &entry : entries) {
        // Split as keyNameIds splits it.
        const QStringView object = QStringView(entry.key).first(entry.key.lastIndexOf(u':') + 1);
        if (!previous.isNull() && object == previous)
            continue;
        previous = object;
        QString name = object.toString();
        if (!ids.objects.contains(name))
            names.append(std::move(name));
    }
    if (names.size() < nameGroupSize)
        return;
    SQLiteStatement &largestQuery = statement(m_largestObjectId, "SELECT coalesce(max(id), 0) FROM objects");
    const auto largestId = [&] {
        qint64 largest = 0;
        if (largestQuery.step())
            largest = largestQuery.integer(0);
        largestQuery.reset();
        return largest;
    };
    if (!m_insertObjectNames) {
        QByteArray sql = "INSERT OR IGNORE INTO objects (name) VALUES ";
        for (int row = 0; row < nameGroupSize; ++row)
            sql += (row > 0 ? ", (?" : "(?") + QByteArray::number(row + 1) + ')';
        m_insertObjectNames.emplace(m_database.prepare(QString::fromLatin1(sql)));
    }
    SQLiteStatement &insert = *m_insertObjectNames;
    qint64 largest = largestId();
    for (qsizetype first = 0; first + nameGroupSize <= names.size(); first += nameGroupSize) {
        for (int row = 0; row < nameGroupSize; ++row)
            insert.bind(row + 1, names.at(first + row));
        try {
            insert.run();
        } catch (...) {
            insert.clearBindings();
            throw;
        }
        insert.clearBindings();
        // A new row is numbered one above the largest number before it, so
        // when every name of the group was new and the last took the number
        // that many above, they took the numbers in between in the order
        // listed. Otherwise (some were there, or the numbers ran out) the
        // names are looked up one by one as the write meets them.
        const bool allNew = m_database.changes() == nameGroupSize &&
                            largest <= std::numeric_limits<qint64>::max() - nameGroupSize &&
                            m_database.lastInsertRowId() == largest + nameGroupSize;
        if (!allNew) {
            largest = largestId();
            continue;
        }
        for (int row = 0; row < nameGroupSize; ++row)
            ids.objects.insert(names.at(first + row), largest + 1 + row);
        largest += nameGroupSize;
        ids.objectsNew = true;
    }
}

qint64 ChangeLogDatabase::stampId(WriteIds &ids, qint64 device, qint64 timestamp, qint64 lastSequence) {
    if (const auto known = ids.stamps.constFind(timestamp); known != ids.stamps.cend())
        return *known;
    SQLiteStatement &find = statement(m_findStamp, "SELECT id FROM stamps WHERE device = ?1 AND timestamp = ?2");
    find.bind(1, device);
    find.bind(2, timestamp);
    std::optional<qint64> id;
    if (find.step())
        id = find.integer(0);
    find.reset();
    if (!id) {
        SQLiteStatement &insert = statement(
            m_insertStamp, "INSERT INTO stamps (device, timestamp, lastSequence) VALUES (?1, ?2, ?3)");
        insert.bind(1, device);
        insert.bind(2, timestamp);
        insert.bind(3, lastSequence);
        insert.run();
        id = m_database.lastInsertRowId();
    }
    ids.stamps.insert(timestamp, *id);
    return *id;
}

std::pair<qint64, qint64> ChangeLogDatabase::keyNameIds(WriteIds &ids, const QString &key) {
    // Split as ChangeLogKey::of splits it: the object ends at the last colon.
    const qsizetype split = key.lastIndexOf(u':') + 1;
    const QStringView object = QStringView(key).first(split);
    const QStringView property = QStringView(key).sliced(split);
    if (ids.lastObjectId < 0 || object != ids.lastObject) {
        QString name = object.toString();
        ids.lastObjectId = -1;
        const qint64 id = nameId(true, ids.objects, name, &ids.objectsNew);
        ids.lastObject = std::move(name);
        ids.lastObjectId = id;
    }
    constexpr qsizetype recentPropertyCount = 16;
    for (const auto &[name, id] : std::as_const(ids.recentProperties))
        if (property == name)
            return {ids.lastObjectId, id};
    QString name = property.toString();
    const qint64 id = nameId(false, ids.properties, name);
    if (ids.recentProperties.size() < recentPropertyCount)
        ids.recentProperties.append({std::move(name), id});
    return {ids.lastObjectId, id};
}

ChangeLogDatabase::RowKey ChangeLogDatabase::rowKey(WriteIds &ids, qint64 device, qint64 timestamp,
                                                   const QString &key) {
    const qint64 stamp = stampId(ids, device, timestamp, 0);
    const auto [object, property] = keyNameIds(ids, key);
    return RowKey{stamp, object, property};
}

void ChangeLogDatabase::markStampSequence(qint64 stamp, qint64 sequence) {
    SQLiteStatement &mark = statement(m_markStampSequence,
                                      "UPDATE stamps SET lastSequence = ?2 WHERE id = ?1 AND lastSequence < ?2");
    mark.bind(1, stamp);
    mark.bind(2, sequence);
    mark.run();
}

SQLiteStatement &ChangeLogDatabase::insertRows(bool whole) {
    std::optional<SQLiteStatement> &cached = m_insertRows[whole ? 1 : 0];
    if (cached)
        return *cached;
    // OR IGNORE spares SQLite a statement journal: a statement of several
    // rows that may stop on a constraint half-way must be able to undo its
    // own rows, so SQLite copies every page it touches that existed before
    // it, for a save of many rows tens of megabytes through a temporary
    // file. A refused row is found instead by counting the rows inserted.
    QByteArray sql = "INSERT OR IGNORE INTO log (stamp, object, property, sequence, value) VALUES ";
    for (int row = 0; row < (whole ? insertGroupSize : 1); ++row) {
        if (row > 0)
            sql += ", ";
        sql += '(';
        for (int column = 0; column < 5; ++column)
            sql += (column > 0 ? ", ?" : "?") + QByteArray::number(1 + 5 * row + column);
        sql += ')';
    }
    cached.emplace(m_database.prepare(QString::fromLatin1(sql)));
    return *cached;
}

std::optional<qint64> ChangeLogDatabase::changeSequence(const RowKey &row) {
    SQLiteStatement &query = statement(m_changeSequence,
                                       "SELECT sequence FROM log WHERE stamp = ?1 AND object = ?2 AND property = ?3");
    query.bind(1, row.stamp);
    query.bind(2, row.object);
    query.bind(3, row.property);
    std::optional<qint64> sequence;
    if (query.step())
        sequence = query.integer(0);
    query.reset();
    return sequence;
}

void ChangeLogDatabase::renumberChange(const RowKey &row, qint64 sequence) {
    SQLiteStatement &update = statement(
        m_renumberChange, "UPDATE log SET sequence = ?4 WHERE stamp = ?1 AND object = ?2 AND property = ?3");
    update.bind(1, row.stamp);
    update.bind(2, row.object);
    update.bind(3, row.property);
    update.bind(4, sequence);
    update.run();
}

} // namespace orvex::detail
