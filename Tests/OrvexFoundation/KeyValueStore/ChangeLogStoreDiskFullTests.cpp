// A full disk: a write fails with an error and leaves nothing half done,
// every write that returned is still there, reads of the latest values keep
// working, and the store opens again once there is room.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include "OrvexFoundation/Database/SQLiteDatabase.h"
#include "OrvexFoundation/KeyValueStore/ChangeLogStore.h"
#include "OrvexFoundation/KeyValueStore/ChangeLogStoreError.h"
#include "OrvexFoundation/KeyValueStore/ChangeLogStoreTestSupport.h"
#include "Platform/Values/Value.h"
#include "Support/FileSizeLimit.h"
#include "Support/TestSupport.h"

using orvex::ChangeLogStore;
using orvex::ChangeLogStoreError;
using orvex::ChangeRecord;

namespace {

// Padding to four digits makes text order equal number order, N0002 before N0010, which lets a
// test index fetched notes by number.
QString noteKey(int number) {
    return QStringLiteral("Note:N%1:title").arg(number, 4, 10, QLatin1Char('0'));
}

// The database file inside the store's folder; adding "-wal" to it names SQLite's write-ahead log.
QString diskFullDatabasePath(const QUrl &store) {
    return store.toLocalFile() + QLatin1Char('/') + ChangeLogStore::databaseFileName();
}

// The size check comes first so that indexing stays in range. Its ASSERT leaves only this helper,
// and the calling test goes on.
void expectSameRecords(const QList<ChangeRecord> &actual, const QList<ChangeRecord> &expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (qsizetype index = 0; index < actual.size(); ++index) {
        EXPECT_EQ(actual[index].key(), expected[index].key());
        EXPECT_EQ(actual[index].timestamp(), expected[index].timestamp()) << actual[index].key().toStdString();
        EXPECT_TRUE(platform::valuesEqual(actual[index].propertyList(), expected[index].propertyList()))
            << actual[index].key().toStdString();
    }
}

// False both when the key has no latest value and when the value differs, so a lost key fails the
// check without an empty optional being read.
bool reads(ChangeLogStore &store, const QString &key, const QVariant &expected) {
    const std::optional<QVariant> value = testsupport::latestValue(store, key);
    return value && platform::valuesEqual(*value, expected);
}

} // namespace

// Leaves changes waiting, fetches under a limit that gives no room, then fetches again without it
// and expects the same records. The checks at the end pin the values themselves, as two equal but
// wrong answers would pass the comparison.
TEST(ChangeLogStoreDiskFullTests, LatestValuesAreReadWhenTheWaitingChangesCannotBeFoldedIn) {
    testsupport::ScratchFolder folder;
    const QUrl url = testsupport::storeUrl(folder.path());
    ChangeLogStore store(url, QStringLiteral("B-DEVICE"));
    for (int number = 0; number < 20; ++number)
        store.setEntriesFromDictionary({{noteKey(number), QStringLiteral("first %1").arg(number)}});
    (void)store.fetchMostRecentChangesMatchingKeyPrefix(QString());   // folds these in

    // Waiting changes: newer values, a removed value, new keys, and another
    // device's change of one timestamp with a local one, which the greater
    // device identifier wins.
    for (int number = 0; number < 20; number += 3)
        store.setEntriesFromDictionary({{noteKey(number), QStringLiteral("second %1").arg(number)}});
    // An invalid QVariant records a removal. The loop above steps by three and so leaves note 4
    // with its first value until now.
    store.setEntriesFromDictionary({{noteKey(4), QVariant()}});
    // Both entries share the returned timestamp, which is reused below to make exact ties with
    // other devices.
    const qint64 tied = store.setEntriesFromDictionary({{noteKey(30), QStringLiteral("mine")}, {noteKey(31), 31}});
    // For N0030, Z-DEVICE is greater than B-DEVICE, so "theirs" wins the tie. For N0005, timestamp
    // 1 is older than the local write, so "first 5" stays.
    store.appendChanges({ChangeRecord(noteKey(30), QStringLiteral("theirs"), tied),
                         ChangeRecord(noteKey(5), QStringLiteral("older"), 1)},
                        QStringLiteral("Z-DEVICE"));
    // The opposite tie: A-DEVICE is less than B-DEVICE, so N0031 keeps 31.
    store.appendChanges({ChangeRecord(noteKey(31), QStringLiteral("loses"), tied)}, QStringLiteral("A-DEVICE"));

    // Declared outside the block so the results outlive the limit and can be compared once there
    // is room.
    QList<ChangeRecord> whileFull;
    QList<ChangeRecord> someWhileFull;
    {
        testsupport::FileSizeLimit full(0);
        ASSERT_NO_THROW(whileFull = store.fetchMostRecentChangesMatchingKeyPrefix(QString()));
        // With four digits this prefix selects N0030 and N0031, the two tied keys, and not N0003.
        ASSERT_NO_THROW(someWhileFull = store.fetchMostRecentChangesMatchingKeyPrefix(QStringLiteral("Note:N003")));
    }
    // The same as once the changes are folded in.
    expectSameRecords(whileFull, store.fetchMostRecentChangesMatchingKeyPrefix(QString()));
    expectSameRecords(someWhileFull, store.fetchMostRecentChangesMatchingKeyPrefix(QStringLiteral("Note:N003")));
    EXPECT_TRUE(reads(store, noteKey(30), QStringLiteral("theirs")));
    EXPECT_TRUE(reads(store, noteKey(31), 31));
    EXPECT_TRUE(reads(store, noteKey(3), QStringLiteral("second 3")));
    EXPECT_TRUE(reads(store, noteKey(5), QStringLiteral("first 5")));
}

// Saves until one fails, counting those that returned, then checks that count three times over: in
// the same store while still full, in a store opened afresh, and by SQLite's own check of the
// file.
TEST(ChangeLogStoreDiskFullTests, AWriteThatFindsNoRoomFailsAndLosesNothingAcknowledged) {
    testsupport::ScratchFolder folder;
    const QUrl url = testsupport::storeUrl(folder.path());
    const QString value(2000, QLatin1Char('v'));   // each save needs a new page or more
    int acknowledged = 0;
    {
        ChangeLogStore store(url, QStringLiteral("DEVICE"));
        // Done before the limit is set, so that the room measured below starts from the log's size
        // after the store has been set up and written once.
        store.setEntriesFromDictionary({{noteKey(0), value}});
        acknowledged = 1;
        // Room for a few saves: each writes a page of the log, of the key's
        // object and of its stamp, and of their indexes.
        const qint64 room = QFileInfo(diskFullDatabasePath(url) + QStringLiteral("-wal")).size() + 256 * 1024;
        std::optional<ChangeLogStoreError> failure;
        {
            testsupport::FileSizeLimit full(room);
            // The bound only ends the loop should the limit never be met: 1000 values make
            // 2,000,000 characters, against 262,144 bytes of room.
            for (int number = 1; number < 1000 && !failure; ++number) {
                try {
                    // The note and the counter go in one save, so a save written by half would
                    // leave them disagreeing.
                    store.setEntriesFromDictionary({{noteKey(number), value}, {QStringLiteral("count"), number}});
                    // Reached only when the save returned. If number 40 fails, this stays 40:
                    // notes 0 to 39 are stored and the counter reads 39.
                    acknowledged = number + 1;
                } catch (const ChangeLogStoreError &error) {
                    failure = error;
                }
            }
            // Must be an ASSERT, since the optional is dereferenced next.
            ASSERT_TRUE(failure) << "the disk never filled";
            EXPECT_EQ(failure->errorCase(), ChangeLogStoreError::Case::databaseFailure);
            // Still full: what was acknowledged reads back, and nothing of the failed write.
            EXPECT_TRUE(reads(store, QStringLiteral("count"), acknowledged - 1));
            EXPECT_EQ(store.fetchMostRecentChangesMatchingKeyPrefix(QStringLiteral("Note:")).size(), acknowledged);
        }
        // With room again the same object writes on.
        store.setEntriesFromDictionary({{QStringLiteral("after"), true}});
    }
    // The first store object is gone by now, so everything below is read back from the files.
    ChangeLogStore reopened(url, QStringLiteral("DEVICE"));
    const QList<ChangeRecord> notes = reopened.fetchMostRecentChangesMatchingKeyPrefix(QStringLiteral("Note:"));
    // Ends the test on a wrong size, because the loop indexes by number and relies on the notes
    // coming in key order.
    ASSERT_EQ(notes.size(), acknowledged);
    for (int number = 0; number < acknowledged; ++number)
        EXPECT_TRUE(platform::valuesEqual(notes[number].propertyList(), value)) << number;
    EXPECT_TRUE(reads(reopened, QStringLiteral("after"), true));
    orvex::SQLiteDatabase check(diskFullDatabasePath(url));
    // SQLite answers with a single row "ok" when it finds no damage.
    orvex::SQLiteStatement integrity = check.prepare(QStringLiteral("PRAGMA integrity_check"));
    ASSERT_TRUE(integrity.step());
    EXPECT_EQ(integrity.text(0), QStringLiteral("ok"));
}

// Replacing a blob with one too large for the room must throw and leave the old content readable.
TEST(ChangeLogStoreDiskFullTests, ABlobThatFindsNoRoomFailsAndKeepsTheBlobBefore) {
    testsupport::ScratchFolder folder;
    const QUrl url = testsupport::storeUrl(folder.path());
    ChangeLogStore store(url, QStringLiteral("DEVICE"));
    // Each call rewrites the same file and returns the same path, so one content must be copied
    // into the store before the next is made.
    const auto source = [&](const QByteArray &content) {
        const QString path = folder.filePath(QStringLiteral("source"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        return path;
    };
    store.writeBlobFromPath(source("the blob before"), QStringLiteral("image.png"));
    // Made before the limit is set, because the source is itself 3,145,728 bytes and would not fit
    // under 65,536.
    const QString large = source(QByteArray(3 << 20, 'n'));   // larger than one copy buffer
    {
        testsupport::FileSizeLimit full(64 * 1024);
        try {
            store.writeBlobFromPath(large, QStringLiteral("image.png"));
            ADD_FAILURE() << "a short copy was put in place";
        } catch (const ChangeLogStoreError &error) {
            EXPECT_EQ(error.errorCase(), ChangeLogStoreError::Case::blobFailure);
        }
    }
    EXPECT_EQ(store.blobDataAtPath(QStringLiteral("image.png")), QByteArray("the blob before"));
    QStringList blobs;
    // The store's own listing comes first, then the folder's with hidden files, which would also
    // show a partial copy that the store does not list.
    store.enumerateBlobIdentifiers([&](const QString &identifier) { blobs.append(identifier); });
    EXPECT_EQ(blobs, QStringList{QStringLiteral("image.png")});
    EXPECT_EQ(QDir(url.toLocalFile() + QLatin1Char('/') + ChangeLogStore::blobFolderName())
                  .entryList(QDir::Files | QDir::Hidden).size(), 1) << "a partial copy was left behind";
}
