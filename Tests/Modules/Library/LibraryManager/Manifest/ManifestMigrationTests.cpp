/*
 * Opens one manifest file several times, often with entry types that name different key
 * properties, and checks that columns, indexes and query results follow the type while the entries
 * survive. The entry types share the data of `TestEntry` and differ in `keyProperties()`. Most
 * tests fill the file in an inner scope, so that the first manifest is gone before the next one
 * opens the same path. `layoutOf` looks at the resulting schema through a database connection of
 * its own, independent of the manifest.
 */
#include <QSet>
#include <optional>
#include "LibraryManager/Manifest/Manifest.h"
#include "LibraryManager/Manifest/ManifestKeyPropertyError.h"
#include "ManifestTestSupport.h"
#include "OrvexFoundation/Database/SQLiteDatabase.h"
#include "Support/TestSupport.h"

using namespace manifesttests;
using ondrix::Manifest;
using ondrix::ManifestKeyPropertyError;
using ondrix::ManifestQuery;

namespace {

// The same entries as written by an older and a newer version of an entry
// type: only the key properties differ.
struct EntryWithStoreAndDeviceKeys : TestEntry {
    // Compared with the type below, `deviceIdentifier` is dropped, `timestamp` and
    // `isDeletedByUser` are added, and `serviceTypeValue` keeps its name but goes from `integer64`
    // to `integer16`. One migration thus covers a removed, an added and a retyped column.
    static QList<ManifestKeyProperty> keyProperties() {
        return {{s("storeIdentifier"), ManifestAttributeType::string},
                {s("deviceIdentifier"), ManifestAttributeType::string},
                {s("serviceTypeValue"), ManifestAttributeType::integer64}};
    }
};

struct EntryWithStoreAndTimestampKeys : TestEntry {
    // The order matters: the layout test expects the columns in this order, between `_row` and
    // `propertyDictionary`.
    static QList<ManifestKeyProperty> keyProperties() {
        return {{s("timestamp"), ManifestAttributeType::integer64},
                {s("storeIdentifier"), ManifestAttributeType::string},
                {s("serviceTypeValue"), ManifestAttributeType::integer16},
                {s("isDeletedByUser"), ManifestAttributeType::boolean}};
    }
};

// Declares a column type that the stored values do not have.
struct EntryWithMistypedDeviceKey : TestEntry {
    // The test entries hold device identifiers such as "D1", which cannot become an integer.
    static QList<ManifestKeyProperty> keyProperties() {
        return {{s("storeIdentifier"), ManifestAttributeType::string},
                {s("deviceIdentifier"), ManifestAttributeType::integer64}};
    }
};

// The values let a query single out an entry: only "c" is deleted by the user and only "d" has no
// store. The timestamps 30, 10, 20, 40 are out of insertion order, so sorting by them (b, c, a, d)
// cannot be mistaken for the order of insertion.
QList<TestEntry> someEntries() {
    TestEntry deleted = entry(s("c"), s("S2"), s("D1"), 20, 10);
    deleted.isDeletedByUser = true;
    return {entry(s("a"), s("S1"), s("D1"), 30, 0), entry(s("b"), s("S1"), s("D2"), 10, 10), deleted,
            entry(s("d"), std::nullopt, s("D1"), 40, 20)};
}

// Turns plain entries into those of a derived type by assigning the base part. Nothing is lost or
// left unset, as the derived types here add no data members.
template <typename Entry>
QList<Entry> as(const QList<TestEntry> &entries) {
    QList<Entry> result;
    for (const TestEntry &e : entries) {
        Entry converted;
        static_cast<TestEntry &>(converted) = e;
        result.append(converted);
    }
    return result;
}

// Columns are a list because their order is checked, each as "name TYPE". Indexes are a set
// because the query that reads them asks for no order.
struct Layout {
    QStringList columns;
    QSet<QString> indexes;
};

// Works on a manifest that is open as well as on a closed one, since it only reads, through a
// connection that lasts for this call.
Layout layoutOf(const QString &path) {
    orvex::SQLiteDatabase database(path);
    Layout layout;
    // `table_info` gives one row per column, with the name in field 1 and the declared type in
    // field 2; field 0 is the column's position.
    orvex::SQLiteStatement columns = database.prepare(s("PRAGMA table_info(\"Entry\")"));
    while (columns.step())
        layout.columns.append(columns.text(1) + QLatin1Char(' ') + columns.text(2));
    orvex::SQLiteStatement indexes =
        database.prepare(s("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'Entry'"));
    while (indexes.step())
        layout.indexes.insert(indexes.text(0));
    return layout;
}

class ManifestMigrationTests : public ::testing::Test {
protected:
    // Gives the same path on each call within a test, which is what makes the next manifest a
    // reopening and not a new file.
    QUrl url() const { return QUrl::fromLocalFile(folder.filePath(s("DerivedInfo/Revisions/Revisions.db"))); }
    // Must stay above `manager`, whose initializer uses the folder's path; members are initialized
    // in the order they are declared.
    testsupport::ScratchFolder folder;
    std::shared_ptr<ondrix::LibraryManager> manager = makeLibraryManager(folder.path());
};

} // namespace

TEST_F(ManifestMigrationTests, ReopeningWithChangedKeyPropertiesRebuildsColumnsAndIndexesFromTheDictionaries) {
    {
        Manifest<EntryWithStoreAndDeviceKeys> manifest(url(), *manager);
        manifest.insert(as<EntryWithStoreAndDeviceKeys>(someEntries()));
    }
    Manifest<EntryWithStoreAndTimestampKeys> manifest(url(), *manager);

    // No lifecycle step has been called yet, so constructing the manifest must be enough to
    // migrate the file.
    const Layout layout = layoutOf(url().toLocalFile());
    EXPECT_EQ(layout.columns, QStringList({s("_row INTEGER"), s("timestamp INTEGER64"), s("storeIdentifier TEXT"),
                                           s("serviceTypeValue INTEGER16"), s("isDeletedByUser BOOLEAN_INTEGER"),
                                           s("propertyDictionary BLOB")}));
    EXPECT_EQ(layout.indexes, QSet<QString>({s("Entry_timestamp_index"), s("Entry_storeIdentifier_index"),
                                             s("Entry_serviceTypeValue_index"), s("Entry_isDeletedByUser_index")}));

    // Old entries are found by the new key properties, in their old order.
    EXPECT_EQ(notes(manifest.entries(ManifestQuery())), QStringList({s("a"), s("b"), s("c"), s("d")}));
    // The old type had no `timestamp` column, so the 40 can only have come from the stored
    // dictionary of "d".
    EXPECT_EQ(notes(manifest.entries(ManifestQuery().require(40, s("timestamp")))), QStringList{s("d")});
    EXPECT_EQ(notes(manifest.entries(ManifestQuery().require(true, s("isDeletedByUser")))), QStringList{s("c")});
    // An empty `QVariant` asks for entries without a value; "d" was stored with no store
    // identifier.
    EXPECT_EQ(notes(manifest.entries(ManifestQuery().require(QVariant(), s("storeIdentifier")))), QStringList{s("d")});
    // The ascending timestamps start 10 (b), 20 (c), 30 (a), so a limit of two keeps b and c.
    // Limiting before sorting would give a and b.
    EXPECT_EQ(notes(manifest.entries(ManifestQuery().sort(s("timestamp"), true).limitTo(2))),
              QStringList({s("b"), s("c")}));
    // The dropped key property is no longer a column to ask for.
    EXPECT_THROW((void)manifest.entries(ManifestQuery().require(s("D1"), s("deviceIdentifier"))),
                 ManifestKeyPropertyError);
    // Entries come back whole, the dropped key property included.
    EXPECT_EQ(manifest.entries(ManifestQuery().require(10, s("timestamp"))).front().deviceIdentifier, s("D2"));
}

TEST_F(ManifestMigrationTests, ReopeningWithTheSameKeyPropertiesKeepsEverything) {
    {
        Manifest<TestEntry> manifest(url(), *manager);
        manifest.insert(someEntries());
    }
    // Taken before the second opening, so that a rebuild with another column order or another set
    // of indexes would show in the comparison below.
    const Layout before = layoutOf(url().toLocalFile());
    {
        Manifest<TestEntry> manifest(url(), *manager);
        // The second opening also writes, which shows that the reopened file takes new entries
        // after the old ones.
        manifest.insert(entry(s("e"), s("S3"), s("D3")));
    }
    Manifest<TestEntry> manifest(url(), *manager);
    EXPECT_EQ(notes(manifest.entries(ManifestQuery())), QStringList({s("a"), s("b"), s("c"), s("d"), s("e")}));
    const Layout after = layoutOf(url().toLocalFile());
    EXPECT_EQ(after.columns, before.columns);
    EXPECT_EQ(after.indexes, before.indexes);
}

TEST_F(ManifestMigrationTests, MigratingBackAndForthLosesNoEntry) {
    {
        Manifest<EntryWithStoreAndDeviceKeys> manifest(url(), *manager);
        manifest.insert(as<EntryWithStoreAndDeviceKeys>(someEntries()));
    }
    {
        Manifest<EntryWithStoreAndTimestampKeys> manifest(url(), *manager);
        // "e" is written while the table has no `deviceIdentifier` column, so its "D9" is kept in
        // the dictionary alone until the next migration.
        manifest.insert(as<EntryWithStoreAndTimestampKeys>({entry(s("e"), s("S1"), s("D9"), 50)}));
    }
    Manifest<EntryWithStoreAndDeviceKeys> manifest(url(), *manager);
    EXPECT_EQ(notes(manifest.entries(ManifestQuery().require(s("D1"), s("deviceIdentifier")))),
              QStringList({s("a"), s("c"), s("d")}));
    // Finds "e" only if migrating back fills the restored column from the dictionaries, and not
    // from a copy of the old table.
    EXPECT_EQ(notes(manifest.entries(ManifestQuery().require(s("D9"), s("deviceIdentifier")))), QStringList{s("e")});
    EXPECT_EQ(manifest.entries(ManifestQuery()).size(), 5);
}

TEST_F(ManifestMigrationTests, StoredValuesThatDoNotFitANewColumnTypeLeaveItEmptyButKeepTheEntry) {
    {
        Manifest<TestEntry> manifest(url(), *manager);
        manifest.insert(someEntries());
    }
    Manifest<EntryWithMistypedDeviceKey> manifest(url(), *manager);
    // None of the device identifiers fits an `integer64` column, so it is NULL in all four rows
    // and a query for no value finds every entry.
    EXPECT_EQ(notes(manifest.entries(ManifestQuery().require(QVariant(), s("deviceIdentifier")))),
              QStringList({s("a"), s("b"), s("c"), s("d")}));
    const QList<EntryWithMistypedDeviceKey> inStore = manifest.entries(ManifestQuery().require(s("S1"), s("storeIdentifier")));
    // An assertion and not an expectation, because `front()` below must not be called on an empty
    // list.
    ASSERT_EQ(inStore.size(), 2);
    // The entry is read back from its dictionary, so it still has "D1" although its column is
    // empty.
    EXPECT_EQ(inStore.front().deviceIdentifier, s("D1"));
}

// An open that finds the file as it wants it only reads it; one that finds a
// key index missing (dropped by hand, or by a tool) makes it again.
TEST_F(ManifestMigrationTests, ReopeningMakesAMissingKeyIndexAgain) {
    {
        Manifest<TestEntry> manifest(url(), *manager);
        manifest.insert(someEntries());
    }
    const Layout before = layoutOf(url().toLocalFile());
    // Without this check, a change in how indexes are named would make the `DROP INDEX` below fail
    // with a less telling error.
    ASSERT_TRUE(before.indexes.contains(s("Entry_deviceIdentifier_index")));
    {
        // The scope ends this connection before the manifest opens the file again.
        orvex::SQLiteDatabase database(url().toLocalFile());
        database.execute(s("DROP INDEX \"Entry_deviceIdentifier_index\""));
    }
    Manifest<TestEntry> manifest(url(), *manager);
    EXPECT_EQ(layoutOf(url().toLocalFile()).indexes, before.indexes);
    // The query must give the same entries with the index made again: "b" belongs to D2 and is
    // left out.
    EXPECT_EQ(notes(manifest.entries(ManifestQuery().require(s("D1"), s("deviceIdentifier")))),
              QStringList({s("a"), s("c"), s("d")}));
}

// Another program writing the manifest (a link's store update) holds its
// write lock: a program opening the file meanwhile reads it without waiting.
TEST_F(ManifestMigrationTests, OpeningAManifestAnotherProgramIsWritingReadsItWithoutWaitingForTheLock) {
    {
        Manifest<TestEntry> manifest(url(), *manager);
        manifest.insert(someEntries());
    }
    orvex::SQLiteDatabase writer(url().toLocalFile());
    // `IMMEDIATE` takes SQLite's write lock at once; a plain `BEGIN` would wait for the first
    // write and leave nothing to contend with.
    writer.execute(s("BEGIN IMMEDIATE"));
    // An `optional` lets the construction happen inside the assertion while the manifest outlives
    // that statement.
    std::optional<Manifest<TestEntry>> manifest;
    // An open that took the write lock would wait out its time and fail here.
    ASSERT_NO_THROW(manifest.emplace(url(), *manager));
    // Read while the writer's transaction is still open, so queries too must manage without the
    // write lock.
    EXPECT_EQ(notes(manifest->entries(ManifestQuery())), QStringList({s("a"), s("b"), s("c"), s("d")}));
    writer.execute(s("ROLLBACK"));
}
