// The change log's tables, and the moves of files of earlier formats onto
// them (see ChangeLogDatabase.h for the layout).
#include <QString>
#include <sqlite3.h>
#include "OrvexFoundation/Database/SQLiteError.h"
#include "OrvexFoundation/KeyValueStore/ChangeLogDatabase.h"
#include "OrvexFoundation/KeyValueStore/ChangeLogStoreError.h"

namespace orvex::detail {

namespace {

const char changeLogTables[] =
    "CREATE TABLE devices ("
    " id INTEGER PRIMARY KEY,"
    " identifier TEXT NOT NULL UNIQUE,"
    " latestTimestamp INTEGER);"
    "CREATE TABLE objects ("
    " id INTEGER PRIMARY KEY,"
    " name TEXT NOT NULL UNIQUE);"
    "CREATE TABLE properties ("
    " id INTEGER PRIMARY KEY,"
    " name TEXT NOT NULL UNIQUE);"
    "CREATE TABLE stamps ("
    " id INTEGER PRIMARY KEY,"
    " device INTEGER NOT NULL,"
    " timestamp INTEGER NOT NULL,"
    " lastSequence INTEGER NOT NULL DEFAULT 0,"
    " UNIQUE (device, timestamp));"
    "CREATE INDEX stampsByLastSequence ON stamps (lastSequence);"
    "CREATE TABLE log ("
    " stamp INTEGER NOT NULL,"
    " object INTEGER NOT NULL,"
    " property INTEGER NOT NULL,"
    " sequence INTEGER NOT NULL,"
    " value BLOB,"
    " PRIMARY KEY (stamp, object, property)) WITHOUT ROWID;"
    "CREATE TABLE latest ("
    " object INTEGER NOT NULL,"
    " property INTEGER NOT NULL,"
    " stamp INTEGER NOT NULL,"
    " PRIMARY KEY (object, property)) WITHOUT ROWID;";

// The part of a key before its property, in SQL of any connection (the
// sqlite3 tool's too): the text up to and including its last colon. SQLite's
// trim reads the characters to trim up to a NUL only, so moving an older file
// uses the connection's own functions, exact for every key.
#define CHANGE_LOG_KEY_OBJECT(key) "rtrim(" key ", replace(" key ", ':', ''))"
#define CHANGE_LOG_KEY_PROPERTY(key)                                                                                  \
    "CAST(substr(CAST(" key " AS BLOB), length(CAST(" CHANGE_LOG_KEY_OBJECT(key) " AS BLOB)) + 1) AS TEXT)"

/// The log as one row per change, as the earlier formats kept it, for anyone
/// who reads or mends a file by hand; the store itself reads the tables.
/// A row inserted without a number takes the next one.
const char changeLogChangesView[] =
    "CREATE VIEW changes (sequence, device, timestamp, key, value) AS"
    " SELECT log.sequence, devices.identifier, stamps.timestamp, objects.name || properties.name, log.value"
    " FROM log JOIN stamps ON stamps.id = log.stamp JOIN devices ON devices.id = stamps.device"
    " JOIN objects ON objects.id = log.object JOIN properties ON properties.id = log.property;"
    "CREATE TRIGGER changesInsert INSTEAD OF INSERT ON changes BEGIN"
    " INSERT OR IGNORE INTO devices (identifier) VALUES (NEW.device);"
    " INSERT OR IGNORE INTO stamps (device, timestamp) SELECT id, NEW.timestamp FROM devices"
    "  WHERE identifier = NEW.device;"
    " INSERT OR IGNORE INTO objects (name) VALUES (" CHANGE_LOG_KEY_OBJECT("NEW.key") ");"
    " INSERT OR IGNORE INTO properties (name) VALUES (" CHANGE_LOG_KEY_PROPERTY("NEW.key") ");"
    " INSERT INTO log (stamp, object, property, sequence, value) VALUES ("
    "  (SELECT stamps.id FROM stamps JOIN devices ON devices.id = stamps.device"
    "   WHERE devices.identifier = NEW.device AND stamps.timestamp = NEW.timestamp),"
    "  (SELECT id FROM objects WHERE name = " CHANGE_LOG_KEY_OBJECT("NEW.key") "),"
    "  (SELECT id FROM properties WHERE name = " CHANGE_LOG_KEY_PROPERTY("NEW.key") "),"
    "  coalesce(NEW.sequence, (SELECT coalesce(max(lastSequence), 0) + 1 FROM stamps)), NEW.value);"
    " UPDATE stamps SET lastSequence = max(lastSequence,"
    "  coalesce(NEW.sequence, (SELECT coalesce(max(lastSequence), 0) + 1 FROM stamps)))"
    "  WHERE device = (SELECT id FROM devices WHERE identifier = NEW.device) AND timestamp = NEW.timestamp;"
    " END;"
    "CREATE TRIGGER changesValueUpdate INSTEAD OF UPDATE OF value ON changes BEGIN"
    " UPDATE log SET value = NEW.value WHERE sequence = OLD.sequence;"
    " END;";

/// A file of the second format: "changes" holding device and key as text
/// per change, "latest" per key the winner with its timestamp and device,
/// "devices" by identifier. Moved into the tables above with every change
/// keeping its number, and "latest" as far folded as it was.
const char changeLogFromSecondFormat[] =
    "ALTER TABLE changes RENAME TO changesFormat2;"
    "ALTER TABLE latest RENAME TO latestFormat2;"
    "ALTER TABLE devices RENAME TO devicesFormat2;"
    "%TABLES%"
    "INSERT INTO devices (identifier, latestTimestamp) SELECT identifier, latestTimestamp FROM devicesFormat2;"
    "INSERT OR IGNORE INTO devices (identifier) SELECT DISTINCT device FROM changesFormat2;"
    "INSERT OR IGNORE INTO stamps (device, timestamp)"
    " SELECT devices.id, changesFormat2.timestamp FROM changesFormat2"
    " JOIN devices ON devices.identifier = changesFormat2.device ORDER BY changesFormat2.sequence;"
    "INSERT OR IGNORE INTO objects (name) SELECT changeLogKeyObject(key) FROM changesFormat2 ORDER BY sequence;"
    "INSERT OR IGNORE INTO properties (name) SELECT changeLogKeyProperty(key) FROM changesFormat2 ORDER BY sequence;"
    "INSERT INTO log (stamp, object, property, sequence, value)"
    " SELECT stamps.id, objects.id, properties.id, old.sequence, old.value FROM changesFormat2 AS old"
    " JOIN devices ON devices.identifier = old.device"
    " JOIN stamps ON stamps.device = devices.id AND stamps.timestamp = old.timestamp"
    " JOIN objects ON objects.name = changeLogKeyObject(old.key)"
    " JOIN properties ON properties.name = changeLogKeyProperty(old.key)"
    " ORDER BY stamps.id, objects.id, properties.id;"
    "UPDATE stamps SET lastSequence = coalesce((SELECT max(sequence) FROM log WHERE log.stamp = stamps.id), 0);"
    "INSERT INTO latest (object, property, stamp)"
    " SELECT objects.id, properties.id, stamps.id FROM latestFormat2 AS old"
    " JOIN devices ON devices.identifier = old.device"
    " JOIN stamps ON stamps.device = devices.id AND stamps.timestamp = old.timestamp"
    " JOIN objects ON objects.name = changeLogKeyObject(old.key)"
    " JOIN properties ON properties.name = changeLogKeyProperty(old.key)"
    " ORDER BY objects.id, properties.id;"
    "DROP TABLE changesFormat2;"
    "DROP TABLE latestFormat2;"
    "DROP TABLE devicesFormat2;";

/// changeLogKeyObject(key) and changeLogKeyProperty(key): the key split as
/// the store splits it, on the key's whole text.
void changeLogSplitKeyFunction(sqlite3_context *context, int, sqlite3_value **arguments) {
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(arguments[0]));
    const int length = sqlite3_value_bytes(arguments[0]);
    if (!text) {
        sqlite3_result_null(context);
        return;
    }
    int split = length;
    while (split > 0 && text[split - 1] != ':')
        --split;
    const bool object = sqlite3_user_data(context) != nullptr;
    if (object)
        sqlite3_result_text(context, text, split, SQLITE_TRANSIENT);
    else
        sqlite3_result_text(context, text + split, length - split, SQLITE_TRANSIENT);
}

void changeLogInstallSplitKeyFunctions(SQLiteDatabase &database) {
    static int objectMarker = 0;
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY;
    if (sqlite3_create_function_v2(database.nativeHandle(), "changeLogKeyObject", 1, flags, &objectMarker,
                                   &changeLogSplitKeyFunction, nullptr, nullptr, nullptr) != SQLITE_OK
        || sqlite3_create_function_v2(database.nativeHandle(), "changeLogKeyProperty", 1, flags, nullptr,
                                      &changeLogSplitKeyFunction, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw SQLiteError(sqlite3_errcode(database.nativeHandle()),
                          QStringLiteral("Cannot install the key functions on ") + database.path());
}

#undef CHANGE_LOG_KEY_PROPERTY
#undef CHANGE_LOG_KEY_OBJECT

} // namespace

ChangeLogKey ChangeLogKey::of(const QString &key) {
    const qsizetype split = key.lastIndexOf(u':') + 1;
    return ChangeLogKey{key.left(split), key.mid(split)};
}

void ChangeLogDatabase::createLayout(SQLiteDatabase &database) {
    // Checked again inside the transaction: two processes may open a new
    // store, or one of an earlier format, at the same moment, and only the
    // first may lay it out or move it. The move is one transaction: a
    // process killed half-way leaves the file in its earlier format.
    bool moved = false;
    database.transaction([&] {
        const int version = database.userVersion();
        if (version == formatVersion)
            return;
        if (version == 0) {
            database.execute(QString::fromLatin1(changeLogTables));
            database.execute(QStringLiteral("CREATE TABLE latestUpTo (sequence INTEGER NOT NULL);"
                                              "INSERT INTO latestUpTo VALUES (0);"));
        } else if (version == 1 || version == 2) {
            if (version == 1) {
                // A file of the first format kept "latest" complete with every write.
                database.execute(QStringLiteral("CREATE TABLE latestUpTo (sequence INTEGER NOT NULL);"
                                                  "INSERT INTO latestUpTo SELECT coalesce(max(sequence), 0) FROM changes;"));
            }
            changeLogInstallSplitKeyFunctions(database);
            database.execute(QString::fromLatin1(changeLogFromSecondFormat)
                                 .replace(QStringLiteral("%TABLES%"), QString::fromLatin1(changeLogTables)));
            moved = true;
        } else {
            throw ChangeLogStoreError(ChangeLogStoreError::Case::unsupportedFormat,
                                      database.path() + QStringLiteral(" has format ") + QString::number(version));
        }
        database.execute(QString::fromLatin1(changeLogChangesView));
        database.setUserVersion(formatVersion);
    });
    // The earlier format's tables, dropped by the move, leave their pages
    // free inside the file: without giving them back, a store keeps the size
    // of its old layout for good. The move itself is done and committed, so a
    // file that cannot be compacted now (no room for the copy, another
    // process busy in it) is only larger than it needs to be.
    if (moved) {
        try {
            database.execute(QStringLiteral("VACUUM"));
        } catch (const SQLiteError &) {
        }
    }
}

} // namespace orvex::detail
