/*
 * Stores manifest entries as rows of one SQLite table: the encoded property dictionary is the full
 * record, and the key columns are copies of some of its values for SQL to filter and sort by.
 * Opening brings the table in line with the wanted key properties, refilling the columns from the
 * dictionaries when they differ. Requests are turned into SQL and new entries into rows before the
 * mutex is taken, so bad input throws before anything is written. Each write then runs in a single
 * transaction.
 */
#include "LibraryManager/Manifest/ManifestDatabase.h"
#include <QDir>
#include <algorithm>
#include <QFileInfo>
#include <QMetaType>
#include <QSet>
#include <QStringList>
#include <mutex>
#include <optional>
#include "LibraryManager/Manifest/ManifestError.h"
#include "LibraryManager/Manifest/ManifestFetchRequest.h"
#include "LibraryManager/Manifest/ManifestSQL.h"
#include "OrvexFoundation/Database/SQLiteDatabase.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "Platform/Values/ValueCbor.h"

namespace ondrix {

namespace {

const QString entryTable = QStringLiteral("Entry");
// Exists only while `rebuildKeyColumns` runs, which ends by renaming it to the entry table.
const QString rebuiltTable = QStringLiteral("Entry_rebuilt");
const QString rowColumn = QStringLiteral("_row");
const QString dictionaryColumn = QStringLiteral("propertyDictionary");

// The declared type carries the attribute type, so that a file tells which
// key properties it was written for, and the SQLite affinity that stores the
// column's values unchanged (INT… integer, REAL real, TEXT text).
QString declaredType(ManifestAttributeType type) {
    // SQLite looks only for parts such as INT or REAL in these names, whereas
    // `hasWantedKeyColumns` compares them whole. INTEGER16 and INTEGER64 therefore store alike,
    // yet changing a property from one to the other rebuilds the table. Changing a text here does
    // the same to existing files with such a column.
    switch (type) {
    case ManifestAttributeType::integer16: return QStringLiteral("INTEGER16");
    case ManifestAttributeType::integer64: return QStringLiteral("INTEGER64");
    case ManifestAttributeType::string: return QStringLiteral("TEXT");
    case ManifestAttributeType::boolean: return QStringLiteral("BOOLEAN_INTEGER");
    case ManifestAttributeType::date: return QStringLiteral("DATE_REAL");
    }
    return {};
}

QString quoted(const QString &identifier) {
    return ManifestColumns::quoted(identifier);
}

// A property "kind" gives Entry_kind_index. `tableIsReady` looks for indexes by this name alone,
// so a change to the pattern makes it find them missing in existing files.
QString indexName(const QString &property) {
    return entryTable + QLatin1Char('_') + property + QStringLiteral("_index");
}

// One column as the file declares it. Equality covers the name and the declared type, both with
// regard to case, and decides whether the key columns are rebuilt.
struct StoredColumn {
    QString name;
    QString declaredType;
    friend bool operator==(const StoredColumn &, const StoredColumn &) = default;
};

} // namespace

// The methods here take no lock. The public methods of ManifestDatabase hold `mutex` around calls
// that use the connection; `prepareTable` runs without it, from the constructor, when no other
// thread can have the object yet.
class ManifestDatabase::Private {
public:
    Private(ManifestColumns columns, const QString &path)
        : columns(std::move(columns)), path(path), database(path) {}

    void prepareTable();
    [[nodiscard]] bool tableIsReady();
    [[nodiscard]] bool hasWantedKeyColumns(const QList<StoredColumn> &stored) const;
    [[nodiscard]] QList<StoredColumn> storedColumns();
    [[nodiscard]] QString createTableSQL(const QString &table) const;
    [[nodiscard]] QString insertSQL(const QString &table, bool withRowNumber) const;
    /// The statement and parameters that delete what the request selects;
    /// nothing for a limit of zero.
    [[nodiscard]] std::optional<std::pair<QString, QVariantList>> deletion(const ManifestFetchRequest &request);
    void insertRows(const QList<QVariantList> &rows);
    void createIndexes();
    void rebuildKeyColumns();
    void refreshStatisticsWhenStale();
    [[nodiscard]] bool statisticsAreStale();
    [[nodiscard]] std::optional<QVariantMap> readDictionary(const QVariant &stored, qint64 row) const;
    [[nodiscard]] QString selectionSQL(const ManifestFetchRequest &request, const QString &resultColumns,
                                       QVariantList &parameters) const;

    // Being const, `columns` and `path` can be read without the mutex, which lets requests be
    // checked and SQL be built before locking.
    const ManifestColumns columns;
    const QString path;
    // Not recursive: a method that holds it must not call another one that locks.
    std::mutex mutex;
    orvex::SQLiteDatabase database;
};

// SQLite reports no columns for a table that does not exist, so an empty list means that the file
// has no entry table yet.
QList<StoredColumn> ManifestDatabase::Private::storedColumns() {
    QList<StoredColumn> stored;
    orvex::SQLiteStatement statement = database.prepare(QStringLiteral("PRAGMA table_info(") + quoted(entryTable) +
                                                        QLatin1Char(')'));
    while (statement.step())
        stored.append(StoredColumn{statement.text(1), statement.text(2)});
    return stored;
}

// An INTEGER PRIMARY KEY column is SQLite's own row number, filled in when an insert leaves it
// out. For one integer16 property "kind" the definitions are "_row" INTEGER PRIMARY KEY, "kind"
// INTEGER16, "propertyDictionary" BLOB.
QString ManifestDatabase::Private::createTableSQL(const QString &table) const {
    QStringList definitions{quoted(rowColumn) + QStringLiteral(" INTEGER PRIMARY KEY")};
    for (const ManifestKeyProperty &property : columns.keyProperties())
        definitions.append(quoted(property.name) + QLatin1Char(' ') + declaredType(property.attributeType));
    definitions.append(quoted(dictionaryColumn) + QStringLiteral(" BLOB"));
    return QStringLiteral("CREATE TABLE ") + quoted(table) + QStringLiteral(" (") +
           definitions.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// The order of the names is a contract with the code that binds the values: the row number if
// asked for, the key properties as declared, then the dictionary. `rowsOf` and `rebuildKeyColumns`
// build their lists in this order.
QString ManifestDatabase::Private::insertSQL(const QString &table, bool withRowNumber) const {
    QStringList names;
    if (withRowNumber)
        names.append(quoted(rowColumn));
    for (const ManifestKeyProperty &property : columns.keyProperties())
        names.append(quoted(property.name));
    names.append(quoted(dictionaryColumn));
    QStringList placeholders;
    placeholders.fill(QStringLiteral("?"), names.size());
    return QStringLiteral("INSERT INTO ") + quoted(table) + QStringLiteral(" (") + names.join(QStringLiteral(", ")) +
           QStringLiteral(") VALUES (") + placeholders.join(QStringLiteral(", ")) + QLatin1Char(')');
}

void ManifestDatabase::Private::createIndexes() {
    // Byte-wise (BINARY) collation and ascending order, SQLite's defaults.
    for (const ManifestKeyProperty &property : columns.keyProperties())
        database.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS ") + quoted(indexName(property.name)) +
                         QStringLiteral(" ON ") + quoted(entryTable) + QStringLiteral(" (") + quoted(property.name) +
                         QLatin1Char(')'));
}

// Nearly every open finds the table as it wants it: that is told by reading
// alone, without the write lock (which waits for another program's manifest
// write) and without a statement per index.
bool ManifestDatabase::Private::tableIsReady() {
    const QList<StoredColumn> stored = storedColumns();
    if (stored.isEmpty() || !hasWantedKeyColumns(stored))
        return false;
    QSet<QString> indexes;
    orvex::SQLiteStatement statement =
        database.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index'"));
    while (statement.step())
        indexes.insert(statement.text(0));
    statement.reset();
    return std::all_of(columns.keyProperties().cbegin(), columns.keyProperties().cend(),
                       [&](const ManifestKeyProperty &property) { return indexes.contains(indexName(property.name)); });
}

// The row number, the dictionary, and exactly the wanted key columns in
// their order and declared types.
bool ManifestDatabase::Private::hasWantedKeyColumns(const QList<StoredColumn> &stored) const {
    const bool hasRowNumber = std::any_of(stored.cbegin(), stored.cend(), [](const StoredColumn &column) {
        return column.name == rowColumn;
    });
    const bool hasDictionary = std::any_of(stored.cbegin(), stored.cend(), [](const StoredColumn &column) {
        return column.name == dictionaryColumn;
    });
    if (!hasRowNumber || !hasDictionary)
        return false;
    // The order is kept and compared too: a file with the columns (kind, date) does not match the
    // wanted (date, kind) and is rebuilt.
    QList<StoredColumn> storedKeys;
    for (const StoredColumn &column : stored) {
        if (column.name != rowColumn && column.name != dictionaryColumn)
            storedKeys.append(column);
    }
    QList<StoredColumn> wantedKeys;
    for (const ManifestKeyProperty &property : columns.keyProperties())
        wantedKeys.append(StoredColumn{property.name, declaredType(property.attributeType)});
    return storedKeys == wantedKeys;
}

// A table that is ready costs only reads, unless its statistics are stale. Otherwise one
// transaction creates the table, refuses a foreign layout, or rebuilds the key columns and adds
// missing indexes.
void ManifestDatabase::Private::prepareTable() {
    if (tableIsReady()) {
        if (statisticsAreStale())
            database.transaction([&] { refreshStatisticsWhenStale(); });
        return;
    }
    database.transaction([&] {
        // Read again inside the transaction, because another program may have created or rebuilt
        // the table since `tableIsReady` looked.
        const QList<StoredColumn> stored = storedColumns();
        if (stored.isEmpty()) {
            database.execute(createTableSQL(entryTable));
            createIndexes();
            // Leaves only the lambda. A new table has no rows, so there are no statistics to take.
            return;
        }
        const bool hasRowNumber = std::any_of(stored.cbegin(), stored.cend(), [](const StoredColumn &column) {
            return column.name == rowColumn;
        });
        const bool hasDictionary = std::any_of(stored.cbegin(), stored.cend(), [](const StoredColumn &column) {
            return column.name == dictionaryColumn;
        });
        // Without the dictionary there is nothing to refill key columns from, so such a table is
        // refused before anything in it is changed.
        if (!hasRowNumber || !hasDictionary)
            throw ManifestError::stackNotSetup(QStringLiteral("The manifest file ") + path +
                                               QStringLiteral(" holds an entry table of another layout"));
        if (!hasWantedKeyColumns(stored))
            rebuildKeyColumns();
        // Comes after the rebuild, since dropping the old table drops its indexes as well. It also
        // covers a table whose columns match but which lacks an index.
        createIndexes();
        refreshStatisticsWhenStale();
    });
}

// Without statistics SQLite guesses that every key index is equally
// selective, and for a query on two key columns may pick the one that reads
// a hundred times more rows. Statistics are taken again whenever the table
// has grown tenfold since they were last taken; a sample keeps that cheap.
void ManifestDatabase::Private::refreshStatisticsWhenStale() {
    // Checked here even though `prepareTable` may have just done so: that check ran outside the
    // transaction, and another program may have analysed the table in between.
    if (!statisticsAreStale())
        return;
    database.execute(QStringLiteral("PRAGMA analysis_limit = 1000"));
    database.execute(QStringLiteral("ANALYZE ") + quoted(entryTable));
}

// Compares the present row count with the one noted by the last ANALYZE. Statistics taken at 1200
// rows are still good at 11999 and stale at 12000. Without any, the noted count is 0 and a table
// of 1000 rows or more is stale.
bool ManifestDatabase::Private::statisticsAreStale() {
    orvex::SQLiteStatement count = database.prepare(QStringLiteral("SELECT count(*) FROM ") + quoted(entryTable));
    const qint64 rows = count.step() ? count.integer(0) : 0;
    count.reset();
    constexpr qint64 smallestTableWorthStatistics = 1000;
    if (rows < smallestTableWorthStatistics)
        return false;
    qint64 rowsWhenAnalysed = 0;
    orvex::SQLiteStatement hasStatistics = database.prepare(
        QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'sqlite_stat1'"));
    // SQLite creates sqlite_stat1 with the first ANALYZE. Until then a query on it cannot even be
    // prepared, hence the look into sqlite_master first.
    if (hasStatistics.step()) {
        hasStatistics.reset();
        orvex::SQLiteStatement statistics =
            database.prepare(QStringLiteral("SELECT stat FROM sqlite_stat1 WHERE tbl = ? LIMIT 1"));
        statistics.bind(1, entryTable);
        // The text starts with the row count, followed by figures on the index: "1200 40" gives
        // 1200. Text that is no number gives 0, which counts as never analysed.
        if (statistics.step())
            rowsWhenAnalysed = statistics.text(0).section(QLatin1Char(' '), 0, 0).toLongLong();
        statistics.reset();
    }
    return rowsWhenAnalysed * 10 <= rows;
}

// Fills a new table from the stored dictionaries, not from the old key columns, so a property that
// has just become a key gets its values for old entries too. Row numbers are carried over, which
// keeps the insertion order that breaks ties in a selection. It must run inside a transaction, as
// in `prepareTable`, because it ends by dropping the old table.
void ManifestDatabase::Private::rebuildKeyColumns() {
    ORVEX_LOG_INFO(QStringLiteral("Rebuilding the key columns of the manifest ") + path);
    // A leftover table of this name would make the CREATE TABLE below fail.
    database.execute(QStringLiteral("DROP TABLE IF EXISTS ") + quoted(rebuiltTable));
    database.execute(createTableSQL(rebuiltTable));
    orvex::SQLiteStatement read = database.prepare(QStringLiteral("SELECT ") + quoted(rowColumn) + QStringLiteral(", ") +
                                                   quoted(dictionaryColumn) + QStringLiteral(" FROM ") +
                                                   quoted(entryTable) + QStringLiteral(" ORDER BY ") + quoted(rowColumn));
    orvex::SQLiteStatement write = database.prepare(insertSQL(rebuiltTable, true));
    while (read.step()) {
        const qint64 row = read.integer(0);
        const QVariant stored = read.value(1);
        const std::optional<QVariantMap> dictionary = readDictionary(stored, row);
        QVariantList values{QVariant::fromValue(row)};
        for (const ManifestKeyProperty &property : columns.keyProperties()) {
            const QVariant value = dictionary ? dictionary->value(property.name) : QVariant();
            // This form of `storedValue` reports a misfit instead of throwing, so one odd value
            // costs its row a key and does not fail the whole rebuild.
            std::optional<QVariant> column = ManifestColumns::storedValue(value, property.attributeType);
            if (!column)
                ORVEX_LOG_ERROR(QStringLiteral("Manifest ") + path + QStringLiteral(" row ") + QString::number(row) +
                                QStringLiteral(": the value of ") + property.name +
                                QStringLiteral(" does not fit its column and is left empty"));
            values.append(column.value_or(QVariant()));
        }
        // The stored bytes stay as they were, readable or not.
        values.append(stored);
        write.bind(values);
        write.run();
    }
    // Only after the loop has copied the last row may the old table go and the new one take its
    // name.
    database.execute(QStringLiteral("DROP TABLE ") + quoted(entryTable));
    database.execute(QStringLiteral("ALTER TABLE ") + quoted(rebuiltTable) + QStringLiteral(" RENAME TO ") +
                     quoted(entryTable));
}

// Gives nothing, and logs why, when the bytes are missing, cannot be decoded or hold something
// other than a dictionary. `propertyDictionaries` then leaves the row out, while
// `rebuildKeyColumns` keeps it with empty keys.
std::optional<QVariantMap> ManifestDatabase::Private::readDictionary(const QVariant &stored, qint64 row) const {
    QString problem;
    if (stored.typeId() != QMetaType::QByteArray) {
        problem = QStringLiteral("no data");
    } else {
        try {
            const QVariant value = platform::decodeValue(stored.toByteArray());
            // Checked before the conversion, because `toMap` turns a value of another type into an
            // empty map, which would pass for an entry without properties.
            if (value.typeId() == QMetaType::QVariantMap)
                return value.toMap();
            problem = QStringLiteral("not a dictionary");
        } catch (const platform::Error &error) {
            problem = error.description();
        }
    }
    ORVEX_LOG_ERROR(QStringLiteral("Skipping row ") + QString::number(row) + QStringLiteral(" of the manifest ") + path +
                    QStringLiteral(": its property dictionary cannot be read (") + problem + QLatin1Char(')'));
    return std::nullopt;
}

QString ManifestDatabase::Private::selectionSQL(const ManifestFetchRequest &request, const QString &resultColumns,
                                                QVariantList &parameters) const {
    // Builds the text and its parameters together, without touching the connection. With no sort
    // descriptors and a limit of 5 the text ends in ORDER BY "_row" LIMIT ?, and 5 is the last
    // parameter.
    ManifestSQLFragment condition = sqlCondition(request.predicate, columns);
    QString ordering = sqlOrdering(request.sortDescriptors, columns);
    // The row number breaks ties, so equal keys come back in insertion order.
    ordering += (ordering.isEmpty() ? QString() : QStringLiteral(", ")) + quoted(rowColumn);
    QString sql = QStringLiteral("SELECT ") + resultColumns + QStringLiteral(" FROM ") + quoted(entryTable) +
                  QStringLiteral(" WHERE ") + condition.text + QStringLiteral(" ORDER BY ") + ordering;
    parameters = std::move(condition.parameters);
    if (request.fetchLimit) {
        sql += QStringLiteral(" LIMIT ?");
        // Appended after the parameters of the condition because its placeholder comes last in the
        // text.
        parameters.append(QVariant::fromValue(qint64(*request.fetchLimit)));
    }
    return sql;
}

ManifestDatabase::ManifestDatabase(const QUrl &url, const QList<ManifestKeyProperty> &keyProperties) {
    if (!url.isLocalFile())
        throw ManifestError::stackNotSetup(QStringLiteral("The manifest location ") + url.toString() +
                                           QStringLiteral(" is not a file URL"));
    const QString path = url.toLocalFile();
    // A folder that cannot be made shows up as the database failing to open.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Only the dictionary column needs reserving: "_row" starts with an underscore and so can
    // never be a key property name. The names are checked before the file is opened.
    d = std::make_unique<Private>(ManifestColumns(keyProperties, {dictionaryColumn}), path);
    d->prepareTable();
}

// Defined here, where Private is a complete type, as deleting it requires.
ManifestDatabase::~ManifestDatabase() = default;

const ManifestColumns &ManifestDatabase::columns() const {
    return d->columns;
}

QString ManifestDatabase::path() const {
    return d->path;
}

QList<QVariantMap> ManifestDatabase::propertyDictionaries(const ManifestFetchRequest &request) {
    QVariantList parameters;
    const QString sql = d->selectionSQL(request, quoted(rowColumn) + QStringLiteral(", ") + quoted(dictionaryColumn),
                                        parameters);
    // SQLite takes a negative LIMIT as no limit at all, so limits below one are answered here. The
    // check follows `selectionSQL` so that the predicate and sort descriptors of such a request
    // are still checked.
    if (request.fetchLimit && *request.fetchLimit <= 0)
        return {};
    const std::lock_guard lock(d->mutex);
    // Declared after the lock, the statement is destroyed before the mutex is released.
    orvex::SQLiteStatement statement = d->database.prepare(sql);
    statement.bind(parameters);
    QList<QVariantMap> dictionaries;
    while (statement.step()) {
        // The limit has already been applied by SQLite, so an unreadable row is not made up for: a
        // limit of 10 with one such row gives 9 dictionaries.
        if (std::optional<QVariantMap> dictionary = d->readDictionary(statement.value(1), statement.integer(0)))
            dictionaries.append(*std::move(dictionary));
    }
    return dictionaries;
}

namespace {

// Every row is made before the write begins: a value that does not fit its
// column fails the write before anything is written.
QList<QVariantList> rowsOf(const ManifestColumns &columns, const QList<QVariantMap> &propertyDictionaries) {
    QList<QVariantList> rows;
    rows.reserve(propertyDictionaries.size());
    for (const QVariantMap &dictionary : propertyDictionaries) {
        QVariantList values;
        values.reserve(columns.keyProperties().size() + 1);
        // Goes by name and throws on a value of the wrong kind, unlike the rebuild, which leaves
        // the column empty.
        for (const ManifestKeyProperty &property : columns.keyProperties())
            values.append(columns.storedValue(property.name, dictionary.value(property.name)));
        // The whole dictionary is encoded, key properties included. Reads and rebuilds depend on
        // that, as they take nothing but the row number from the other columns.
        values.append(platform::encodeValue(dictionary));
        rows.append(std::move(values));
    }
    return rows;
}

} // namespace

// Has two forms. With a limit, the rows are chosen by a subquery, in which the sort order decides
// which ones go; without one, the condition applies directly to the DELETE.
std::optional<std::pair<QString, QVariantList>> ManifestDatabase::Private::deletion(const ManifestFetchRequest &request) {
    QString sql;
    QVariantList parameters;
    if (request.fetchLimit) {
        sql = QStringLiteral("DELETE FROM ") + quoted(entryTable) + QStringLiteral(" WHERE ") + quoted(rowColumn) +
              QStringLiteral(" IN (") + selectionSQL(request, quoted(rowColumn), parameters) + QLatin1Char(')');
        // A negative limit would reach SQLite as no limit and delete all rows that match. The
        // check comes after the SQL is built so that the request is still checked.
        if (*request.fetchLimit <= 0)
            return std::nullopt;
    } else {
        ManifestSQLFragment condition = sqlCondition(request.predicate, columns);
        // Sort descriptors are still checked, though without a limit they
        // do not change what is removed.
        (void)sqlOrdering(request.sortDescriptors, columns);
        sql = QStringLiteral("DELETE FROM ") + quoted(entryTable) + QStringLiteral(" WHERE ") + condition.text;
        parameters = std::move(condition.parameters);
    }
    return std::pair{sql, parameters};
}

// Expects the caller to hold the mutex and to have a transaction open. One prepared statement
// serves all rows.
void ManifestDatabase::Private::insertRows(const QList<QVariantList> &rows) {
    orvex::SQLiteStatement statement = database.prepare(insertSQL(entryTable, false));
    for (const QVariantList &values : rows) {
        statement.bind(values);
        statement.run();
    }
}

void ManifestDatabase::insert(const QList<QVariantMap> &propertyDictionaries) {
    // Conversion comes before the lock, and an empty list returns without starting a write
    // transaction.
    const QList<QVariantList> rows = rowsOf(d->columns, propertyDictionaries);
    if (rows.isEmpty())
        return;
    const std::lock_guard lock(d->mutex);
    d->database.transaction([&] { d->insertRows(rows); });
}

void ManifestDatabase::deleteEntries(const ManifestFetchRequest &request) {
    // Built before locking, so an unknown property name throws without holding up other threads.
    const auto deletion = d->deletion(request);
    if (!deletion)
        return;
    const std::lock_guard lock(d->mutex);
    d->database.transaction([&] { d->database.execute(deletion->first, deletion->second); });
}

void ManifestDatabase::replace(const ManifestFetchRequest &request, const QList<QVariantMap> &propertyDictionaries) {
    // Takes no lock itself, since the other `replace` does and the mutex cannot be locked twice by
    // one thread.
    replace(QList<ManifestFetchRequest>{request}, propertyDictionaries);
}

// Deletions and insertions share one transaction, and the deletions come first, so new entries
// that match a request stay. An empty list of entries just deletes.
void ManifestDatabase::replace(const QList<ManifestFetchRequest> &requests, const QList<QVariantMap> &propertyDictionaries) {
    const QList<QVariantList> rows = rowsOf(d->columns, propertyDictionaries);
    QList<std::pair<QString, QVariantList>> deletions;
    for (const ManifestFetchRequest &request : requests)
        if (auto deletion = d->deletion(request))
            deletions.append(std::move(*deletion));
    const std::lock_guard lock(d->mutex);
    d->database.transaction([&] {
        // Each deletion sees the effect of those before it: two equal requests with a limit of 1
        // remove two matching rows, not the same one twice.
        for (const auto &[sql, parameters] : deletions)
            d->database.execute(sql, parameters);
        d->insertRows(rows);
    });
}

void ManifestDatabase::waitUntilIdle() {
    // Getting the lock means that the operation that held it has ended. It is released on return,
    // so another operation may start right afterwards.
    const std::lock_guard lock(d->mutex);
}

} // namespace ondrix
