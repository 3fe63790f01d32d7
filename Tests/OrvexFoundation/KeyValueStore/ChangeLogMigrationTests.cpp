// Files of the second format, written by the store of that format (the
// fixtures), moved onto the current layout at open: every change reads back
// as it was, with its number, every key reads its winner, and a move that
// stops half-way leaves the file as it was.
#include <QFile>
#include <future>
#include <optional>
#include <thread>
#include "OrvexFoundation/Database/SQLiteDatabase.h"
#include "OrvexFoundation/KeyValueStore/ChangeLogDatabase.h"
#include "OrvexFoundation/KeyValueStore/ChangeLogStore.h"
#include "OrvexFoundation/KeyValueStore/ChangeLogStoreError.h"
#include "OrvexFoundation/KeyValueStore/ChangeLogStoreTestSupport.h"
#include "Platform/Values/ValueCbor.h"
#include "Support/TestSupport.h"

using orvex::ChangeLogStore;
using orvex::ChangeRecord;

namespace {

struct MigrationRawChange {
    qint64 sequence = 0;
    QString device;
    qint64 timestamp = 0;
    QString key;
    std::optional<QByteArray> value;
    bool operator==(const MigrationRawChange &) const = default;
};

QString migrationDatabasePath(const QUrl &store) {
    return store.toLocalFile() + QLatin1Char('/') + ChangeLogStore::databaseFileName();
}

/// Every change as "changes" holds it (a table in the second format, a view
/// since), in order of numbers.
QList<MigrationRawChange> migrationRawChanges(const QString &path) {
    orvex::SQLiteDatabase database(path);
    orvex::SQLiteStatement query = database.prepare(
        QStringLiteral("SELECT sequence, device, timestamp, key, value FROM changes ORDER BY sequence"));
    QList<MigrationRawChange> changes;
    while (query.step())
        changes.append({query.integer(0), query.text(1), query.integer(2), query.text(3),
                        query.isNull(4) ? std::nullopt : std::optional(query.blob(4))});
    return changes;
}

QList<ChangeRecord> migrationRecords(const QString &path, const QString &sql) {
    orvex::SQLiteDatabase database(path);
    orvex::SQLiteStatement query = database.prepare(sql);
    QList<ChangeRecord> records;
    while (query.step())
        records.append(ChangeRecord(query.text(0), query.isNull(1) ? QVariant() : platform::decodeValue(query.blob(1)),
                                    query.integer(2)));
    return records;
}

qint64 migrationInteger(const QString &path, const QString &sql) {
    orvex::SQLiteDatabase database(path);
    orvex::SQLiteStatement query = database.prepare(sql);
    query.step();
    return query.integer(0);
}

/// What a second-format file holds, read with SQL of that format alone.
struct MigrationExpected {
    QList<MigrationRawChange> changes;
    QList<ChangeRecord> winners;        // each key's greatest (timestamp, device)
    QList<ChangeRecord> sinceStart;     // fetchChangesSinceTimestamp(0)
    qint64 latestUpTo = 0;
    qint64 newest = 0;
    QMap<QString, qint64> devices;
};

MigrationExpected migrationExpected(const QString &path) {
    MigrationExpected expected;
    expected.changes = migrationRawChanges(path);
    expected.winners = migrationRecords(
        path, QStringLiteral("SELECT key, value, timestamp FROM changes AS c WHERE NOT EXISTS (SELECT 1 FROM changes AS d"
                             " WHERE d.key = c.key AND (d.timestamp, d.device) > (c.timestamp, c.device)) ORDER BY key"));
    expected.sinceStart = migrationRecords(
        path, QStringLiteral("SELECT key, value, timestamp FROM changes WHERE device IN (SELECT identifier FROM devices)"
                             " ORDER BY timestamp, device, key"));
    expected.latestUpTo = migrationInteger(path, QStringLiteral("SELECT sequence FROM latestUpTo"));
    expected.newest = migrationInteger(path, QStringLiteral("SELECT coalesce(max(sequence), 0) FROM changes"));
    orvex::SQLiteDatabase database(path);
    orvex::SQLiteStatement query = database.prepare(QStringLiteral("SELECT identifier, latestTimestamp FROM devices"));
    while (query.step())
        expected.devices.insert(query.text(0), query.integer(1));
    return expected;
}

QList<ChangeRecord> migrationWithPrefix(const QList<ChangeRecord> &records, const QString &prefix) {
    QList<ChangeRecord> matching;
    for (const ChangeRecord &record : records) {
        if (record.key().startsWith(prefix))
            matching.append(record);
    }
    return matching;
}

class ChangeLogMigrationTests : public ::testing::Test {
protected:
    /// A copy of the fixture of the second format named `name`.
    QUrl copyOfFixture(const QString &name) {
        const QUrl store = testsupport::storeUrl(m_folder.path(), name);
        EXPECT_TRUE(QDir().mkpath(store.toLocalFile()));
        const QString fixture = qEnvironmentVariable("ONDRIX_TEST_SOURCE_DIR")
                                + QStringLiteral("/Tests/OrvexFoundation/KeyValueStore/Fixtures/ChangeLog-format-2-")
                                + name + QStringLiteral(".sqlite");
        EXPECT_TRUE(QFile::copy(fixture, migrationDatabasePath(store))) << qPrintable(fixture);
        QFile(migrationDatabasePath(store)).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        return store;
    }
    testsupport::ScratchFolder m_folder;
};

} // namespace

TEST_F(ChangeLogMigrationTests, EveryChangeAndEveryWinnerReadsBackAfterTheMove) {
    const struct {
        const char *fixture;
        bool folded;   // whether "latest" holds every change
    } cases[] = {{"empty", true}, {"many", true}, {"unfolded", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fixture);
        const QUrl store = copyOfFixture(QString::fromLatin1(c.fixture));
        const QString path = migrationDatabasePath(store);
        ASSERT_EQ(orvex::SQLiteDatabase(path).userVersion(), 2);
        const MigrationExpected expected = migrationExpected(path);
        EXPECT_EQ(expected.latestUpTo == expected.newest, c.folded) << "the fixture is not the case it stands for";

        ChangeLogStore opened(store, QStringLiteral("NEW-DEVICE"));
        opened.loadNow();
        EXPECT_EQ(orvex::SQLiteDatabase(path).userVersion(), orvex::detail::ChangeLogDatabase::formatVersion);
        // The old layout's pages are given back, not kept free in the file.
        EXPECT_EQ(migrationInteger(path, QStringLiteral("PRAGMA freelist_count")), 0);
        // Moved as it was: "latest" no further folded, every change with its number.
        EXPECT_EQ(migrationInteger(path, QStringLiteral("SELECT sequence FROM latestUpTo")), expected.latestUpTo);
        EXPECT_TRUE(migrationRawChanges(path) == expected.changes);
        EXPECT_EQ(opened.latestTimestampsByDevice(), expected.devices);
        EXPECT_EQ(opened.fetchChangesSinceTimestamp(0), expected.sinceStart);
        for (const QString &prefix : {QString(), QStringLiteral("Paragraph:"), QStringLiteral("Paragraph:P01"),
                                      QStringLiteral("Section:S1:"), QStringLiteral("Section:S1:title"),
                                      QStringLiteral("Note:"), QStringLiteral("A:b:"), QStringLiteral("plain"),
                                      QStringLiteral(":")}) {
            SCOPED_TRACE(qPrintable(prefix));
            EXPECT_EQ(opened.fetchMostRecentChangesMatchingKeyPrefix(prefix), migrationWithPrefix(expected.winners, prefix));
        }
        for (const QString &device : expected.devices.keys()) {
            const QList<ChangeRecord> ofDevice = opened.fetchChangesForDeviceIdentifier(device, 0);
            qsizetype count = 0;
            for (const MigrationRawChange &change : expected.changes)
                count += change.device == device ? 1 : 0;
            EXPECT_EQ(ofDevice.size(), count) << qPrintable(device);
        }

        // New changes take the numbers after the moved ones, and win as ever.
        const ChangeLogStore::EntriesWritten written =
            opened.setEntriesNumbered({{QStringLiteral("Section:S1:title"), QStringLiteral("after the move")},
                                       {QStringLiteral("New:N1:text"), 1}});
        EXPECT_EQ(written.sequenceBefore, expected.newest);
        EXPECT_EQ(written.sequenceAfter, expected.newest + 2);
        opened.tearDownNow();
        ChangeLogStore reopened(store, QStringLiteral("NEW-DEVICE"));
        EXPECT_TRUE(platform::valuesEqual(*testsupport::latestValue(reopened, QStringLiteral("Section:S1:title")),
                                          QStringLiteral("after the move")));
        EXPECT_EQ(reopened.fetchChangesSinceTimestamp(0).size(), expected.sinceStart.size() + 2);
        const QList<MigrationRawChange> after = migrationRawChanges(path);
        EXPECT_TRUE(after.mid(0, expected.changes.size()) == expected.changes);
    }
}

// A move that fails half-way (here on a table in its way) is rolled back
// whole: the file keeps its format and every change, and moves once the
// obstacle is gone. A process killed during the move leaves the same.
TEST_F(ChangeLogMigrationTests, AMoveStoppedHalfWayLeavesTheEarlierFormatWhole) {
    const QUrl store = copyOfFixture(QStringLiteral("unfolded"));
    const QString path = migrationDatabasePath(store);
    const MigrationExpected expected = migrationExpected(path);
    orvex::SQLiteDatabase(path).execute(QStringLiteral("CREATE TABLE stamps (inTheWay)"));
    {
        ChangeLogStore opened(store, QStringLiteral("NEW-DEVICE"));
        EXPECT_THROW(opened.loadNow(), orvex::ChangeLogStoreError);
    }
    EXPECT_EQ(orvex::SQLiteDatabase(path).userVersion(), 2);
    const MigrationExpected untouched = migrationExpected(path);
    EXPECT_TRUE(untouched.changes == expected.changes);
    EXPECT_EQ(untouched.winners, expected.winners);
    EXPECT_EQ(untouched.latestUpTo, expected.latestUpTo);
    EXPECT_EQ(untouched.devices, expected.devices);

    orvex::SQLiteDatabase(path).execute(QStringLiteral("DROP TABLE stamps"));
    ChangeLogStore opened(store, QStringLiteral("NEW-DEVICE"));
    EXPECT_EQ(opened.fetchMostRecentChangesMatchingKeyPrefix(QString()), expected.winners);
    EXPECT_TRUE(migrationRawChanges(path) == expected.changes);
}

// Several processes open one library's stores at once: of two openers of an
// old file one moves it, and the other finds it moved.
TEST_F(ChangeLogMigrationTests, TwoOpenersAtOnceMoveTheFileOnce) {
    const QUrl store = copyOfFixture(QStringLiteral("many"));
    const QString path = migrationDatabasePath(store);
    const MigrationExpected expected = migrationExpected(path);
    std::promise<void> start;
    std::shared_future<void> started = start.get_future().share();
    const auto open = [&](const QString &device) {
        return std::async(std::launch::async, [&, device] {
            started.wait();
            ChangeLogStore opened(store, device);
            return opened.fetchMostRecentChangesMatchingKeyPrefix(QString());
        });
    };
    auto first = open(QStringLiteral("FIRST"));
    auto second = open(QStringLiteral("SECOND"));
    start.set_value();
    EXPECT_EQ(first.get(), expected.winners);
    EXPECT_EQ(second.get(), expected.winners);
    EXPECT_TRUE(migrationRawChanges(path) == expected.changes);
}
