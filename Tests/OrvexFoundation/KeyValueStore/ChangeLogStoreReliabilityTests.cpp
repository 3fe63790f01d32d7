// Several processes on one store, and a process killed in the middle of
// saving: what a save reported as done must be there afterwards.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cstdio>
#include <atomic>
#include <functional>
#include <future>
#include <thread>
#include <vector>
#include "OrvexFoundation/KeyValueStore/ChangeLogStoreTestSupport.h"
#include "OrvexFoundation/Database/SQLiteDatabase.h"
#include "OrvexFoundation/KeyValueStore/ChangeLogStore.h"
#include "OrvexFoundation/KeyValueStore/ChangeLogStoreError.h"
#include "Platform/ChildProcessSupport.h"
#include "Support/TestSupport.h"

using orvex::ChangeLogStore;
using orvex::ChangeLogStoreError;
using orvex::ChangeRecord;

namespace {

// GoogleTest leaves out tests whose names begin with DISABLED_ in an ordinary run, so the saver at
// the end of these tests stays idle until a parent starts it. The pattern must keep matching that
// test's suite and name.
const QString childTest = QStringLiteral("ChangeLogStoreChild.DISABLED_*");
// The parent sets these variables and the child reads them through the same constants, so a name
// changed here changes on both sides at once.
const QString storeVariable = QStringLiteral("ONDRIX_TEST_STORE");
const QString deviceVariable = QStringLiteral("ONDRIX_TEST_DEVICE");
const QString firstVariable = QStringLiteral("ONDRIX_TEST_FIRST");
const QString countVariable = QStringLiteral("ONDRIX_TEST_COUNT");
// Set by the kill test alone. When it is missing or empty the child writes no blobs and prints
// only "saved" lines.
const QString sourceVariable = QStringLiteral("ONDRIX_TEST_BLOB_SOURCE");

// For CHILD, 7 and number this gives Item:CHILD-7:number. The device is part of the key, so two
// writers compete only for the shared counter. The arguments are filled in one after another, so a
// device name must not hold a place marker such as %2.
QString itemKey(const QString &device, int number, const QString &property) {
    return QStringLiteral("Item:%1-%2:%3").arg(device).arg(number).arg(property);
}

/// One save the way a note saves: several keys, one of them a text.
QVariantMap itemEntries(const QString &device, int number) {
    // Exactly three keys: the tests expect three changes for each save, and a key added here would
    // upset those totals. The shared value names its writer, as in CHILD-7, so the winning save
    // can be told from the value alone.
    return {{itemKey(device, number, QStringLiteral("number")), number},
            {itemKey(device, number, QStringLiteral("content")),
             QVariant::fromValue(testsupport::styledText(QStringLiteral("Item "), QString::number(number)))},
            {QStringLiteral("Shared:counter:value"), device + QLatin1Char('-') + QString::number(number)}};
}

// Length and letter both follow from the number, so a shortened blob or one stored under another
// number compares unequal. Blob 5, for example, is 1185 bytes of the letter f. The reader computes
// the content again and needs nothing from the killed child.
QByteArray blobContent(int number) {
    return QByteArray(1000 + number * 37, char('a' + number % 26));
}

/// Reports a finished step on standard output in one write, so that a kill
/// never leaves half a line.
void report(const QString &line) {
    const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    // Standard output to a pipe is buffered. Without the flush, lines of saves that had already
    // returned would die with the child, and the parent would wait for them in vain.
    std::fflush(stdout);
}

/// The numbers of the complete lines "<word> <number>" in the output.
QSet<int> reported(const QString &output, const QString &word) {
    // A set, so a number printed twice counts once and the size tells how many different saves
    // were reported.
    QSet<int> numbers;
    // With the multiline option ^ and $ match at every line, which lets the search pass over
    // whatever else the child prints, such as GoogleTest's own lines.
    static const QRegularExpression line(QStringLiteral("^(\\w+) (\\d+)$"), QRegularExpression::MultilineOption);
    for (auto match = line.globalMatch(output); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        if (found.captured(1) == word)
            numbers.insert(found.captured(2).toInt());
    }
    return numbers;
}

// Opens a connection of its own on the store's file, past ChangeLogStore. SQLite answers with the
// single row "ok" for an intact database and otherwise with one row for each problem, which the
// joined text then shows in the failure message.
QString integrityCheck(const QString &storeFolder) {
    orvex::SQLiteDatabase database(storeFolder + QLatin1Char('/') + ChangeLogStore::databaseFileName());
    orvex::SQLiteStatement check = database.prepare(QStringLiteral("PRAGMA integrity_check"));
    QStringList lines;
    while (check.step())
        lines.append(check.text(0));
    return lines.join(QLatin1Char('\n'));
}

// An ASSERT here leaves only this function, so the calling test goes on after a missing item. The
// assertions come before the values are dereferenced, because latestValue returns an empty
// optional for a key without a change.
void expectItems(ChangeLogStore &store, const QString &device, const QSet<int> &numbers) {
    for (const int number : numbers) {
        const std::optional<QVariant> value = testsupport::latestValue(store, itemKey(device, number, QStringLiteral("number")));
        ASSERT_TRUE(value) << device.toStdString() << " " << number;
        EXPECT_TRUE(platform::valuesEqual(*value, number)) << device.toStdString() << " " << number;
        const std::optional<QVariant> content = testsupport::latestValue(store, itemKey(device, number, QStringLiteral("content")));
        ASSERT_TRUE(content) << device.toStdString() << " " << number;
        EXPECT_TRUE(platform::valuesEqual(
            *content, QVariant::fromValue(testsupport::styledText(QStringLiteral("Item "), QString::number(number)))));
    }
}

// Returns just the output read during this call, so callers append it to what they have already
// collected.
QString waitForExit(QProcess &child) {
    QString output;
    // EXPECT instead of ASSERT, because GoogleTest's ASSERT macros return without a value and this
    // function has to return a string.
    EXPECT_TRUE(testsupport::waitUntil([&] {
        output += QString::fromUtf8(child.readAll());
        return child.state() == QProcess::NotRunning;
    }, std::chrono::minutes(2)));
    // The child may write its last lines and exit between the read and the state check of the
    // final round, so one more read is needed after it has stopped.
    output += QString::fromUtf8(child.readAll());
    return output;
}

} // namespace

// Both processes make 150 saves of three keys, so each device must end with 450 changes and the
// shared key with 300. A lost save shows as a smaller count, and a value overwritten wrongly shows
// in the item checks.
TEST(ChangeLogStoreReliabilityTests, TwoProcessesSavingIntoOneStoreConcurrentlyLoseNothing) {
    testsupport::ScratchFolder folder;
    const QUrl url = testsupport::storeUrl(folder.path());
    const int count = 150;
    QProcessEnvironment extra;
    extra.insert(storeVariable, url.toLocalFile());
    extra.insert(deviceVariable, QStringLiteral("CHILD"));
    extra.insert(firstVariable, QStringLiteral("0"));
    extra.insert(countVariable, QString::number(count));
    QProcess child;
    testsupport::startChild(child, childTest, QStringLiteral("change-log-saver"), extra);
    ASSERT_TRUE(child.waitForStarted());

    // Start saving once the child saves, so that both really write at once.
    QString output;
    // The wait also ends when the child has stopped, so a child that fails at once is reported by
    // the exit checks below and does not use up the whole time limit.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        output += QString::fromUtf8(child.readAll());
        return !reported(output, QStringLiteral("saved")).isEmpty() || child.state() == QProcess::NotRunning;
    })) << output.toStdString();
    ChangeLogStore store(url, QStringLiteral("PARENT"));
    store.loadNow();
    QSet<int> parentSaves;
    for (int number = 0; number < count; ++number) {
        store.setEntriesFromDictionary(itemEntries(QStringLiteral("PARENT"), number));
        // Reached only when the save has returned without throwing, so the set holds just what the
        // store reported as done.
        parentSaves.insert(number);
    }
    // Lines read before the parent began to save count as well, so the rest is added to the same
    // text and the whole of it is searched.
    output += waitForExit(child);
    // Checked ahead of the exit code, which Qt defines only for a process that ended normally.
    ASSERT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    ASSERT_EQ(child.exitCode(), 0) << output.toStdString();
    const QSet<int> childSaves = reported(output, QStringLiteral("saved"));
    ASSERT_EQ(childSaves.size(), count) << output.toStdString();

    store.syncNow();
    expectItems(store, QStringLiteral("PARENT"), parentSaves);
    expectItems(store, QStringLiteral("CHILD"), childSaves);
    for (const QString &device : {QStringLiteral("PARENT"), QStringLiteral("CHILD")}) {
        const QList<ChangeRecord> log = store.fetchChangesForDeviceIdentifier(device, 0);
        // Three keys for each of 150 saves: 450 changes.
        EXPECT_EQ(log.size(), count * 3) << device.toStdString();
    }
    // Both wrote one shared key: it reads as the last save of all, and every
    // save of either process got its own, later timestamp.
    const QList<ChangeRecord> all = store.fetchChangesSinceTimestamp(0);
    QList<qint64> timestamps;
    for (const ChangeRecord &record : all) {
        if (record.key() == QStringLiteral("Shared:counter:value"))
            timestamps.append(record.timestamp());
    }
    ASSERT_EQ(timestamps.size(), 2 * count);
    // With greater_equal the search stops at the first neighbours that do not rise, such as 5, 5
    // or 7, 6. Reaching the end therefore proves that the timestamps rise strictly, in the order
    // the log returns them.
    EXPECT_TRUE(std::adjacent_find(timestamps.cbegin(), timestamps.cend(), std::greater_equal<>()) == timestamps.cend())
        << "two saves shared a timestamp or went backwards";
    const std::optional<QVariant> shared = testsupport::latestValue(store, QStringLiteral("Shared:counter:value"));
    QString lastWriter;
    // Each match overwrites the one before, so the value left is that of the last change in log
    // order, and the latest-value read must agree with it.
    for (const ChangeRecord &record : all) {
        if (record.key() == QStringLiteral("Shared:counter:value"))
            lastWriter = record.propertyList().toString();
    }
    EXPECT_TRUE(platform::valuesEqual(*shared, lastWriter));
    EXPECT_EQ(integrityCheck(url.toLocalFile()), QStringLiteral("ok"));
}

// Three rounds start a child on the same store, kill it and check the store. The sets of saves and
// blobs grow over the rounds, so each round also proves that the earlier ones survived the later
// kills.
TEST(ChangeLogStoreReliabilityTests, AProcessKilledWhileSavingLeavesEveryReturnedSave) {
    testsupport::ScratchFolder folder;
    const QUrl url = testsupport::storeUrl(folder.path());
    const QString blobSource = folder.filePath(QStringLiteral("blob-source"));
    QSet<int> saves;
    QSet<int> blobs;
    int first = 0;
    // Several kills, each at whatever point the child has reached.
    for (int round = 0; round < 3; ++round) {
        QProcessEnvironment extra;
        extra.insert(storeVariable, url.toLocalFile());
        extra.insert(deviceVariable, QStringLiteral("CHILD"));
        extra.insert(firstVariable, QString::number(first));
        // Far more saves than the child can make before the kill, so it does not finish by itself;
        // the check that it is still running confirms this.
        extra.insert(countVariable, QStringLiteral("1000000"));
        extra.insert(sourceVariable, blobSource + QString::number(round));
        QProcess child;
        testsupport::startChild(child, childTest, QStringLiteral("change-log-saver"), extra);
        ASSERT_TRUE(child.waitForStarted());
        QString output;
        ASSERT_TRUE(testsupport::waitUntil([&] {
            output += QString::fromUtf8(child.readAll());
            // The thresholds are 60, 85 and 110 saves, so the kill comes at a different stage in
            // each round.
            return reported(output, QStringLiteral("saved")).size() >= 60 + round * 25 ||
                   child.state() == QProcess::NotRunning;
        })) << output.toStdString();
        ASSERT_EQ(child.state(), QProcess::Running) << output.toStdString();
        child.kill();   // SIGKILL: no clean-up of any kind
        // Lines still in the pipe at the kill belong to saves that had returned, so they have to
        // be collected before the store is checked.
        output += waitForExit(child);
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

        const QSet<int> roundSaves = reported(output, QStringLiteral("saved"));
        saves.unite(roundSaves);
        blobs.unite(reported(output, QStringLiteral("blob")));
        // The child may have finished a save whose line was never printed. A gap keeps the next
        // round clear of such numbers: after a last reported 63 it starts at 163. The set is not
        // empty here, as the wait above saw at least 60 saves.
        first = *std::max_element(roundSaves.cbegin(), roundSaves.cend()) + 100;

        // Runs before ChangeLogStore opens the database, so it judges the file as SQLite recovers
        // it after the kill. A damaged file ends the test here, since the later checks would tell
        // nothing more.
        ASSERT_EQ(integrityCheck(url.toLocalFile()), QStringLiteral("ok")) << "round " << round;
        ChangeLogStore store(url, QStringLiteral("PARENT"));
        store.loadNow();
        expectItems(store, QStringLiteral("CHILD"), saves);
        for (const int number : blobs) {
            EXPECT_EQ(store.blobDataAtPath(QStringLiteral("B%1").arg(number)), blobContent(number)) << number;
        }
        QStringList identifiers;
        // Lists what the store really holds, including a blob whose line was never printed. The
        // loop over reported blobs cannot find those.
        store.enumerateBlobIdentifiers([&](const QString &identifier) { identifiers.append(identifier); });
        for (const QString &identifier : identifiers) {
            // A blob that was being written when the kill came is whole or absent.
            const int number = identifier.mid(1).toInt();
            // The number comes from the identifier without its leading B, so B165 is compared with
            // the content computed for 165.
            EXPECT_EQ(store.blobDataAtPath(identifier), blobContent(number)) << identifier.toStdString();
        }
        // And the store takes new saves.
        store.setEntriesFromDictionary(itemEntries(QStringLiteral("PARENT"), round));
    }
    // The sum of the three thresholds, 255. The sizes add up because the rounds use separate
    // number ranges.
    EXPECT_GE(saves.size(), 60 + 85 + 110);
}

TEST(ChangeLogStoreReliabilityTests, FourWritersOfOneStoreNeverFailOnTheLock) {
    // Each writer has its own connection, as separate processes have: they
    // meet only in SQLite's lock.
    testsupport::ScratchFolder folder;
    const QUrl url = testsupport::storeUrl(folder.path());
    constexpr int writerCount = 4;
    constexpr int savesPerWriter = 200;
    std::atomic<int> failures = 0;
    std::vector<std::thread> writers;
    for (int writer = 0; writer < writerCount; ++writer) {
        // The writer number is captured by value, because the loop variable changes while the
        // threads run. The rest is captured by reference and outlives the threads, which are
        // joined before the test ends.
        writers.emplace_back([&, writer] {
            const QString device = QStringLiteral("W%1").arg(writer);
            ChangeLogStore store(url, device);
            for (int number = 0; number < savesPerWriter; ++number) {
                // An exception that leaves a thread's function ends the whole program, so errors
                // are caught inside the thread and counted. The loop then goes on with the next
                // save.
                try {
                    store.setEntriesFromDictionary(itemEntries(device, number));
                } catch (const ChangeLogStoreError &error) {
                    // Only the first failure prints its description; the others just raise the
                    // count, so a broken lock does not print hundreds of messages.
                    if (++failures == 1)
                        ADD_FAILURE() << error.description().toStdString();
                }
            }
        });
    }
    for (std::thread &writer : writers)
        writer.join();
    EXPECT_EQ(failures.load(), 0);
    // Opened after the joins, so it sees the finished store: 200 saves of three keys, 600 changes
    // for each writer.
    ChangeLogStore reader(url, QStringLiteral("READER"));
    for (int writer = 0; writer < writerCount; ++writer)
        EXPECT_EQ(reader.fetchChangesForDeviceIdentifier(QStringLiteral("W%1").arg(writer), 0).size(), savesPerWriter * 3);
}

// Four kinds of damage are tried, each on a fresh store of 50 saves. Loading, writing and reading
// must all name the damage, and the bytes left in the file must stay as they were.
TEST(ChangeLogStoreReliabilityTests, ADatabaseThatIsEmptyOrNoDatabaseIsReportedAndNeverStartedAfresh) {
    // Each case makes the damaged file from the intact one.
    const struct {
        const char *name;
        std::function<QByteArray(const QByteArray &intact)> damage;
    } cases[] = {
        {"truncated to nothing", [](const QByteArray &) { return QByteArray(); }},
        {"overwritten", [](const QByteArray &intact) { return QByteArray(intact.size(), 'x'); }},
        {"only a header's worth", [](const QByteArray &intact) { return intact.left(100); }},
        {"cut short to its first page", [](const QByteArray &intact) { return intact.left(4096); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ScratchFolder folder;
        const QUrl url = testsupport::storeUrl(folder.path());
        {
            // The block ends the store's life, so its database is closed before the file is
            // replaced.
            ChangeLogStore store(url, QStringLiteral("DEVICE"));
            for (int number = 0; number < 50; ++number)
                store.setEntriesFromDictionary(itemEntries(QStringLiteral("DEVICE"), number));
        }
        const QString database = url.toLocalFile() + QLatin1Char('/') + ChangeLogStore::databaseFileName();
        // SQLite folds the write-ahead log into the database and removes it when the last
        // connection closes. A log left behind could bring pages back into the damaged file and
        // spoil the case.
        ASSERT_FALSE(QFile::exists(database + QStringLiteral("-wal")));
        QByteArray content;
        {
            QFile file(database);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            content = c.damage(file.readAll());
            // Cutting the file to nothing first matters because the damaged content can be shorter
            // than the intact one. Qt also moves the position back from the end, so the write
            // starts at 0.
            ASSERT_TRUE(file.resize(0));
            file.write(content);
        }

        // Built outside the checks below: construction itself has to succeed, and the damage may
        // show only when the store is used.
        ChangeLogStore damaged(url, QStringLiteral("DEVICE"));
        // Returning normally and throwing with another case both fail the test; an exception of
        // another type passes through and fails it as well.
        const auto expectDamaged = [&](const std::function<void()> &use, const char *what) {
            try {
                use();
                ADD_FAILURE() << what << ": no error";
            } catch (const ChangeLogStoreError &error) {
                EXPECT_EQ(error.errorCase(), ChangeLogStoreError::Case::damagedDatabase)
                    << what << ": " << error.description().toStdString();
            }
        };
        // All three uses go to the same object, so a failed load must not leave it in a state
        // where the next write or read seems to work.
        expectDamaged([&] { damaged.loadNow(); }, "load");
        expectDamaged([&] { damaged.setEntriesFromDictionary({{QStringLiteral("Note:N2:title"), 1}}); }, "write");
        expectDamaged([&] { (void)damaged.fetchMostRecentChangesMatchingKeyPrefix(QString()); }, "read");
        // Nothing was written over what is left of it.
        QFile file(database);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), content);
    }
}

TEST(ChangeLogStoreReliabilityTests, AStoreWhoseDatabaseVanishesIsNotMadeAgainEmpty) {
    testsupport::ScratchFolder folder;
    const QUrl url = testsupport::storeUrl(folder.path());
    ChangeLogStore store(url, QStringLiteral("DEVICE"));
    store.setEntriesFromDictionary({{QStringLiteral("Note:N1:title"), QStringLiteral("kept")}});
    store.closeDatabaseNow();   // as the limit of open databases does
    const QString database = url.toLocalFile() + QLatin1Char('/') + ChangeLogStore::databaseFileName();
    ASSERT_TRUE(QFile::remove(database));
    try {
        // The database was closed above, so this save has to open it again and meets the missing
        // file. An existing store must treat that as damage, unlike a first use, which creates the
        // database.
        store.setEntriesFromDictionary({{QStringLiteral("Note:N2:title"), QStringLiteral("new")}});
        ADD_FAILURE() << "the write went into a new, empty store";
    } catch (const ChangeLogStoreError &error) {
        EXPECT_EQ(error.errorCase(), ChangeLogStoreError::Case::damagedDatabase) << error.description().toStdString();
    }
    EXPECT_FALSE(QFile::exists(database));
}

TEST(ChangeLogStoreReliabilityTests, ManyObjectsMakingOneNewStoreAtOnceAllOpenTheSameStore) {
    testsupport::ScratchFolder folder;
    const QUrl url = testsupport::storeUrl(folder.path());
    constexpr int makerCount = 8;
    std::atomic<int> failures = 0;
    std::vector<std::thread> makers;
    for (int maker = 0; maker < makerCount; ++maker) {
        makers.emplace_back([&, maker] {
            try {
                ChangeLogStore store(url, QStringLiteral("M%1").arg(maker));
                // Each maker writes its own key. If one had replaced another's new database, the
                // reader below would find fewer than eight keys.
                store.setEntriesFromDictionary({{QStringLiteral("Maker:%1").arg(maker), maker}});
            } catch (const ChangeLogStoreError &error) {
                ++failures;
                ADD_FAILURE() << error.description().toStdString();
            }
        });
    }
    for (std::thread &maker : makers)
        maker.join();
    EXPECT_EQ(failures.load(), 0);
    ChangeLogStore reader(url, QStringLiteral("READER"));
    EXPECT_EQ(reader.fetchMostRecentChangesMatchingKeyPrefix(QStringLiteral("Maker:")).size(), makerCount);
    // Looks for any file with .new in its name left in the store folder. Hidden files are asked
    // for because QDir otherwise leaves them out.
    EXPECT_EQ(QDir(url.toLocalFile()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".new")),
              QStringList());
}

TEST(ChangeLogStoreReliabilityTests, LatestValuesAreReadWithoutWaitingForAnotherWritersLock) {
    testsupport::ScratchFolder folder;
    const QUrl url = testsupport::storeUrl(folder.path());
    ChangeLogStore store(url, QStringLiteral("DEVICE"));
    QVariantMap written;
    for (int number = 0; number < 10; ++number) {
        const QVariantMap entries{{itemKey(QStringLiteral("DEVICE"), number, QStringLiteral("number")), number}};
        store.setEntriesFromDictionary(entries);
        written.insert(entries);
    }

    // Another process in a long write transaction, released only once the
    // read is done (or after a generous while, should the read wait for it).
    orvex::SQLiteDatabase holder(url.toLocalFile() + QLatin1Char('/') + ChangeLogStore::databaseFileName());
    // Two one-time signals order the threads: the first says that the write lock is held, the
    // second that the read has returned. The read therefore runs wholly inside the other
    // transaction.
    std::promise<void> locked;
    std::promise<void> readDone;
    std::atomic<bool> released = false;
    std::thread holding([&] {
        holder.transaction([&] {
            // Setting a column to itself changes no value, but it makes the transaction a writing
            // one and takes SQLite's write lock.
            holder.execute(QStringLiteral("UPDATE latestUpTo SET sequence = sequence"));
            locked.set_value();
            // The time limit keeps a waiting read from hanging the test: after 20 seconds the lock
            // is let go, the flag is set, and the check below fails with its message.
            readDone.get_future().wait_for(std::chrono::seconds(20));
            released = true;
        });
    });
    locked.get_future().wait();
    QList<ChangeRecord> records;
    EXPECT_NO_THROW(records = store.fetchMostRecentChangesMatchingKeyPrefix(QStringLiteral("Item:")));
    // Has to come before readDone is set, since the holder may raise the flag at any moment after
    // that.
    EXPECT_FALSE(released.load()) << "the read waited for the writer";
    readDone.set_value();
    // Joined before the ASSERT below. A failed ASSERT returns from the test, and destroying a
    // thread that is still joinable ends the program.
    holding.join();
    ASSERT_EQ(records.size(), 10);
    for (const ChangeRecord &record : records)
        EXPECT_TRUE(platform::valuesEqual(record.propertyList(), written.value(record.key()))) << record.key().toStdString();
}

// The child's side of the two process tests: it saves numbered items and prints a line after each.
// In an ordinary run with disabled tests included it skips itself, as no parent has marked it as
// the saver.
TEST(ChangeLogStoreChild, DISABLED_SavesAndReportsEachSave) {
    if (!testsupport::isChild(QStringLiteral("change-log-saver")))
        GTEST_SKIP() << "runs only as the child of the change-log store reliability tests";
    const QString device = qEnvironmentVariable(deviceVariable.toLatin1().constData());
    const int first = qEnvironmentVariableIntValue(firstVariable.toLatin1().constData());
    const int count = qEnvironmentVariableIntValue(countVariable.toLatin1().constData());
    const QString blobSource = qEnvironmentVariable(sourceVariable.toLatin1().constData());
    ChangeLogStore store(QUrl::fromLocalFile(qEnvironmentVariable(storeVariable.toLatin1().constData())), device);
    store.loadNow();
    for (int number = first; number < first + count; ++number) {
        store.setEntriesFromDictionary(itemEntries(device, number));
        // The line must follow the save. Printed earlier, it could name a save that the kill then
        // prevented, and the parent would look for something that was never promised.
        report(QStringLiteral("saved %1").arg(number));
        // Every fifth number also writes a blob, so a kill can fall into a blob write as well as
        // into a save.
        if (!blobSource.isEmpty() && number % 5 == 0) {
            QFile source(blobSource);
            ASSERT_TRUE(source.open(QIODevice::WriteOnly | QIODevice::Truncate));
            source.write(blobContent(number));
            // Closing flushes QFile's buffer, so the store finds the complete content when it
            // reads the path.
            source.close();
            store.writeBlobFromPath(blobSource, QStringLiteral("B%1").arg(number));
            report(QStringLiteral("blob %1").arg(number));
        }
    }
}
