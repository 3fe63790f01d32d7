/*
 * Checks a manifest, an SQLite-backed list of entries, from the outside: tests insert entries,
 * fetch or delete them through queries and predicates, and mostly compare the notes that come
 * back. The shared fixture gives a test its own folder, library manager and database path, so a
 * manifest has to be opened before anything can be stored. Failures are provoked around the
 * manifest, by a second connection that plants triggers or odd rows or by a limit on file size,
 * and what is still stored afterwards is then compared. Expected lists rely on insertion order,
 * which is the order of a fetch without sort descriptors.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>
#include <sqlite3.h>
#include <thread>
#include <vector>
#include "LibraryManager/Manifest/Manifest.h"
#include "LibraryManager/Manifest/ManifestError.h"
#include "LibraryManager/Manifest/ManifestKeyPropertyError.h"
#include "ManifestTestSupport.h"
#include "OrvexFoundation/Database/SQLiteDatabase.h"
#include "OrvexFoundation/Database/SQLiteError.h"
#include "OrvexFoundation/PropertyDictionary/PropertyValue.h"
#include "Platform/Values/ValueCbor.h"
#include "Support/FileSizeLimit.h"
#include "Support/TestSupport.h"

using namespace manifesttests;
using ondrix::Manifest;
using ondrix::ManifestError;
using ondrix::ManifestFetchRequest;
using ondrix::ManifestKeyPropertyError;
using ondrix::ManifestPredicate;
using ondrix::ManifestQuery;
using orvex::SQLiteDatabase;
using orvex::SQLiteError;

namespace {

// Fixes the zone to UTC so that expected dates do not depend on the time zone of the machine
// running the tests.
QDateTime utc(int year, int month, int day, int hour = 0) {
    return QDateTime(QDate(year, month, day), QTime(hour, 0), QTimeZone::utc());
}

// GoogleTest builds a new object of this class for each test, so changes made to the database by
// one test are not seen by the next.
class ManifestTests : public ::testing::Test {
protected:
    // Nothing here creates the PersistentInfo folder; opening a manifest has to do that.
    QUrl url() const { return QUrl::fromLocalFile(folder.filePath(QStringLiteral("PersistentInfo/Stores.db"))); }
    // Each call makes a separate Manifest on the same path, so a second call reads what the first
    // one stored. The manager is passed by reference and must outlive the result, which holds
    // because the fixture owns it.
    std::unique_ptr<Manifest<TestEntry>> open() const { return std::make_unique<Manifest<TestEntry>>(url(), *manager); }

    /// Six entries: "f" repeats the primary key of "a", "d" has no store.
    static QList<TestEntry> fixture() {
        // The timestamps 30, 10, 20, 40, 20, 30 tie a with f and c with e, which lets sorted cases
        // show how ties are ordered. Changing a value here changes expected lists in several
        // tests.
        TestEntry a = entry(s("a"), s("S1"), s("D1"), 30, 0);
        // Only a has a date, so f shares its primary key but not its whole dictionary.
        a.modificationDate = utc(2021, 1, 1, 12);
        TestEntry b = entry(s("b"), s("S1"), s("D2"), 10, 10);
        TestEntry c = entry(s("c"), s("S2"), s("D1"), 20, 10);
        c.isDeletedByUser = true;
        // Without a store the dictionary has no storeIdentifier key at all, and the column stays
        // empty.
        TestEntry d = entry(s("d"), std::nullopt, s("D1"), 40, 20);
        TestEntry e = entry(s("e"), s("S2"), s("D2"), 20, 0);
        TestEntry f = entry(s("f"), s("S1"), s("D1"), 30, 0);
        return {a, b, c, d, e, f};
    }

    // Must be declared before the manager, whose initializer calls folder.path(): members are
    // initialized in declaration order.
    testsupport::ScratchFolder folder;
    std::shared_ptr<ondrix::LibraryManager> manager = makeLibraryManager(folder.path());
};

} // namespace

TEST_F(ManifestTests, CreatesItsFolderAndNamesItsFile) {
    const auto manifest = open();
    // The test itself makes neither the folder nor the file, so both come from opening the
    // manifest.
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("PersistentInfo/Stores.db"))));
    EXPECT_EQ(manifest->filename(), QStringLiteral("Stores.db"));
    EXPECT_EQ(manifest->root(), QUrl::fromLocalFile(folder.filePath(QStringLiteral("PersistentInfo"))));
    EXPECT_EQ(manifest->url(), url());
    // Compares addresses, because the manifest must refer to the very manager it was given.
    EXPECT_EQ(&manifest->libraryManager(), manager.get());
    EXPECT_EQ(manifest->libraryComponentType(), ondrix::LibraryComponentType::manifest);
}

TEST_F(ManifestTests, QueriesSelectSortAndLimitByKeyColumns) {
    const auto manifest = open();
    manifest->insert(fixture());
    // The nil marker and an invalid QVariant are both expected to ask for an empty column. Only d
    // has an empty storeIdentifier.
    const QVariant nil = orvex::nilPlaceholder();
    // Requirements on different properties must all hold, while the values of one list are
    // alternatives: store S1 or S2 with device D1 gives a, c and f, and leaves out d, whose store
    // is empty. An empty list allows no value, so it empties the result even next to a device
    // requirement that four entries meet.
    const struct {
        const char *name;
        // An integer column accepts 10.0 because it is integral; a fractional number is refused,
        // as a later test checks.
        ManifestQuery query;
        // Timestamps descending run 40 (d), 30 (a, f), 20 (c, e), 10 (b), so a limit of 3 leaves
        // d, a, f. With the store ascending as first sort key, d leads because SQLite orders NULL
        // below any text; within S1 the timestamps 30, 30, 10 then give a, f, b.
        QStringList expected;
    } cases[] = {
        {"no requirement: every entry in insertion order", ManifestQuery(), {s("a"), s("b"), s("c"), s("d"), s("e"), s("f")}},
        {"equal text", ManifestQuery().require(s("S1"), s("storeIdentifier")), {s("a"), s("b"), s("f")}},
        {"nil requires an empty column", ManifestQuery().require(nil, s("storeIdentifier")), {s("d")}},
        {"absent value requires an empty column", ManifestQuery().require(QVariant(), s("storeIdentifier")), {s("d")}},
        {"one of, with nil", ManifestQuery().requireOneOfTheseValues(QVariantList{s("S2"), nil}, s("storeIdentifier")),
         {s("c"), s("d"), s("e")}},
        {"one of no values matches nothing", ManifestQuery().requireOneOfTheseValues(QVariantList(), s("storeIdentifier")), {}},
        {"empty list among other requirements",
         ManifestQuery().require(s("D1"), s("deviceIdentifier")).requireOneOfTheseValues(QStringList(), s("storeIdentifier")),
         {}},
        {"list and value together",
         ManifestQuery()
             .requireOneOfTheseValues(QStringList{s("S1"), s("S2")}, s("storeIdentifier"))
             .require(s("D1"), s("deviceIdentifier")),
         {s("a"), s("c"), s("f")}},
        {"a list given as the value allows its elements",
         ManifestQuery().require(QVariantList{10, 40}, s("timestamp")), {s("b"), s("d")}},
        {"flag", ManifestQuery().require(true, s("isDeletedByUser")), {s("c")}},
        {"16-bit integer", ManifestQuery().require(10, s("serviceTypeValue")), {s("b"), s("c")}},
        {"integral double reads as the integer", ManifestQuery().require(10.0, s("serviceTypeValue")), {s("b"), s("c")}},
        {"date", ManifestQuery().require(utc(2021, 1, 1, 12), s("modificationDate")), {s("a")}},
        {"sort descending with limit 3, ties in insertion order",
         ManifestQuery().sort(s("timestamp"), false).limitTo(3), {s("d"), s("a"), s("f")}},
        {"two sort descriptors, empty column first",
         ManifestQuery().sort(s("storeIdentifier"), true).sort(s("timestamp"), false),
         {s("d"), s("a"), s("f"), s("b"), s("c"), s("e")}},
        {"descending puts the empty column last", ManifestQuery().sort(s("storeIdentifier"), false),
         {s("c"), s("e"), s("a"), s("b"), s("f"), s("d")}},
        {"requirement, sort and limit", ManifestQuery().require(s("D1"), s("deviceIdentifier")).sort(s("timestamp"), true).limitTo(2),
         {s("c"), s("a")}},
        {"limit 0 selects nothing", ManifestQuery().limitTo(0), {}},
        {"limit beyond the count", ManifestQuery().limitTo(100), {s("a"), s("b"), s("c"), s("d"), s("e"), s("f")}},
    };
    // The cases only read, so one filled manifest serves them all.
    for (const auto &c : cases)
        EXPECT_EQ(notes(manifest->entries(c.query)), c.expected) << c.name;
}

TEST_F(ManifestTests, EntriesComeBackWholeFromTheirDictionaries) {
    const auto manifest = open();
    const QList<TestEntry> inserted = fixture();
    manifest->insert(inserted);
    const QList<TestEntry> fetched = manifest->entries(ManifestQuery());
    // Stops here on a mismatch, since the loop indexes both lists by the inserted size.
    ASSERT_EQ(fetched.size(), inserted.size());
    for (qsizetype index = 0; index < inserted.size(); ++index) {
        // Equality goes through propertyDictionariesEqual. The note is checked separately because
        // it has no column and can come back only through the stored dictionary.
        EXPECT_EQ(fetched.at(index), inserted.at(index)) << index;
        EXPECT_EQ(fetched.at(index).note, inserted.at(index).note);   // not a key property
    }
    // An entry with an empty key column is found by its other key properties.
    const QList<TestEntry> byTimestamp = manifest->entries(ManifestQuery().require(40, s("timestamp")));
    // Timestamp 40 belongs to d alone. The assertion also guards front(), which needs a non-empty
    // list.
    ASSERT_EQ(byTimestamp.size(), 1);
    EXPECT_FALSE(byTimestamp.front().storeIdentifier.has_value());
    EXPECT_EQ(byTimestamp.front().note, s("d"));
}

TEST_F(ManifestTests, InsertNeverReplacesAndThePrimaryKeyQueryFindsEveryCopy) {
    const auto manifest = open();
    const TestEntry a = fixture().front();
    manifest->insert(a);
    manifest->insert(a);
    // Same store and device as a, but service type 5 instead of 0, so the primary key differs and
    // the entry must survive the delete below.
    manifest->insert(entry(s("other service"), s("S1"), s("D1"), 30, 5));
    EXPECT_EQ(notes(manifest->entries(ondrix::primaryKeyQuery(a))), QStringList({s("a"), s("a")}));

    // The query carries no limit, so both copies go at once. An owner that wants to replace an
    // entry deletes by this query first, because insert only adds.
    manifest->deleteEntries(ondrix::primaryKeyQuery(a));
    EXPECT_EQ(notes(manifest->entries(ManifestQuery())), QStringList{s("other service")});
}

TEST_F(ManifestTests, APrimaryKeyQueryMissingAKeyPropertyMatchesNothing) {
    const auto manifest = open();
    manifest->insert(fixture());
    // "d" has no store identifier in its dictionary. Leaving the property
    // out of its query would select every entry of device D1 and service 20
    // whatever its store, and an owner's delete-then-insert would remove them.
    manifest->insert(entry(s("same device and service"), s("S9"), s("D1"), 1, 20));
    // Index 3 is d, the one fixture entry without a store.
    const TestEntry d = fixture().at(3);
    const ManifestQuery query = ondrix::primaryKeyQuery(d);

    // Not even d itself is found: a missing key property turns the whole query into one that
    // matches nothing.
    EXPECT_TRUE(manifest->entries(query).isEmpty());
    manifest->deleteEntries(query);
    // Six fixture entries plus the one added above, so the delete removed none.
    EXPECT_EQ(manifest->entries(ManifestQuery()).size(), 7);
}

TEST_F(ManifestTests, ANilPrimaryKeyValueMatchesOnlyEntriesWithoutThatValue) {
    const auto manifest = open();
    TestEntry withoutDate = entry(s("no date"), s("S1"), s("D1"));
    // A copy, so the two entries differ only in note and date, and the date alone has to tell them
    // apart.
    TestEntry withDate = withoutDate;
    withDate.note = s("date");
    withDate.modificationDate = utc(2020, 5, 5);
    manifest->insert({withoutDate, withDate});

    // The nil marker counts as a value: "no value" is what is required.
    const QVariantMap dictionary = withoutDate.propertyDictionary();
    // Names its own key properties because the primary key of TestEntry has none that is written
    // as the nil marker. The dictionary holds modificationDate as nil, unlike an absent store,
    // which would be a missing key.
    const ManifestQuery query = ManifestQuery::primaryKeyQuery(dictionary, {s("storeIdentifier"), s("modificationDate")});
    EXPECT_EQ(notes(manifest->entries(query)), QStringList{s("no date")});
}

TEST_F(ManifestTests, DeletingRemovesWhatTheQuerySelects) {
    const struct {
        const char *name;
        // The limited case sorts timestamps ascending: b has 10, c and e tie at 20, and c was
        // inserted first. The limit of 2 therefore takes b and c and leaves a, d, e, f.
        ManifestQuery query;
        QStringList remaining;
    } cases[] = {
        {"by value", ManifestQuery().require(s("S1"), s("storeIdentifier")), {s("c"), s("d"), s("e")}},
        {"nothing found", ManifestQuery().require(s("S7"), s("storeIdentifier")), {s("a"), s("b"), s("c"), s("d"), s("e"), s("f")}},
        {"one of no values", ManifestQuery().requireOneOfTheseValues(QVariantList(), s("storeIdentifier")),
         {s("a"), s("b"), s("c"), s("d"), s("e"), s("f")}},
        {"limited: the first two in order", ManifestQuery().sort(s("timestamp"), true).limitTo(2),
         {s("a"), s("d"), s("e"), s("f")}},
        {"limit 0", ManifestQuery().limitTo(0), {s("a"), s("b"), s("c"), s("d"), s("e"), s("f")}},
        {"everything", ManifestQuery(), {}},
    };
    // Deleting changes the contents, so every case gets a database of its own.
    for (const auto &c : cases) {
        // Declared before the manifest so that it is destroyed after it, once the database is
        // closed.
        testsupport::ScratchFolder caseFolder;
        Manifest<TestEntry> manifest(QUrl::fromLocalFile(caseFolder.filePath(s("m.db"))), *manager);
        manifest.insert(fixture());
        manifest.deleteEntries(c.query);
        EXPECT_EQ(notes(manifest.entries(ManifestQuery())), c.remaining) << c.name;
    }
}

TEST_F(ManifestTests, EmptyInsertsAndFruitlessDeletesSucceed) {
    const auto manifest = open();
    // An empty list is a valid insert that stores nothing, so callers need not check for it.
    EXPECT_NO_THROW(manifest->insert(QList<TestEntry>()));
    EXPECT_NO_THROW(manifest->deleteEntries(ManifestQuery().require(s("S1"), s("storeIdentifier"))));
    EXPECT_TRUE(manifest->entries(ManifestQuery()).isEmpty());
}

TEST_F(ManifestTests, PropertyNamesOutsideTheKeyColumnsAreRefused) {
    const auto manifest = open();
    manifest->insert(fixture());
    // Placed unchecked between double quotes, this name would close the identifier early and add
    // an OR condition that is true for every row.
    const QString injected = s("storeIdentifier\" = 'S1' OR \"1\" = \"1");
    // A name must equal a key property exactly. SQLite itself ignores case in column names, so the
    // upper-case name would work if it reached the statement, and propertyDictionary is a real
    // column that is still no key property.
    const struct {
        const char *name;
        ManifestQuery query;
    } cases[] = {
        {"a property kept only in the dictionary", ManifestQuery().require(s("a"), s("note"))},
        {"SQL in a required name", ManifestQuery().require(s("S1"), injected)},
        {"SQL in a list requirement", ManifestQuery().requireOneOfTheseValues(QStringList{s("S1")}, injected)},
        {"SQL in a sort key", ManifestQuery().sort(s("timestamp) ; DROP TABLE Entry; --"), true)},
        {"the dictionary column", ManifestQuery().require(QByteArray(), s("propertyDictionary"))},
        {"the row number", ManifestQuery().sort(s("_row"), true)},
        {"different case", ManifestQuery().require(s("S1"), s("STOREIDENTIFIER"))},
    };
    for (const auto &c : cases) {
        // A plain try block instead of EXPECT_THROW, because the error's case is examined as well.
        try {
            (void)manifest->entries(c.query);
            ADD_FAILURE() << c.name << ": fetched";
        } catch (const ManifestKeyPropertyError &error) {
            EXPECT_EQ(error.errorCase(), ManifestKeyPropertyError::Case::unknownProperty) << c.name;
        }
        // Deleting must refuse the same names; a condition widened by a bad name would cost
        // entries here.
        EXPECT_THROW(manifest->deleteEntries(c.query), ManifestKeyPropertyError) << c.name;
    }
    // The bad name sits in the second operand of an OR, behind a valid first one, so the check has
    // to reach every part of a compound predicate. The request is also built directly, without a
    // ManifestQuery.
    const ManifestFetchRequest request{ManifestPredicate::orPredicate(
                                           {ManifestPredicate::equalTo(s("storeIdentifier"), s("S1")),
                                            ManifestPredicate::isNull(s("1 OR 1"))}),
                                       {},
                                       std::nullopt};
    EXPECT_THROW((void)manifest->entries(request), ManifestKeyPropertyError);
    // All six entries are still there after the refused deletes.
    EXPECT_EQ(manifest->entries(ManifestQuery()).size(), 6);
}

TEST_F(ManifestTests, ValuesOfAnotherKindAreRefusedRatherThanConverted) {
    const auto manifest = open();
    manifest->insert(fixture());
    // SQLite would compare some of these values after converting them, for example the text 30
    // with an integer column. Here the kind must match beforehand: true is no integer, 1 is no
    // flag, and 70000 exceeds the 16-bit maximum of 32767.
    const struct {
        const char *property;
        QVariant value;
    } cases[] = {
        {"timestamp", s("30")},
        {"timestamp", 30.5},
        {"timestamp", true},
        {"storeIdentifier", 1},
        {"isDeletedByUser", 1},
        {"serviceTypeValue", 70000},
        {"modificationDate", s("2021-01-01")},
    };
    for (const auto &c : cases) {
        try {
            (void)manifest->entries(ManifestQuery().require(c.value, s(c.property)));
            ADD_FAILURE() << c.property << " took " << platform::valueDescription(c.value).toStdString();
        } catch (const ManifestKeyPropertyError &error) {
            // A number out of range is reported by the same case as a value of the wrong type.
            EXPECT_EQ(error.errorCase(), ManifestKeyPropertyError::Case::valueOfWrongType) << c.property;
            EXPECT_EQ(error.propertyName(), s(c.property));
        }
    }
}

TEST_F(ManifestTests, ComparisonsAndCompoundPredicatesSelectDateRanges) {
    const auto manifest = open();
    QList<TestEntry> entries;
    const struct {
        const char *note;
        // Day 0 marks the entry that gets no date.
        int day;
    } days[] = {{"first", 1}, {"fifth", 5}, {"tenth", 10}, {"no date", 0}};
    for (const auto &d : days) {
        TestEntry e = entry(s(d.note), s("S"), s("D"));
        if (d.day)
            e.modificationDate = utc(2022, 3, d.day);
        entries.append(e);
    }
    manifest->insert(entries);
    const QString date = s("modificationDate");
    const struct {
        const char *name;
        // The column is empty for the entry without a date, and no ordering comparison matches it,
        // so it appears only under isNull or the empty AND. Both bounds of the range are
        // exclusive: after day 1 and before day 10 leaves only the fifth.
        ManifestPredicate predicate;
        // An empty OR is false and an empty AND is true, so the first selects nothing and the
        // second everything.
        QStringList expected;
    } cases[] = {
        {">=", ManifestPredicate::greaterThanOrEqualTo(date, utc(2022, 3, 5)), {s("fifth"), s("tenth")}},
        {">", ManifestPredicate::greaterThan(date, utc(2022, 3, 5)), {s("tenth")}},
        {"<", ManifestPredicate::lessThan(date, utc(2022, 3, 5)), {s("first")}},
        {"<=", ManifestPredicate::lessThanOrEqualTo(date, utc(2022, 3, 5)), {s("first"), s("fifth")}},
        {"ordering against nil matches nothing", ManifestPredicate::lessThan(date, QVariant()), {}},
        {"is null", ManifestPredicate::isNull(date), {s("no date")}},
        {"range as AND", ManifestPredicate::andPredicate({ManifestPredicate::greaterThan(date, utc(2022, 3, 1)),
                                                          ManifestPredicate::lessThan(date, utc(2022, 3, 10))}),
         {s("fifth")}},
        {"outside as OR", ManifestPredicate::orPredicate({ManifestPredicate::lessThan(date, utc(2022, 3, 2)),
                                                          ManifestPredicate::isNull(date)}),
         {s("first"), s("no date")}},
        {"OR of nothing", ManifestPredicate::orPredicate({}), {}},
        {"AND of nothing", ManifestPredicate::andPredicate({}), {s("first"), s("fifth"), s("tenth"), s("no date")}},
        {"false", ManifestPredicate::withValue(false), {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(notes(manifest->entries(ManifestFetchRequest{c.predicate, {}, std::nullopt})), c.expected) << c.name;

    // Returns the stored dictionaries themselves, without building entries from them.
    const QList<QVariantMap> dictionaries = manifest->propertyDictionaries(
        ManifestFetchRequest{ManifestPredicate::isNull(date), {}, std::nullopt});
    ASSERT_EQ(dictionaries.size(), 1);
    EXPECT_EQ(dictionaries.front().value(s("note")).toString(), s("no date"));
}

TEST_F(ManifestTests, AFailedInsertLeavesNothingForALaterSaveToCommit) {
    const auto manifest = open();
    // Stored successfully before the failure, so it must survive it.
    manifest->insert(entry(s("before"), s("S1"), s("D1")));
    {
        // A trigger stands in for a write failing half-way through the list.
        SQLiteDatabase other(url().toLocalFile());
        // RAISE(ABORT) undoes only the statement that fired the trigger and leaves an open
        // transaction open. Rows written by earlier statements of that transaction go away only if
        // the manifest rolls back.
        other.execute(s("CREATE TRIGGER poison BEFORE INSERT ON \"Entry\" WHEN NEW.\"deviceIdentifier\" = 'poison' "
                        "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    }
    // The order matters: the acceptable entry comes first, so there is something to undo when the
    // second one fails.
    const QList<TestEntry> failing = {entry(s("first of failed"), s("S1"), s("D2")),
                                      entry(s("second of failed"), s("S1"), s("poison"))};
    try {
        manifest->insert(failing);
        FAIL() << "insert reported success";
    } catch (const SQLiteError &error) {
        EXPECT_TRUE(error.message().contains(s("disk full"))) << error.what();
    }
    EXPECT_EQ(notes(manifest->entries(ManifestQuery())), QStringList{s("before")});

    // A transaction left open by the failure would be committed along with this insert, and the
    // first failed entry would then show up in the list.
    manifest->insert(entry(s("later"), s("S2"), s("D1")));
    EXPECT_EQ(notes(manifest->entries(ManifestQuery())), QStringList({s("before"), s("later")}));
    // And from another connection, after closing: what is on disk.
    const auto reopened = open();
    EXPECT_EQ(notes(reopened->entries(ManifestQuery())), QStringList({s("before"), s("later")}));
}

TEST_F(ManifestTests, AFailedDeleteLeavesEveryEntryAndALaterSaveDoesNotCompleteIt) {
    const auto manifest = open();
    manifest->insert(fixture());
    {
        SQLiteDatabase other(url().toLocalFile());
        // Fires only for d, the one entry with timestamp 40.
        other.execute(s("CREATE TRIGGER guard BEFORE DELETE ON \"Entry\" WHEN OLD.\"timestamp\" = 40 "
                        "BEGIN SELECT RAISE(ABORT, 'no room'); END"));
    }
    // The query selects all six entries, so one refused row has to fail the whole delete.
    EXPECT_THROW(manifest->deleteEntries(ManifestQuery().sort(s("timestamp"), false)), SQLiteError);
    EXPECT_EQ(manifest->entries(ManifestQuery()).size(), 6);
    // A successful write after the failure shows that no half-finished delete is waiting to be
    // committed with it.
    manifest->insert(entry(s("g"), s("S3"), s("D3")));
    EXPECT_EQ(notes(manifest->entries(ManifestQuery())),
              QStringList({s("a"), s("b"), s("c"), s("d"), s("e"), s("f"), s("g")}));
}

TEST_F(ManifestTests, AnInsertWithAValueThatDoesNotFitWritesNothing) {
    // Works on the database below Manifest, because a TestEntry holds its timestamp as a number
    // and could not carry the text used here.
    ondrix::ManifestDatabase database(url(), TestEntry::keyProperties());
    database.insert({fixture().front().propertyDictionary()});
    QVariantMap good = fixture().at(1).propertyDictionary();
    QVariantMap bad = fixture().at(2).propertyDictionary();
    bad.insert(s("timestamp"), s("twenty"));
    try {
        // The valid dictionary comes first, yet it must not be stored either: one bad value
        // refuses the whole list.
        database.insert({good, bad});
        FAIL() << "insert reported success";
    } catch (const ManifestKeyPropertyError &error) {
        EXPECT_EQ(error.errorCase(), ManifestKeyPropertyError::Case::valueOfWrongType);
        EXPECT_EQ(error.propertyName(), s("timestamp"));
    }
    // A default request has no restriction, so it shows everything stored.
    const QList<QVariantMap> stored = database.propertyDictionaries(ManifestFetchRequest());
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.front().value(s("note")).toString(), s("a"));
}

TEST_F(ManifestTests, RowsWhoseDictionaryCannotBeReadAreSkipped) {
    const auto manifest = open();
    manifest->insert(entry(s("readable"), s("S1"), s("D1")));
    {
        SQLiteDatabase other(url().toLocalFile());
        // The length is given because the data contains a zero byte, at which a plain C string
        // would end: two escaped bytes and seven letters make 9.
        other.execute(s("INSERT INTO \"Entry\" (\"storeIdentifier\", \"propertyDictionary\") VALUES (?, ?)"),
                      {s("S1"), QByteArray("\xff\x00garbage", 9)});
        // This value is encoded properly but is a list, not a dictionary of properties.
        other.execute(s("INSERT INTO \"Entry\" (\"storeIdentifier\", \"propertyDictionary\") VALUES (?, ?)"),
                      {s("S1"), platform::encodeValue(QVariantList{1, 2})});
        // Leaves propertyDictionary out, so the column is NULL.
        other.execute(s("INSERT INTO \"Entry\" (\"storeIdentifier\") VALUES (?)"), {s("S1")});
    }
    // Comes after the unreadable rows, to show that a fetch goes on past them.
    manifest->insert(entry(s("also readable"), s("S1"), s("D2")));
    // The three planted rows also have store S1 and so meet the requirement; they drop out only
    // when their dictionaries are read.
    EXPECT_EQ(notes(manifest->entries(ManifestQuery().require(s("S1"), s("storeIdentifier")))),
              QStringList({s("readable"), s("also readable")}));
}

TEST_F(ManifestTests, OpeningFailsForWhatIsNoManifest) {
    try {
        // A manifest needs a local file, so a URL with another scheme is refused.
        Manifest<TestEntry> manifest(QUrl(s("https://example.com/Stores.db")), *manager);
        ADD_FAILURE() << "opened a web address";
    } catch (const ManifestError &error) {
        EXPECT_EQ(error.errorCase(), ManifestError::Case::stackNotSetup);
    }

    const QString foreign = folder.filePath(s("foreign.db"));
    {
        SQLiteDatabase database(foreign);
        // The table has the expected name but not the expected columns, so the name alone must not
        // be enough to accept it.
        database.execute(s("CREATE TABLE \"Entry\" (name TEXT)"));
    }
    try {
        Manifest<TestEntry> manifest(QUrl::fromLocalFile(foreign), *manager);
        ADD_FAILURE() << "opened a table of another layout";
    } catch (const ManifestError &error) {
        EXPECT_EQ(error.errorCase(), ManifestError::Case::stackNotSetup);
    }

    const QString garbage = folder.filePath(s("garbage.db"));
    QFile file(garbage);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // These bytes lack the header of an SQLite file, so the error comes from SQLite and not as a
    // ManifestError.
    file.write(QByteArray(4096, '\x7f'));
    // Closing flushes the buffered bytes, so that the manifest finds them on disk.
    file.close();
    EXPECT_THROW((void)Manifest<TestEntry>(QUrl::fromLocalFile(garbage), *manager), SQLiteError);
}

TEST_F(ManifestTests, OperationsFromManyThreadsRunOneAtATime) {
    const auto manifest = open();
    constexpr int threadCount = 4;
    constexpr int entriesPerThread = 40;
    std::vector<std::thread> threads;
    for (int thread = 0; thread < threadCount; ++thread) {
        // The thread number is captured by value because the loop goes on changing it. The rest is
        // captured by reference, which holds because the threads are joined before the test body
        // ends.
        threads.emplace_back([&, thread] {
            const QString device = QStringLiteral("D%1").arg(thread);
            for (int index = 0; index < entriesPerThread; ++index) {
                manifest->insert(entry(QString::number(index), s("S"), device, index));
                // Each thread counts only its own device, so the number is exact whatever the
                // others are doing: after index 0 it is 1.
                EXPECT_EQ(manifest->entries(ManifestQuery().require(device, s("deviceIdentifier"))).size(), index + 1);
            }
        });
    }
    // Joining comes before the final count, and a std::thread destroyed while still joinable would
    // end the program.
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(manifest->entries(ManifestQuery()).size(), threadCount * entriesPerThread);
}

TEST_F(ManifestTests, WithTheDiskFullAnInsertFailsAndEveryEntryBeforeItStays) {
    // Notes of the entries whose insert returned without throwing; exactly these must be found at
    // the end.
    QStringList acknowledged;
    {
        const auto manifest = open();
        // SQLite keeps new pages in the -wal file first, so the limit is its present size plus
        // 65536 bytes. At 2000 characters or more per insert that is room for about 32 at most,
        // far below the loop's bound of 1000.
        const qint64 room = QFileInfo(folder.filePath(QStringLiteral("PersistentInfo/Stores.db-wal"))).size() + 64 * 1024;
        bool failed = false;
        {
            // In force until the inner block ends, so the count below is read while writing is
            // still limited.
            testsupport::FileSizeLimit full(room);
            for (int index = 0; index < 1000 && !failed; ++index) {
                TestEntry next = entry(QString::number(index), s("S"), s("D"), index);
                next.note += QString(2000, QLatin1Char('.'));   // a new page or more per insert
                try {
                    // Two entries per insert, so a failure between them would show as an odd one
                    // left over.
                    manifest->insert({next, entry(QString::number(index) + s("b"), s("S"), s("D"), index)});
                    // Reached only when the insert succeeded; a failed pair is not recorded.
                    acknowledged << next.note << QString::number(index) + s("b");
                } catch (const SQLiteError &) {
                    failed = true;
                }
            }
            // Without a failure the checks below would prove nothing about a full disk.
            ASSERT_TRUE(failed) << "the disk never filled";
            EXPECT_EQ(manifest->entries(ManifestQuery()).size(), acknowledged.size());
        }
        // The limit is gone here, and the same manifest must be able to write again after its
        // failed insert.
        manifest->insert(entry(s("after"), s("S"), s("D"), 0));
        acknowledged << s("after");
    }
    // The first manifest was destroyed with the block above, so this one reads what the file
    // holds.
    const auto reopened = open();
    EXPECT_EQ(notes(reopened->entries(ManifestQuery())), acknowledged);
}
