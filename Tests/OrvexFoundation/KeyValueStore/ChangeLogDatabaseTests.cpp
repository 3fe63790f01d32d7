// The change-log file's layout: files of the first format, files of unknown
// formats, and the index of latest changes that writes may leave behind.
#include <QDir>
#include <QFile>
#include <algorithm>
#include <optional>
#include "OrvexFoundation/Database/SQLiteDatabase.h"
#include "OrvexFoundation/Database/SQLiteError.h"
#include "OrvexFoundation/KeyValueStore/ChangeLogDatabase.h"
#include "OrvexFoundation/KeyValueStore/ChangeLogStore.h"
#include "OrvexFoundation/KeyValueStore/ChangeLogStoreError.h"
#include "OrvexFoundation/KeyValueStore/ChangeLogStoreTestSupport.h"
#include "OrvexFoundation/KeyValueStore/HybridLogicalClock.h"
#include "Platform/Values/ValueCbor.h"
#include "Support/TestSupport.h"

using orvex::ChangeLogStore;
using orvex::ChangeLogStoreError;
using orvex::ChangeRecord;

namespace {

constexpr qint64 someTime = 700'000'000'000'000;

/// How far the file's index of latest changes has taken in the changes, and
/// the newest change, read through a connection of its own.
std::pair<qint64, qint64> indexedAndNewest(const QString &path) {
    orvex::SQLiteDatabase database(path);
    orvex::SQLiteStatement query =
        database.prepare(QStringLiteral("SELECT (SELECT sequence FROM latestUpTo), (SELECT max(sequence) FROM changes)"));
    query.step();
    return {query.integer(0), query.integer(1)};
}

/// Makes the store's folder and returns its database file's path.
QString databasePath(const QUrl &store) {
    const QString folder = store.toLocalFile();
    EXPECT_TRUE(QDir().mkpath(folder));
    return folder + QLatin1Char('/') + ChangeLogStore::databaseFileName();
}

/// A file as the first format wrote it: every change in "changes", and
/// "latest" naming each key's winning change.
void writeFirstFormatFile(const QString &path) {
    orvex::SQLiteDatabase database(path);
    database.execute(QStringLiteral(
        "CREATE TABLE changes (sequence INTEGER PRIMARY KEY, device TEXT NOT NULL, timestamp INTEGER NOT NULL,"
        " key TEXT NOT NULL, value BLOB, UNIQUE (device, timestamp, key));"
        "CREATE TABLE latest (key TEXT PRIMARY KEY, timestamp INTEGER NOT NULL, device TEXT NOT NULL,"
        " change INTEGER NOT NULL) WITHOUT ROWID;"
        "CREATE TABLE devices (identifier TEXT PRIMARY KEY, latestTimestamp INTEGER NOT NULL) WITHOUT ROWID;"));
    const auto change = [&](qint64 sequence, const QString &device, qint64 timestamp, const QString &key,
                            const QVariant &value) {
        database.execute(QStringLiteral("INSERT INTO changes VALUES (?, ?, ?, ?, ?)"),
                         {sequence, device, timestamp, key, platform::encodeValue(value)});
    };
    change(1, QStringLiteral("OLD-DEVICE"), someTime, QStringLiteral("Section:S1:title"), QStringLiteral("first"));
    change(2, QStringLiteral("OLD-DEVICE"), someTime + 5, QStringLiteral("Section:S1:title"), QStringLiteral("second"));
    change(3, QStringLiteral("OLD-DEVICE"), someTime + 5, QStringLiteral("Section:S1:priority"), 3);
    database.execute(QStringLiteral("INSERT INTO latest VALUES ('Section:S1:title', ?1, 'OLD-DEVICE', 2),"
                                    " ('Section:S1:priority', ?1, 'OLD-DEVICE', 3)"),
                     {someTime + 5});
    database.execute(QStringLiteral("INSERT INTO devices VALUES ('OLD-DEVICE', ?)"), {someTime + 5});
    database.setUserVersion(1);
}

class ChangeLogDatabaseTests : public ::testing::Test {
protected:
    [[nodiscard]] QUrl url(const QString &identifier = QStringLiteral("Project")) const {
        return testsupport::storeUrl(m_folder.path(), identifier);
    }
    testsupport::ScratchFolder m_folder;
};

} // namespace

TEST_F(ChangeLogDatabaseTests, AFileOfTheFirstFormatKeepsEveryValueAndTakesNewChanges) {
    const QString path = databasePath(url());
    writeFirstFormatFile(path);

    ChangeLogStore store(url(), QStringLiteral("NEW-DEVICE"));
    store.loadNow();
    EXPECT_TRUE(platform::valuesEqual(*testsupport::latestValue(store, QStringLiteral("Section:S1:title")),
                                      QStringLiteral("second")));
    EXPECT_TRUE(platform::valuesEqual(*testsupport::latestValue(store, QStringLiteral("Section:S1:priority")), 3));

    store.setEntriesFromDictionary({{QStringLiteral("Section:S1:title"), QStringLiteral("third")}});
    store.appendChanges({ChangeRecord(QStringLiteral("Section:S1:priority"), 1, someTime + 1)},
                        QStringLiteral("OTHER-DEVICE"));
    store.tearDownNow();

    ChangeLogStore reopened(url(), QStringLiteral("NEW-DEVICE"));
    EXPECT_TRUE(platform::valuesEqual(*testsupport::latestValue(reopened, QStringLiteral("Section:S1:title")),
                                      QStringLiteral("third")));
    EXPECT_TRUE(platform::valuesEqual(*testsupport::latestValue(reopened, QStringLiteral("Section:S1:priority")), 3))
        << "an older change of another device does not win over the first format's latest";
    EXPECT_EQ(reopened.fetchChangesSinceTimestamp(0).size(), 5);
    reopened.tearDownNow();
    EXPECT_EQ(orvex::SQLiteDatabase(path).userVersion(), orvex::detail::ChangeLogDatabase::formatVersion);
}

TEST_F(ChangeLogDatabaseTests, AFileOfAnUnknownFormatIsRefusedUntouched) {
    const QString path = databasePath(url());
    {
        orvex::SQLiteDatabase database(path);
        database.execute(QStringLiteral("CREATE TABLE future (anything)"));
        database.setUserVersion(orvex::detail::ChangeLogDatabase::formatVersion + 1);
    }
    ChangeLogStore store(url(), QStringLiteral("DEVICE"));
    try {
        store.loadNow();
        ADD_FAILURE() << "a file of a later format was opened";
    } catch (const ChangeLogStoreError &error) {
        EXPECT_EQ(error.errorCase(), ChangeLogStoreError::Case::unsupportedFormat);
    } catch (const std::exception &error) {
        ADD_FAILURE() << error.what();
    }
    EXPECT_EQ(orvex::SQLiteDatabase(path).userVersion(), orvex::detail::ChangeLogDatabase::formatVersion + 1);
}

// Writes leave the index of latest changes behind until a read needs it or
// a whole batch waits. Whichever way a change reaches the index (folded by a
// read, by the write that fills a batch, or by another connection), the
// winner of each key must be the same: the greatest timestamp, and of equal
// timestamps the greater device identifier.
TEST_F(ChangeLogDatabaseTests, ChangesReadTheSameWhetherAReadOrAWriteFoldsThemIntoTheIndex) {
    const qint64 batch = orvex::detail::ChangeLogDatabase::minimumFoldBatch;
    const QString path = databasePath(url());
    ChangeLogStore writer(url(), QStringLiteral("DEVICE-M"));
    ChangeLogStore reader(url(), QStringLiteral("DEVICE-R"));

    // Before any read: own saves replacing each other, then a batch large
    // enough that its own write folds it in.
    writer.setEntriesFromDictionary({{QStringLiteral("k:early"), 1}, {QStringLiteral("k:tie"), QStringLiteral("M")}});
    writer.setEntriesFromDictionary({{QStringLiteral("k:early"), 2}});
    QVariantMap filler;
    for (qint64 index = 0; index < batch; ++index)
        filler.insert(QStringLiteral("filler:%1").arg(index, 6, 10, QLatin1Char('0')), index);
    const qint64 folded = writer.setEntriesFromDictionary(filler);
    const auto [indexedAfterBatch, newestAfterBatch] = indexedAndNewest(path);
    EXPECT_EQ(indexedAfterBatch, newestAfterBatch) << "the write that fills a batch folds it in";

    // Left behind: another device's changes, one later, one earlier, one at
    // the same time as the writer's with a greater and one with a smaller
    // device identifier.
    writer.appendChanges({ChangeRecord(QStringLiteral("filler:000007"), QStringLiteral("later"), folded + 10),
                          ChangeRecord(QStringLiteral("filler:000008"), QStringLiteral("earlier"), folded - 10),
                          ChangeRecord(QStringLiteral("filler:000009"), QStringLiteral("tie, Z"), folded)},
                         QStringLiteral("DEVICE-Z"));
    writer.appendChanges({ChangeRecord(QStringLiteral("filler:000010"), QStringLiteral("tie, A"), folded)},
                         QStringLiteral("DEVICE-A"));
    const auto [indexedBeforeReads, newestBeforeReads] = indexedAndNewest(path);
    EXPECT_EQ(indexedBeforeReads, indexedAfterBatch);
    EXPECT_EQ(newestBeforeReads, newestAfterBatch + 4);

    const struct {
        const char *key;
        QVariant expected;
    } cases[] = {
        {"k:early", 2},
        {"k:tie", QStringLiteral("M")},
        {"filler:000000", 0},
        {"filler:000007", QStringLiteral("later")},
        {"filler:000008", 8},
        {"filler:000009", QStringLiteral("tie, Z")},
        {"filler:000010", 10},
    };
    // The other connection reads first, so it folds what the writer left.
    for (ChangeLogStore *store : {&reader, &writer}) {
        for (const auto &c : cases) {
            const std::optional<QVariant> value = testsupport::latestValue(*store, QString::fromLatin1(c.key));
            ASSERT_TRUE(value.has_value()) << c.key;
            EXPECT_TRUE(platform::valuesEqual(*value, c.expected)) << c.key;
        }
        EXPECT_EQ(store->fetchMostRecentChangesMatchingKeyPrefix(QStringLiteral("filler:")).size(), batch);
    }
    const auto [indexedAfterReads, newestAfterReads] = indexedAndNewest(path);
    EXPECT_EQ(indexedAfterReads, newestAfterReads);
}

// A long series of writes (an import) defers the index: however many
// changes wait, even past a batch, none is folded in until the store's last
// deferral ends, and then every one when a batch waits, so the first read
// after it finds none waiting; fewer stay waiting, as after plain writes.
// Each key still reads its winner. A store torn down meanwhile is not opened
// again for the fold: its next read folds instead.
TEST_F(ChangeLogDatabaseTests, DeferredFoldsWaitForTheLastDeferralAndThenTakeInAWaitingBatch) {
    const qint64 batch = orvex::detail::ChangeLogDatabase::minimumFoldBatch;
    const struct {
        const char *name;
        qint64 written;
        bool tornDown;
        bool folded;
    } cases[] = {
        {"a batch, open when the deferral ends", batch, false, true},
        {"a batch, torn down before the deferral ends", batch, true, false},
        {"less than a batch", 10, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QList<ChangeLogStore::Entry> filler;
        for (qint64 index = 0; index < c.written; ++index)
            filler.append({QStringLiteral("filler:%1").arg(index, 6, 10, QLatin1Char('0')), index});
        const QUrl location = url(QString::fromLatin1(c.name).remove(QLatin1Char(' ')).remove(QLatin1Char(',')));
        const QString path = databasePath(location);
        ChangeLogStore writer(location, QStringLiteral("DEVICE-M"));
        writer.setEntriesFromDictionary({{QStringLiteral("k:before"), 1}});
        ASSERT_TRUE(testsupport::latestValue(writer, QStringLiteral("k:before")).has_value());
        const auto [indexedBefore, newestBefore] = indexedAndNewest(path);
        ASSERT_EQ(indexedBefore, newestBefore) << "a read folds what waits";
        {
            ChangeLogStore::FoldDeferral outer(writer);
            std::optional<ChangeLogStore::FoldDeferral> inner(std::in_place, writer);
            const qint64 saved = writer.setEntries(filler);
            writer.appendChanges({ChangeRecord(QStringLiteral("filler:000003"), QStringLiteral("later"), saved + 10),
                                  ChangeRecord(QStringLiteral("filler:000004"), QStringLiteral("earlier"), saved - 10)},
                                 QStringLiteral("DEVICE-Z"));
            EXPECT_EQ(indexedAndNewest(path), std::pair(indexedBefore, newestBefore + c.written + 2))
                << "nothing is folded in while deferred";
            inner.reset();
            EXPECT_EQ(indexedAndNewest(path).first, indexedBefore) << "another deferral still lives";
            if (c.tornDown)
                writer.tearDownNow();
        }
        const auto [indexedAfter, newestAfter] = indexedAndNewest(path);
        EXPECT_EQ(newestAfter, newestBefore + c.written + 2);
        EXPECT_EQ(indexedAfter, c.folded ? newestAfter : indexedBefore);
        EXPECT_EQ(writer.isDatabaseOpen(), !c.tornDown);

        const struct {
            const char *key;
            QVariant expected;
        } values[] = {{"k:before", 1}, {"filler:000000", 0}, {"filler:000003", QStringLiteral("later")}, {"filler:000004", 4}};
        for (const auto &v : values) {
            const std::optional<QVariant> value = testsupport::latestValue(writer, QString::fromLatin1(v.key));
            ASSERT_TRUE(value.has_value()) << v.key;
            EXPECT_TRUE(platform::valuesEqual(*value, v.expected)) << v.key;
        }
        EXPECT_EQ(writer.fetchMostRecentChangesMatchingKeyPrefix(QStringLiteral("filler:")).size(), c.written);
        EXPECT_EQ(indexedAndNewest(path).first, newestAfter);
    }
}

// A save writes its rows many to a statement without SQLite's undo of a
// half-done statement, so a row the file refuses must still fail the save
// as a whole rather than be left out of a save reported done.
TEST_F(ChangeLogDatabaseTests, ASaveWithARefusedRowFailsAndWritesNothing) {
    const QString path = databasePath(url());
    const qint64 saveTime = someTime + 1'000;
    // Rows of several statements' worth and a remainder; the refused row sits
    // in the first, the last or the remainder.
    for (const int refused : {7, 63, 70}) {
        SCOPED_TRACE(refused);
        QFile::remove(path);
        QFile::remove(path + QStringLiteral("-wal"));
        QFile::remove(path + QStringLiteral("-shm"));
        orvex::detail::ChangeLogDatabase database(path);
        QList<orvex::detail::EncodedChange> entries;
        for (int index = 0; index < 72; ++index)
            entries.append({QStringLiteral("k:%1").arg(index, 2, 10, QLatin1Char('0')), platform::encodeValue(index)});
        // A change already in the file for the same device, time and key,
        // which the devices table does not know of, so the clock reuses the time.
        orvex::SQLiteDatabase(path).execute(
            QStringLiteral("INSERT INTO changes (device, timestamp, key, value) VALUES ('DEVICE', ?, ?, NULL)"),
            {saveTime, entries.at(refused).key});
        const orvex::HybridLogicalClock clock([&] { return saveTime; });
        EXPECT_THROW((void)database.setEntries(QStringLiteral("DEVICE"), entries, clock), orvex::SQLiteError);
        EXPECT_EQ(indexedAndNewest(path).second, 1) << "no row of the failed save stays";
    }
}

namespace {

QString pragmaText(const QString &path, const QString &pragma) {
    orvex::SQLiteDatabase database(path);
    orvex::SQLiteStatement query = database.prepare(QStringLiteral("PRAGMA ") + pragma);
    query.step();
    return query.text(0);
}

} // namespace

// New files are laid out with larger pages; a file written before, with
// SQLite's 4 KiB pages (the fixture), opens as it is, reads every value and
// takes saves and other devices' changes, keeping its pages.
TEST_F(ChangeLogDatabaseTests, StoresOfEitherPageSizeKeepTheirValuesAndTakeNewChanges) {
    const QString fixture = qEnvironmentVariable("ONDRIX_TEST_SOURCE_DIR") +
                            QStringLiteral("/Tests/OrvexFoundation/KeyValueStore/Fixtures/ChangeLog-4096-byte-pages.sqlite");
    const struct {
        const char *name;
        bool fromFixture;
        const char *pageSize;
    } cases[] = {{"written before", true, "4096"},
                 {"new", false, "16384"},
                 // Made as a copy of the empty file the process laid out first.
                 {"new after another", false, "16384"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QUrl store = url(QString::fromLatin1(c.name).replace(u' ', u'-'));
        const QString path = databasePath(store);
        const QString title = QStringLiteral("Section:S1:title");
        if (c.fromFixture) {
            ASSERT_TRUE(QFile::copy(fixture, path)) << qPrintable(fixture);
            QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        } else {
            ChangeLogStore first(store, QStringLiteral("FIXTURE-DEVICE"));
            first.setEntriesFromDictionary({{QStringLiteral("Section:S1:priority"), 3}, {title, QStringLiteral("first")}});
            first.setEntriesFromDictionary({{title, QStringLiteral("Kept title")},
                                            {QStringLiteral("Paragraph:P1:content"), QStringLiteral("Kept paragraph")}});
            first.appendChanges({ChangeRecord(QStringLiteral("Section:S1:priority"), 7, someTime)},
                                QStringLiteral("OTHER-DEVICE"));
            first.tearDownNow();
        }
        {
            ChangeLogStore opened(store, QStringLiteral("NEW-DEVICE"));
            EXPECT_TRUE(platform::valuesEqual(*testsupport::latestValue(opened, title), QStringLiteral("Kept title")));
            EXPECT_TRUE(platform::valuesEqual(*testsupport::latestValue(opened, QStringLiteral("Section:S1:priority")), 3));
            EXPECT_TRUE(platform::valuesEqual(*testsupport::latestValue(opened, QStringLiteral("Paragraph:P1:content")),
                                              QStringLiteral("Kept paragraph")));
            EXPECT_EQ(opened.fetchChangesSinceTimestamp(0).size(), 5);
            // Enough rows to spread over new pages of every table and index.
            QVariantMap many;
            for (int index = 0; index < 2'000; ++index)
                many.insert(QStringLiteral("Paragraph:P%1:content").arg(index, 4, 10, QLatin1Char('0')), index);
            many.insert(title, QStringLiteral("new title"));
            opened.setEntriesFromDictionary(many);
            opened.tearDownNow();
        }
        ChangeLogStore reopened(store, QStringLiteral("NEW-DEVICE"));
        EXPECT_TRUE(platform::valuesEqual(*testsupport::latestValue(reopened, title), QStringLiteral("new title")));
        EXPECT_TRUE(platform::valuesEqual(*testsupport::latestValue(reopened, QStringLiteral("Paragraph:P1999:content")), 1999));
        EXPECT_EQ(reopened.fetchMostRecentChangesMatchingKeyPrefix(QStringLiteral("Paragraph:")).size(), 2'001)
            << "the 2,000 new paragraphs and the one saved first";
        reopened.tearDownNow();
        EXPECT_EQ(pragmaText(path, QStringLiteral("page_size")), QLatin1String(c.pageSize));
        EXPECT_EQ(pragmaText(path, QStringLiteral("journal_mode")), QLatin1String("wal"));
        EXPECT_EQ(pragmaText(path, QStringLiteral("integrity_check")), QLatin1String("ok"));
    }
}

// Long reads and appends are decoded and encoded in slices at once; what is
// reported must still be the first bad row or change in order, and an append
// with a bad change must write nothing.
TEST_F(ChangeLogDatabaseTests, TheFirstBadValueOrChangeInOrderIsReportedInLongReadsAndAppends) {
    const QString path = databasePath(url());
    const auto key = [](int index) { return QStringLiteral("k:%1").arg(index, 4, 10, QLatin1Char('0')); };
    QList<ChangeRecord> changes;
    for (int index = 0; index < 1000; ++index)
        changes.append(ChangeRecord(key(index), index, someTime + index));
    {
        ChangeLogStore store(url(), QStringLiteral("DEVICE"));
        QList<ChangeRecord> withBad = changes;
        withBad[900] = ChangeRecord(key(900), 900, -someTime * 1000);
        withBad[600] = ChangeRecord(key(600), 600, -someTime * 1000);
        try {
            store.appendChanges(withBad, QStringLiteral("OTHER"));
            ADD_FAILURE() << "an append with a bad change was taken";
        } catch (const ChangeLogStoreError &error) {
            EXPECT_EQ(error.errorCase(), ChangeLogStoreError::Case::invalidRecord);
            EXPECT_TRUE(error.description().contains(key(600))) << error.description().toStdString();
        }
        EXPECT_TRUE(store.fetchChangesSinceTimestamp(0).isEmpty());
        store.appendChanges(changes, QStringLiteral("OTHER"));
        const QList<ChangeRecord> read = store.fetchChangesSinceTimestamp(0);
        ASSERT_EQ(read.size(), changes.size());
        for (int index = 0; index < 1000; index += 111)
            EXPECT_TRUE(read.at(index) == changes.at(index)) << index;
        store.tearDownNow();
    }
    orvex::SQLiteDatabase(path).execute(QStringLiteral("UPDATE changes SET value = x'ff00' WHERE key IN (?, ?)"), {key(700), key(300)});
    ChangeLogStore reopened(url(), QStringLiteral("DEVICE"));
    try {
        (void)reopened.fetchChangesSinceTimestamp(0);
        ADD_FAILURE() << "a value that cannot be read was read";
    } catch (const ChangeLogStoreError &error) {
        EXPECT_EQ(error.errorCase(), ChangeLogStoreError::Case::corruptValue);
        EXPECT_TRUE(error.description().contains(key(300))) << error.description().toStdString();
    }
}

// A long read decodes its rows in slices on a few threads: every change
// comes once and in order whatever the count against the slices, a read
// repeated on the same store gives the same, and a value that cannot be
// read alone in the last slice is still reported.
TEST_F(ChangeLogDatabaseTests, LongReadsGiveEveryChangeOnceInOrderWhereverTheSlicesEnd) {
    const auto key = [](int index) { return QStringLiteral("k:%1").arg(index, 5, 10, QLatin1Char('0')); };
    for (const int count : {1, 255, 256, 257, 512, 513, 1300}) {
        SCOPED_TRACE(count);
        const QUrl location = url(QStringLiteral("Count%1").arg(count));
        QList<ChangeRecord> changes;
        for (int index = 0; index < count; ++index)
            changes.append(ChangeRecord(key(index), index % 3 == 0 ? QVariant() : QVariant(index), someTime + index));
        {
            ChangeLogStore store(location, QStringLiteral("DEVICE"));
            store.appendChanges(changes, QStringLiteral("OTHER"));
            for (int round = 0; round < 2; ++round) {
                const QList<ChangeRecord> since = store.fetchChangesSinceTimestamp(0);
                const QList<ChangeRecord> range = store.fetchChangesForDeviceIdentifier(
                    QStringLiteral("OTHER"), someTime, someTime + count);
                ASSERT_EQ(since.size(), changes.size());
                ASSERT_EQ(range.size(), changes.size());
                for (int index = 0; index < count; ++index) {
                    EXPECT_TRUE(since.at(index) == changes.at(index)) << index;
                    EXPECT_TRUE(range.at(index) == changes.at(index)) << index;
                }
            }
            store.tearDownNow();
        }
        if (count < 2)
            continue;
        orvex::SQLiteDatabase(databasePath(location))
            .execute(QStringLiteral("UPDATE changes SET value = x'ff00' WHERE key = ?"), {key(count - 1)});
        ChangeLogStore reopened(location, QStringLiteral("DEVICE"));
        try {
            (void)reopened.fetchChangesSinceTimestamp(0);
            ADD_FAILURE() << "a value that cannot be read was read";
        } catch (const ChangeLogStoreError &error) {
            EXPECT_EQ(error.errorCase(), ChangeLogStoreError::Case::corruptValue);
            EXPECT_TRUE(error.description().contains(key(count - 1))) << error.description().toStdString();
        }
    }
}

// Appends go in groups of rows per statement. A change already in the file,
// or listed twice, is skipped wherever it falls (in a full group, across two
// groups, in the remainder): the write names each key it took once, in the
// order listed, with the newest change number and the latest timestamp of
// the changes it took.
TEST_F(ChangeLogDatabaseTests, AnAppendSkipsChangesItHoldsAlreadyOrListedTwiceAndNamesOnlyThoseItTook) {
    const struct {
        const char *name;
        QList<int> inFileBefore;        // positions whose change the file holds already
        QList<std::pair<int, int>> repeats;   // (position, earlier position it repeats)
        bool allHeld = false;
    } cases[] = {
        {"none", {}, {}},
        {"held already, first group and remainder", {0, 31, 69}, {}},
        {"every one held already", {}, {}, true},
        {"listed twice in one group", {}, {{5, 3}}},
        {"listed twice across groups and in the remainder", {}, {{40, 2}, {69, 65}}},
        {"both", {10, 64}, {{11, 10}, {33, 32}, {68, 64}}},
    };
    const QString path = databasePath(url());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(path + suffix);
        orvex::detail::ChangeLogDatabase database(path);
        QList<orvex::detail::EncodedChange> changes;
        for (int index = 0; index < 70; ++index)
            changes.append({QStringLiteral("k:%1").arg(index, 2, 10, QLatin1Char('0')), platform::encodeValue(index),
                            someTime + (index * 7) % 50});
        for (const auto &[position, earlier] : c.repeats)
            changes[position] = changes.at(earlier);
        QList<int> held = c.inFileBefore;
        if (c.allHeld) {
            for (int index = 0; index < changes.size(); ++index)
                held.append(index);
        }
        QList<orvex::detail::EncodedChange> before;
        for (const int position : held)
            before.append(changes.at(position));
        if (!before.isEmpty())
            (void)database.appendChanges(QStringLiteral("OTHER"), before);
        const qint64 newestBefore = indexedAndNewest(path).second;

        QStringList expectedKeys;
        std::optional<qint64> expectedTimestamp;
        for (int index = 0; index < changes.size(); ++index) {
            const bool repeated = std::any_of(c.repeats.cbegin(), c.repeats.cend(),
                                              [&](const auto &repeat) { return repeat.first == index; });
            if (held.contains(index) || repeated)
                continue;
            expectedKeys.append(changes.at(index).key);
            expectedTimestamp = std::max(expectedTimestamp.value_or(changes.at(index).timestamp), changes.at(index).timestamp);
        }
        const orvex::detail::ChangeLogWrite write = database.appendChanges(QStringLiteral("OTHER"), changes);
        EXPECT_EQ(write.keys, expectedKeys);
        EXPECT_EQ(write.sequenceBefore, newestBefore);
        EXPECT_EQ(write.sequenceAfter, indexedAndNewest(path).second);
        EXPECT_EQ(write.sequenceAfter - write.sequenceBefore, expectedKeys.size());
        if (expectedTimestamp) {
            EXPECT_EQ(write.timestamp, *expectedTimestamp);
        }
        // Appending the same again takes nothing.
        const orvex::detail::ChangeLogWrite again = database.appendChanges(QStringLiteral("OTHER"), changes);
        EXPECT_TRUE(again.keys.isEmpty());
        EXPECT_EQ(again.sequenceAfter, again.sequenceBefore);
    }
}

// Two programs saving one key of one store with clocks that read the same
// microsecond, as the programs of one machine do, or with the second one's
// clock behind. A change is keyed by (device, timestamp, key), and both may
// write as the same device: the timestamp is taken under the file's write
// lock from the latest one in the file, so neither save is refused or takes
// the other's place, and every connection reads the later save as the value.
TEST_F(ChangeLogDatabaseTests, TwoConnectionsSavingOneKeyAtOneClockTimeKeepBothInTheirOrder) {
    const struct {
        const char *name;
        const char *firstDevice;
        const char *secondDevice;
        qint64 secondClock;   // relative to the first's
    } cases[] = {
        {"one device, one time", "DEVICE", "DEVICE", 0},
        {"two devices, one time", "DEVICE-B", "DEVICE-A", 0},
        {"one device, second clock behind", "DEVICE", "DEVICE", -5'000'000},
    };
    const QString key = QStringLiteral("Section:S1:title");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = databasePath(url(QString::fromLatin1(c.name).replace(u' ', u'-').remove(u',')));
        orvex::detail::ChangeLogDatabase first(path);
        orvex::detail::ChangeLogDatabase second(path);
        const orvex::HybridLogicalClock firstClock([] { return someTime; });
        const orvex::HybridLogicalClock secondClock([&] { return someTime + c.secondClock; });
        const QString firstDevice = QString::fromLatin1(c.firstDevice);
        const QString secondDevice = QString::fromLatin1(c.secondDevice);
        // Alternating, so each connection writes after the other's commit.
        QList<qint64> timestamps;
        for (int round = 0; round < 3; ++round) {
            timestamps.append(first.setEntries(firstDevice, {{key, platform::encodeValue(QStringLiteral("first %1").arg(round))}},
                                               firstClock).timestamp);
            timestamps.append(second.setEntries(secondDevice, {{key, platform::encodeValue(QStringLiteral("second %1").arg(round))}},
                                                secondClock).timestamp);
        }
        for (qsizetype index = 1; index < timestamps.size(); ++index)
            EXPECT_LT(timestamps.at(index - 1), timestamps.at(index)) << "save " << index;
        EXPECT_EQ(timestamps.constFirst(), someTime);

        for (orvex::detail::ChangeLogDatabase *reader : {&first, &second}) {
            const QList<ChangeRecord> all = reader->changesSince(0);
            QStringList values;
            for (const ChangeRecord &record : all)
                values.append(record.propertyList().toString());
            EXPECT_EQ(values, QStringList({QStringLiteral("first 0"), QStringLiteral("second 0"), QStringLiteral("first 1"),
                                           QStringLiteral("second 1"), QStringLiteral("first 2"),
                                           QStringLiteral("second 2")}));
            const QList<ChangeRecord> latest = reader->mostRecentChanges(key, std::nullopt);
            ASSERT_EQ(latest.size(), 1);
            EXPECT_EQ(latest.constFirst().propertyList().toString(), QStringLiteral("second 2"));
            EXPECT_EQ(latest.constFirst().timestamp(), timestamps.constLast());
        }
    }
}
