/*
 * Keeps a model's entities as SQLite tables over one connection. Opening compares the file with
 * the model, adds the tables, columns and indexes it lacks, and sets up one state per entity with
 * its column list, prepared statements and reserved IDs. Fetches with a predicate build their
 * SELECT first and run it under `m_mutex`; a save applies its changes in one transaction under the
 * same lock. Reads, saves and ID requests run inside one wrapper that reports a damaged file and
 * rethrows. Values travel by position: an attribute's index in its entity is its place in a full
 * row.
 */
#include "OrvexFoundation/ObjectStore/PersistentStore.h"
#include <QHash>
#include <QSet>
#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <QStringList>
#include "OrvexFoundation/Database/DamagedDatabaseFile.h"
#include "OrvexFoundation/Database/SQLiteDatabase.h"
#include "OrvexFoundation/Database/SQLiteError.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "OrvexFoundation/ObjectStore/AttributeValues.h"
#include "OrvexFoundation/ObjectStore/EntityColumns.h"
#include "OrvexFoundation/ObjectStore/ObjectStoreError.h"
#include "OrvexFoundation/ObjectStore/Predicate.h"
#include "OrvexFoundation/ObjectStore/SortDescriptor.h"

namespace orvex {

namespace {

// One row per entity: the first object ID no connection has handed out.
const QString objectKeysTable = QStringLiteral("OrvexObjectKeys");

} // namespace

// One per entity, at the position in `m_states` that the entity has in the model. After opening,
// the IDs and statements here are touched only with `m_mutex` held. `columnList` no longer changes
// then, so fetches may read it before they lock.
struct PersistentStore::EntityState {
    // The IDs this connection reserved and has not handed out yet: [next, end).
    qint64 nextObjectID = 1;
    // Equal to `nextObjectID` at first, which is an empty range, so the first request for an ID
    // reserves a block.
    qint64 reservedEnd = 1;
    // How many IDs the next reservation takes: doubled after each one, so a
    // connection inserting thousands of objects commits a reservation (a
    // sync to disk) a few times rather than once every block.
    qint64 blockSize = PersistentStore::objectIDBlockSize;
    QString columnList;   // "pk", "a", "b"…
    // The statements are prepared on first use and kept, so later saves and single-row reads only
    // bind new values.
    std::optional<SQLiteStatement> insert;
    std::optional<SQLiteStatement> update;
    // Keyed by the attribute indexes in the order given: {0, 2} and {2, 0} make two statements.
    std::map<std::vector<int>, SQLiteStatement> partialUpdates;
    std::optional<SQLiteStatement> remove;
    std::optional<SQLiteStatement> byID;
};

PersistentStore::PersistentStore(std::shared_ptr<const ManagedObjectModel> model, const QString &path,
                                 CommitDurability durability)
    : m_model(std::move(model)),
      m_database(std::make_unique<SQLiteDatabase>(path.isEmpty() ? QStringLiteral(":memory:") : path,
                                                  SQLiteDatabase::Options{.durability = durability})) {
    registerPredicateFunctions(*m_database);
    if (!path.isEmpty())
        useLargerPagesWhenEmpty();
    // Comes after the choice of page size, because a file that holds tables no longer counts as
    // empty there.
    migrate();
}

// Defined here, where `EntityState` and `SQLiteDatabase` are complete types, as the `unique_ptr`
// members need to delete them. Members are destroyed in reverse order of declaration, so the
// prepared statements in `m_states` go before `m_database`.
PersistentStore::~PersistentStore() = default;

void PersistentStore::setDamageObserver(std::function<void(const SQLiteError &)> observer) {
    std::lock_guard lock(m_observerMutex);
    m_damageObserver = std::move(observer);
}

void PersistentStore::reportDamage(const SQLiteError &error) {
    // The observer is copied under its lock and called after the lock is released, so it may call
    // `setDamageObserver` itself without a deadlock.
    std::function<void(const SQLiteError &)> observer;
    {
        std::lock_guard lock(m_observerMutex);
        observer = m_damageObserver;
    }
    if (observer)
        observer(error);
}

// The return type is deduced, so this definition has to stand before the methods that use it. A
// `work` that returns nothing is fine too.
template <typename Work>
decltype(auto) PersistentStore::watchingForDamage(Work &&work) {
    try {
        return work();
    } catch (const SQLiteError &error) {
        // A lock on `m_mutex` taken inside `work` was released as the exception left it, so the
        // observer does not run with the connection held.
        if (isDamagedDatabaseError(error))
            reportDamage(error);
        throw;
    }
}

// Larger pages are optional: a failure to lay out the file is logged and opening goes on with the
// pages it has. The order matters: count, end the read, lay out without waiting, restore the
// timeout, and only then return to WAL mode.
void PersistentStore::useLargerPagesWhenEmpty() {
    // A file laid out before keeps its pages.
    SQLiteStatement count = m_database->prepare(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    count.step();
    // `sqlite_master` lists the tables, indexes, views and triggers of a file, so no rows means
    // that it has no schema yet.
    const bool empty = count.integer(0) == 0;
    count.reset();   // ends the read, which would forbid leaving WAL mode
    if (!empty)
        return;
    // When another connection has the new file open, it keeps SQLite's
    // pages at once rather than waiting for the other to close.
    const std::chrono::milliseconds busyTimeout = m_database->busyTimeout();
    m_database->setBusyTimeout(std::chrono::milliseconds(0));
    try {
        m_database->layOutWithPageSize(SQLiteDatabase::manySmallRowsPageSize);
    } catch (const SQLiteError &error) {
        ORVEX_LOG_VERBOSE(QStringLiteral("Keeping the page size of ") + m_database->path() + QStringLiteral(": ") +
                          error.description());
    }
    // Reached after success and after a caught failure alike. Without it, later statements would
    // keep the zero timeout and give up at once on a busy file.
    m_database->setBusyTimeout(busyTimeout);
    // A return to WAL mode that another connection refused at once above
    // waits as long as any other statement.
    m_database->restoreWriteAheadLog();
}

// Only ever adds to the file: a column the model no longer has stays, and the type of an existing
// column is not compared. The entity states are made last, in the model's order, which `state`
// relies on.
void PersistentStore::migrate() {
    // A file at version 3 is refused by a model at version 2. A file at 2 is accepted by a model
    // at 3 and marked as 3 below.
    const int fileVersion = m_database->userVersion();
    if (fileVersion > m_model->version())
        throw ObjectStoreError(ObjectStoreError::persistentStoreIncompatibleVersion,
                               QStringLiteral("The store was written by a newer model (version %1, this is %2)")
                                   .arg(fileVersion)
                                   .arg(m_model->version()));
    // Works out what the file lacks. Done first without a lock, so that
    // opening an up-to-date file writes nothing; done again under the
    // write lock before anything is made, since another program opening
    // the same file may have made it in between (two first opens of a
    // new database would both make its tables).
    const auto lackedStatements = [&] {
        QSet<QString> tables;
        QSet<QString> indexes;
        SQLiteStatement schema = m_database->prepare(QStringLiteral("SELECT type, name FROM sqlite_master"));
        while (schema.step())
            (schema.text(0) == QLatin1String("table") ? tables : indexes).insert(schema.text(1));
        // Every table's columns in one statement: a statement per entity was
        // most of what opening an up-to-date file cost.
        QHash<QString, QSet<QString>> columnsByTable;
        SQLiteStatement columns = m_database->prepare(QStringLiteral(
            "SELECT tables.name, columns.name FROM sqlite_master AS tables, pragma_table_info(tables.name) AS columns"
            " WHERE tables.type = 'table'"));
        while (columns.step())
            columnsByTable[columns.text(0)].insert(columns.text(1));
        // Set again by the second pass, so it turns false if another program made the tables
        // between the two.
        m_isNew = std::none_of(m_model->entities().cbegin(), m_model->entities().cend(),
                               [&](const EntityDescription &entity) { return tables.contains(entity.name()); });
        QStringList statements;
        // The order of statements matters, since an index needs its columns. A new entity with one
        // indexed attribute gives CREATE TABLE, ALTER TABLE and CREATE INDEX, in that order.
        for (const EntityDescription &entity : m_model->entities()) {
            const QString table = quotedIdentifier(entity.name());
            // Empty for a table that does not exist yet, so each attribute of a new entity gets
            // its own ADD COLUMN.
            const QSet<QString> existing = columnsByTable.value(entity.name());
            if (!tables.contains(entity.name())) {
                // In SQLite an INTEGER PRIMARY KEY is the rowid itself, so finding an object by
                // its ID needs no further index.
                statements.append(QStringLiteral("CREATE TABLE %1 (pk INTEGER PRIMARY KEY)").arg(table));
            }
            for (const AttributeDescription &attribute : entity.attributes()) {
                if (!existing.contains(attribute.name))
                    statements.append(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                                          .arg(table, quotedIdentifier(attribute.name), sqlColumnType(attribute.type)));
                const QString index = entity.indexName({attribute.name});
                if (attribute.isIndexed && !indexes.contains(index))
                    statements.append(QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                                          .arg(quotedIdentifier(index), table, quotedIdentifier(attribute.name)));
            }
            // Comes after the loop over the attributes, as a compound index may name any of the
            // columns added there.
            for (const QStringList &attributes : entity.compoundIndexes()) {
                const QString index = entity.indexName(attributes);
                if (indexes.contains(index))
                    continue;
                QStringList quoted;
                for (const QString &attribute : attributes)
                    quoted.append(quotedIdentifier(attribute));
                statements.append(QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                                      .arg(quotedIdentifier(index), table, quoted.join(QStringLiteral(", "))));
            }
        }
        return statements;
    };
    QStringList statements = lackedStatements();
    // A different version is reason enough for the transaction, so a file that lacks nothing still
    // gets the model's version.
    if (!statements.isEmpty() || fileVersion != m_model->version()) {
        m_database->transaction([&] {
            statements = lackedStatements();
            for (const QString &statement : std::as_const(statements))
                m_database->execute(statement);
            // Written in the same transaction as the tables, so that the version and the schema it
            // describes change together.
            m_database->setUserVersion(m_model->version());
        });
    }
    for (const EntityDescription &entity : m_model->entities()) {
        auto entityState = std::make_unique<EntityState>();
        QStringList names{QStringLiteral("pk")};
        for (const AttributeDescription &attribute : entity.attributes())
            names.append(quotedIdentifier(attribute.name));
        // `pk` comes first and the attributes follow in the model's order. `readRow` and the
        // parameters of the INSERT count on this.
        entityState->columnList = names.join(QStringLiteral(", "));
        m_states.push_back(std::move(entityState));
    }
}

// Finds the position from the entity's address within the model's list, so callers must pass the
// model's own element and not a copy. The third entity gives index 2 and so `m_states[2]`.
PersistentStore::EntityState &PersistentStore::state(const EntityDescription &entity) {
    const qsizetype index = &entity - m_model->entities().constData();
    if (index < 0 || index >= qsizetype(m_states.size()))
        throw ObjectStoreError(ObjectStoreError::invalidRequest, QStringLiteral("Entity of another model: ") + entity.name());
    return *m_states[size_t(index)];
}

qint64 PersistentStore::newObjectID(const EntityDescription &entity) {
    return watchingForDamage([&] {
        // Held over the check, the reservation and the increment, so two threads cannot take the
        // same ID. With a block of [1, 33), IDs 1 to 32 are handed out and the next request
        // reserves again.
        std::lock_guard lock(m_mutex);
        EntityState &entityState = state(entity);
        if (entityState.nextObjectID >= entityState.reservedEnd)
            reserveObjectIDs(entity, entityState);
        return entityState.nextObjectID++;
    });
}

// Taking the next ID from MAX(pk) once at open and counting in memory gave
// two connections (two programs on one library) the same IDs, and the
// second one's save failed on the primary key. The counter in the file is
// read and moved on in one write transaction, which SQLite lets only one
// connection hold at a time, so every block is handed to one connection.
// MAX(pk) still counts: rows written by a program that knew no counter.
void PersistentStore::reserveObjectIDs(const EntityDescription &entity, EntityState &entityState) {
    const QString keys = quotedIdentifier(objectKeysTable);
    m_database->transaction([&] {
        m_database->execute(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (entity TEXT PRIMARY KEY, next INTEGER NOT NULL)")
                                .arg(keys));
        SQLiteStatement counter =
            m_database->prepare(QStringLiteral("SELECT next FROM %1 WHERE entity = ?").arg(keys));
        counter.bind(1, entity.name());
        // An entity without a counter row starts at 1.
        qint64 first = counter.step() ? counter.integer(0) : 1;
        counter.reset();
        SQLiteStatement maximum =
            m_database->prepare(QStringLiteral("SELECT MAX(pk) FROM %1").arg(quotedIdentifier(entity.name())));
        // The higher of the two wins: with a counter at 65 and rows up to 100, the block starts at
        // 101. If it takes 64 IDs, the counter moves on to 165.
        if (maximum.step())
            first = std::max(first, maximum.integer(0) + 1);
        maximum.reset();
        // The counter is moved on in place: replacing its row would also
        // rewrite the index on the entity's name, a second page in the log
        // of every reservation (each link that inserts makes some).
        const qint64 next = first + entityState.blockSize;
        m_database->execute(QStringLiteral("UPDATE %1 SET next = ? WHERE entity = ?").arg(keys), {next, entity.name()});
        // No row changed means that the entity has no counter in this file yet, so its row is made
        // now.
        if (m_database->changes() == 0)
            m_database->execute(QStringLiteral("INSERT INTO %1 (entity, next) VALUES (?, ?)").arg(keys),
                                {entity.name(), next});
        entityState.nextObjectID = first;
        entityState.reservedEnd = first + entityState.blockSize;
    });
    // Runs only once the transaction has succeeded, so a failed reservation leaves the size alone.
    // Blocks grow 32, 64, 128 and so on, reach 32768 with the eleventh, and stay there.
    entityState.blockSize = std::min(entityState.blockSize * 2, largestObjectIDBlockSize);
}

namespace {

// Expects the columns in the order of `columnList`: column 0 is `pk`, so attribute 0 is read from
// column 1.
void readRow(SQLiteStatement &statement, qsizetype attributeCount, PersistentStore::Row &row) {
    row.objectID = statement.integer(0);
    row.values.resize(size_t(attributeCount));
    for (qsizetype index = 0; index < attributeCount; ++index)
        row.values[size_t(index)] = statement.value(int(index) + 1);
}

} // namespace

namespace {

// `parameters` holds the values of the predicate alone; the column names and the limit are written
// into the text.
struct SelectSQL {
    QString text;
    QVariantList parameters;
};

} // namespace

// Works without the connection, so callers run it before they lock. A `columnsToRead` of {2, 0}
// selects `pk`, attribute 2 and attribute 0, and callers read the results back in that order. An
// empty list selects `pk` alone, while null selects `allColumns`.
static SelectSQL selectSQL(const EntityDescription &entity, const QString &allColumns, const Predicate *predicate,
                           const QList<SortDescriptor> &sortDescriptors, qsizetype limit,
                           const std::vector<int> *columnsToRead) {
    const EntityColumns columns(entity);
    QString selected = allColumns;
    if (columnsToRead) {
        QStringList names{QStringLiteral("pk")};
        for (const int index : *columnsToRead)
            names.append(quotedIdentifier(entity.attribute(index).name));
        selected = names.join(QStringLiteral(", "));
    }
    SelectSQL sql{QStringLiteral("SELECT %1 FROM %2").arg(selected, quotedIdentifier(entity.name())), {}};
    if (predicate) {
        PredicateSQLFragment condition = sqlCondition(*predicate, columns);
        sql.text += QStringLiteral(" WHERE ") + condition.text;
        sql.parameters = std::move(condition.parameters);
    }
    QStringList ordering;
    for (const SortDescriptor &descriptor : sortDescriptors)
        ordering.append(columns.sqlColumn(descriptor.key) +
                        (descriptor.ascending ? QStringLiteral(" ASC") : QStringLiteral(" DESC")));
    // As `pk` is unique, ending with it leaves no ties, so a limit cuts between rows in a defined
    // place. It also means that ORDER BY has a term when there are no sort descriptors.
    ordering.append(QStringLiteral("pk"));
    sql.text += QStringLiteral(" ORDER BY ") + ordering.join(QStringLiteral(", "));
    // Zero or a negative limit adds no LIMIT, so all matching rows come back.
    if (limit > 0)
        sql.text += QStringLiteral(" LIMIT ") + QString::number(limit);
    return sql;
}

std::vector<PersistentStore::Row> PersistentStore::fetchRows(const EntityDescription &entity, const Predicate *predicate,
                                                            const QList<SortDescriptor> &sortDescriptors,
                                                            qsizetype limit, const std::vector<int> *columnsToRead) {
    const SelectSQL sql = selectSQL(entity, state(entity).columnList, predicate, sortDescriptors, limit, columnsToRead);
    return watchingForDamage([&] {
        std::lock_guard lock(m_mutex);
        // Prepared for each call, as the text varies with the predicate, the sorting, the limit
        // and the columns.
        SQLiteStatement statement = m_database->prepare(sql.text);
        statement.bind(sql.parameters);
        std::vector<Row> rows;
        const qsizetype attributeCount = entity.attributes().size();
        while (statement.step()) {
            rows.emplace_back();
            Row &row = rows.back();
            if (!columnsToRead) {
                readRow(statement, attributeCount, row);
                continue;
            }
            row.objectID = statement.integer(0);
            // The row gets a slot for every attribute even when few are read, so callers use the
            // attribute's index either way. Reading only {3} of five attributes fills slot 3 and
            // leaves the other four invalid.
            row.values.resize(size_t(attributeCount));
            for (size_t column = 0; column < columnsToRead->size(); ++column)
                row.values[size_t((*columnsToRead)[column])] = statement.value(int(column) + 1);
        }
        return rows;
    });
}

// `visit` runs with `m_mutex` held, so it must not call methods of this store that lock it, as the
// mutex is not recursive. Values are packed in the order of `columns`: for {4, 1}, `values[0]` is
// attribute 4.
void PersistentStore::visitRows(const EntityDescription &entity, const Predicate *predicate,
                                const QList<SortDescriptor> &sortDescriptors, qsizetype limit,
                                const std::vector<int> &columns,
                                const std::function<void(qint64 objectID, const QVariant *values)> &visit) {
    const SelectSQL sql = selectSQL(entity, state(entity).columnList, predicate, sortDescriptors, limit, &columns);
    watchingForDamage([&] {
        std::lock_guard lock(m_mutex);
        SQLiteStatement statement = m_database->prepare(sql.text);
        statement.bind(sql.parameters);
        // One buffer serves all rows and the next row overwrites it, so `visit` has to copy
        // whatever it wants to keep.
        std::vector<QVariant> values(columns.size());
        while (statement.step()) {
            for (size_t column = 0; column < columns.size(); ++column)
                values[column] = statement.value(int(column) + 1);
            visit(statement.integer(0), values.data());
        }
    });
}

bool PersistentStore::fetchRow(const EntityDescription &entity, qint64 objectID, Row &row) {
    return watchingForDamage([&] {
        std::lock_guard lock(m_mutex);
        EntityState &entityState = state(entity);
        if (!entityState.byID)
            entityState.byID = m_database->prepare(QStringLiteral("SELECT %1 FROM %2 WHERE pk = ?")
                                                       .arg(entityState.columnList, quotedIdentifier(entity.name())));
        SQLiteStatement &statement = *entityState.byID;
        statement.bind(1, objectID);
        // For an ID that is not stored, `row` is left as the caller passed it.
        if (!statement.step())
            return false;
        readRow(statement, entity.attributes().size(), row);
        // The statement is kept for later calls. Left standing on its row, it would hold SQLite's
        // read open.
        statement.reset();
        return true;
    });
}

void PersistentStore::commit(const std::vector<Change> &changes) {
    watchingForDamage([&] { commitChanges(changes); });
}

// Applies the changes in the order given. An exception from any of them leaves the loop, so the
// ones after it are not tried.
void PersistentStore::commitChanges(const std::vector<Change> &changes) {
    std::lock_guard lock(m_mutex);
    m_database->transaction([&] {
        for (const Change &change : changes) {
            EntityState &entityState = state(*change.entity);
            // Named only when a statement is made: a save of many rows
            // reuses the entity's statements.
            const auto table = [&] { return quotedIdentifier(change.entity->name()); };
            const qsizetype count = change.entity->attributes().size();
            switch (change.kind) {
            case Change::Kind::insert: {
                if (!entityState.insert) {
                    QString placeholders = QStringLiteral("?");
                    // Adds one mark per attribute to the one for `pk`: two attributes give `VALUES
                    // (?, ?, ?)`.
                    for (qsizetype index = 0; index < count; ++index)
                        placeholders += QStringLiteral(", ?");
                    entityState.insert = m_database->prepare(
                        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table(), entityState.columnList, placeholders));
                }
                SQLiteStatement &statement = *entityState.insert;
                statement.bind(1, change.objectID);
                // Parameter 1 is the ID, so attribute 0 goes to parameter 2. An insert needs a
                // stored value for every attribute of the entity.
                for (qsizetype index = 0; index < count; ++index)
                    statement.bind(int(index) + 2, change.storedValues[size_t(index)]);
                statement.run();
                break;
            }
            case Change::Kind::update: {
                if (change.onlyAttributes) {
                    const std::vector<int> &attributes = *change.onlyAttributes;
                    // Without attributes the SET clause would be empty, which is not valid SQL.
                    // The `break` leaves the switch, and the loop goes on with the next change.
                    if (attributes.empty())
                        break;
                    auto found = entityState.partialUpdates.find(attributes);
                    if (found == entityState.partialUpdates.end()) {
                        QStringList assignments;
                        for (const int index : attributes)
                            assignments.append(quotedIdentifier(change.entity->attribute(index).name) +
                                               QStringLiteral(" = ?"));
                        found = entityState.partialUpdates
                                    .emplace(attributes, m_database->prepare(
                                                             QStringLiteral("UPDATE %1 SET %2 WHERE pk = ?")
                                                                 .arg(table(), assignments.join(QStringLiteral(", ")))))
                                    .first;
                    }
                    SQLiteStatement &statement = found->second;
                    int parameter = 1;
                    // `storedValues` is indexed by attribute here too, not by position in the
                    // list. For {1, 3}, parameters 1 and 2 take values 1 and 3, and parameter 3 is
                    // the ID.
                    for (const int index : attributes)
                        statement.bind(parameter++, change.storedValues[size_t(index)]);
                    statement.bind(parameter, change.objectID);
                    statement.run();
                    break;
                }
                if (!entityState.update) {
                    QStringList assignments;
                    for (const AttributeDescription &attribute : change.entity->attributes())
                        assignments.append(quotedIdentifier(attribute.name) + QStringLiteral(" = ?"));
                    entityState.update = m_database->prepare(QStringLiteral("UPDATE %1 SET %2 WHERE pk = ?")
                                                                 .arg(table(), assignments.join(QStringLiteral(", "))));
                }
                SQLiteStatement &statement = *entityState.update;
                for (qsizetype index = 0; index < count; ++index)
                    statement.bind(int(index) + 1, change.storedValues[size_t(index)]);
                // The ID comes last, unlike in the insert, because `WHERE pk = ?` follows the
                // assignments.
                statement.bind(int(count) + 1, change.objectID);
                statement.run();
                break;
            }
            case Change::Kind::remove: {
                // In SQLite a DELETE that matches no row succeeds, so removing an object that
                // another connection already removed is not an error.
                if (!entityState.remove)
                    entityState.remove = m_database->prepare(QStringLiteral("DELETE FROM %1 WHERE pk = ?").arg(table()));
                entityState.remove->bind(1, change.objectID);
                entityState.remove->run();
                break;
            }
            }
        }
    });
}

} // namespace orvex
