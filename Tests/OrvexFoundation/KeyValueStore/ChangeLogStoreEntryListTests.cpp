// Saves given as lists of entries, and saves large enough that their rows go
// into the file several to a statement: every row keeps its own key and
// value, rows are numbered in key order, and of equal keys the last listed
// is recorded.
#include <QMap>
#include <QPoint>
#include <QStringList>
#include <algorithm>
#include <memory>
#include <random>
#include "OrvexFoundation/Database/SQLiteDatabase.h"
#include "OrvexFoundation/KeyValueStore/ChangeLogStore.h"
#include "OrvexFoundation/KeyValueStore/ChangeLogStoreError.h"
#include "OrvexFoundation/KeyValueStore/ChangeLogStoreTestSupport.h"
#include "Platform/Values/ValueCbor.h"
#include "Support/TestSupport.h"

using orvex::ChangeLogStore;
using orvex::ChangeLogStoreError;
using orvex::ChangeRecord;
using Entry = orvex::ChangeLogStore::Entry;

namespace {

/// The file's rows in the order they were numbered: key and stored value.
struct StoredRows {
    QStringList keys;
    QList<QVariant> values;
    qint64 count = 0;
    qint64 lowestSequence = 0;
    qint64 highestSequence = 0;
};

StoredRows storedRows(const QUrl &store) {
    orvex::SQLiteDatabase database(store.toLocalFile() + QLatin1Char('/') + ChangeLogStore::databaseFileName());
    StoredRows rows;
    orvex::SQLiteStatement query = database.prepare(QStringLiteral("SELECT key, value FROM changes ORDER BY sequence"));
    while (query.step()) {
        rows.keys.append(query.text(0));
        rows.values.append(query.isNull(1) ? QVariant() : query.value(1));
    }
    orvex::SQLiteStatement range =
        database.prepare(QStringLiteral("SELECT count(*), min(sequence), max(sequence) FROM changes"));
    range.step();
    rows.count = range.integer(0);
    rows.lowestSequence = range.isNull(1) ? 0 : range.integer(1);
    rows.highestSequence = range.isNull(2) ? 0 : range.integer(2);
    return rows;
}

/// `count` keys of records, each with a value of its own (a few of them no
/// value), listed shuffled.
QList<Entry> shuffledEntries(int count) {
    QList<Entry> entries;
    for (int index = 0; index < count; ++index) {
        const QString key = QStringLiteral("Paragraph:P%1:content").arg(index, 4, 10, QLatin1Char('0'));
        entries.append({key, index % 7 == 3 ? QVariant() : QVariant(QStringLiteral("value %1").arg(index))});
    }
    std::shuffle(entries.begin(), entries.end(), std::mt19937(unsigned(count)));
    return entries;
}

class ChangeLogStoreEntryListTests : public ::testing::Test {
protected:
    [[nodiscard]] QUrl url(const QString &identifier = QStringLiteral("Project")) const {
        return testsupport::storeUrl(m_folder.path(), identifier);
    }
    testsupport::ScratchFolder m_folder;
};

} // namespace

// Counts around the number of rows one statement inserts, so every mix of
// whole groups and single rows is written, and large saves whose values are
// encoded in slices on several threads (a last slice whole and cut short).
TEST_F(ChangeLogStoreEntryListTests, EveryRowOfASaveKeepsItsKeyAndValueInKeyOrder) {
    for (const int count : {1, 2, 31, 32, 33, 63, 64, 65, 97, 300, 4095, 4096, 8192, 9001}) {
        SCOPED_TRACE(count);
        const QList<Entry> entries = shuffledEntries(count);
        QVariantMap dictionary;
        for (const Entry &entry : entries)
            dictionary.insert(entry.first, entry.second);

        const QUrl listed = url(QStringLiteral("Listed%1").arg(count));
        const QUrl asDictionary = url(QStringLiteral("Dictionary%1").arg(count));
        {
            ChangeLogStore listedStore(listed, QStringLiteral("DEVICE-A"));
            testsupport::ChangeNotifications notifications(listedStore);
            ASSERT_GT(listedStore.setEntries(entries), 0);
            ChangeLogStore dictionaryStore(asDictionary, QStringLiteral("DEVICE-A"));
            ASSERT_GT(dictionaryStore.setEntriesFromDictionary(dictionary), 0);
            EXPECT_EQ(notifications.take(), QList<QStringList>{dictionary.keys()});
        }

        const StoredRows rows = storedRows(listed);
        EXPECT_EQ(rows.keys, dictionary.keys());
        EXPECT_EQ(rows.count, count);
        EXPECT_EQ(rows.highestSequence - rows.lowestSequence + 1, count) << "one change number per row, none skipped";
        for (qsizetype index = 0; index < rows.keys.size(); ++index) {
            const QVariant expected = dictionary.value(rows.keys.at(index));
            if (!expected.isValid()) {
                EXPECT_FALSE(rows.values.at(index).isValid()) << rows.keys.at(index).toStdString();
                continue;
            }
            EXPECT_TRUE(platform::valuesEqual(platform::decodeValue(rows.values.at(index).toByteArray()), expected))
                << rows.keys.at(index).toStdString();
        }
        const StoredRows fromDictionary = storedRows(asDictionary);
        EXPECT_EQ(fromDictionary.keys, rows.keys);
        EXPECT_EQ(fromDictionary.values, rows.values);

        ChangeLogStore reopened(listed, QStringLiteral("DEVICE-B"));
        const QList<ChangeRecord> latest = reopened.fetchMostRecentChangesMatchingKeyPrefix(QStringLiteral("Paragraph:"));
        ASSERT_EQ(latest.size(), count);
        for (const ChangeRecord &record : latest) {
            const QVariant expected = dictionary.value(record.key());
            EXPECT_EQ(record.hasPropertyList(), expected.isValid()) << record.key().toStdString();
            if (expected.isValid()) {
                EXPECT_TRUE(platform::valuesEqual(record.propertyList(), expected)) << record.key().toStdString();
            }
        }
    }
}

TEST_F(ChangeLogStoreEntryListTests, OfEntriesWithOneKeyTheLastListedIsRecorded) {
    ChangeLogStore store(url(), QStringLiteral("DEVICE-A"));
    const QList<Entry> entries{
        {QStringLiteral("b"), 1},
        {QStringLiteral("a"), QStringLiteral("first")},
        {QStringLiteral("b"), 2},
        {QStringLiteral("c"), true},
        {QStringLiteral("a"), QVariant()},
        {QStringLiteral("b"), 3},
    };
    const qint64 timestamp = store.setEntries(entries);

    const QList<ChangeRecord> records = store.fetchChangesSinceTimestamp(timestamp - 1);
    ASSERT_EQ(records.size(), 3);
    EXPECT_EQ(records[0].key(), QStringLiteral("a"));
    EXPECT_FALSE(records[0].hasPropertyList());
    EXPECT_EQ(records[1].key(), QStringLiteral("b"));
    EXPECT_TRUE(platform::valuesEqual(records[1].propertyList(), 3));
    EXPECT_EQ(records[2].key(), QStringLiteral("c"));
    EXPECT_TRUE(platform::valuesEqual(records[2].propertyList(), true));
    for (const ChangeRecord &record : records)
        EXPECT_EQ(record.timestamp(), timestamp);
}

TEST_F(ChangeLogStoreEntryListTests, AnEmptyListWritesNothingAndARefusedEntryRefusesTheWholeList) {
    {
        ChangeLogStore store(url(QStringLiteral("Empty")), QStringLiteral("DEVICE-A"));
        EXPECT_EQ(store.setEntries({}), 0);
    }
    // A small save is encoded on the calling thread, a large one in slices
    // on several: either way the first refused entry in key order is the one
    // reported, however many others follow it.
    for (const int count : {70, 9000}) {
        SCOPED_TRACE(count);
        ChangeLogStore store(url(QStringLiteral("Refused%1").arg(count)), QStringLiteral("DEVICE-A"));
        testsupport::ChangeNotifications notifications(store);
        QList<Entry> entries = shuffledEntries(count);
        entries.insert(count - 5, {QStringLiteral("Paragraph:P8000:origin"), QVariant::fromValue(QPoint(3, 4))});
        entries.insert(40, {QStringLiteral("Paragraph:P0040:origin"), QVariant::fromValue(QPoint(1, 2))});
        entries.insert(10, {QStringLiteral("Paragraph:P0050:origin"), QVariant::fromValue(QPoint(5, 6))});
        try {
            store.setEntries(entries);
            ADD_FAILURE() << "a value without a stored form was accepted";
        } catch (const ChangeLogStoreError &error) {
            EXPECT_EQ(error.errorCase(), ChangeLogStoreError::Case::invalidValue);
            EXPECT_TRUE(error.description().contains(QStringLiteral("Paragraph:P0040:origin"))) << error.description().toStdString();
        }
        EXPECT_TRUE(store.fetchChangesSinceTimestamp(0).isEmpty());
        EXPECT_TRUE(store.latestTimestampsByDevice().isEmpty());
        EXPECT_TRUE(notifications.take().isEmpty());
    }
}

// A save lists each record's entries together and in order; the store
// relies on that only when the records' runs of keys do not overlap.
TEST_F(ChangeLogStoreEntryListTests, RowsComeInKeyOrderWhateverRunsTheEntriesAreListedIn) {
    const struct {
        const char *name;
        QStringList listed;
    } cases[] = {
        {"records listed in reverse", {"S:2:a", "S:2:b", "S:1:a", "S:1:b", "P:9:x"}},
        {"runs that overlap", {"a", "c", "e", "b", "d", "f"}},
        {"a run inside another", {"a", "z", "m", "n"}},
        {"one identifier the start of another", {"P:1:b", "P:1:c", "P:1:a", "P:10:a", "P:1:d"}},
        {"a key repeated in another run", {"b", "c", "a", "b"}},
        {"a key repeated inside a run", {"c", "d", "d", "a", "b"}},
        {"one descending run", {"e", "d", "c", "b", "a"}},
        {"already in order", {"a", "b", "c"}},
        {"runs with equal first keys", {"a", "x", "a", "b"}},
    };
    int storeNumber = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QList<Entry> entries;
        QVariantMap expected;   // what a dictionary keeps: the last of each key
        for (qsizetype index = 0; index < c.listed.size(); ++index) {
            entries.append({c.listed.at(index), QVariant(qint64(index))});
            expected.insert(c.listed.at(index), qint64(index));
        }
        const QUrl store = url(QStringLiteral("Runs%1").arg(++storeNumber));
        {
            ChangeLogStore listed(store, QStringLiteral("DEVICE-A"));
            listed.setEntries(entries);
        }
        const StoredRows rows = storedRows(store);
        EXPECT_EQ(rows.keys, expected.keys());
        for (qsizetype index = 0; index < rows.keys.size(); ++index) {
            EXPECT_TRUE(platform::valuesEqual(platform::decodeValue(rows.values.at(index).toByteArray()),
                                              expected.value(rows.keys.at(index))))
                << rows.keys.at(index).toStdString();
        }
    }
}

// A save names each row's object and property by integers, found in the
// file or given there when new. Saves that mix names the file knows with
// new ones, in every alternation, and keys split oddly, must each come back
// under their own key, whether the names were known to the same connection
// or to an earlier one.
TEST_F(ChangeLogStoreEntryListTests, EveryRowKeepsItsKeyWhenKnownAndNewNamesAreMixed) {
    QStringList firstSave, alternating, oddKeys;
    for (int index = 0; index < 80; ++index) {
        const QString object = QStringLiteral("Note:K%1:").arg(index, 2, 10, QLatin1Char('0'));
        if (index % 2 == 0)
            firstSave.append(object + QStringLiteral("v"));
        // Known and new objects alternate in key order; "w" is a new property.
        alternating.append(object + QStringLiteral("v"));
        alternating.append(object + QStringLiteral("w"));
    }
    oddKeys = {QStringLiteral("plain"), QStringLiteral("Note:K01:"), QStringLiteral(":lead"), QStringLiteral("Note:K01:v"),
               QStringLiteral("Note:New:v"), QStringLiteral("a:b:c:d"), QStringLiteral("a:b:c:e"), QStringLiteral("a:b:")};
    const struct {
        const char *name;
        QStringList keys;
        bool reopen;   // a new connection, which knows no name yet
    } saves[] = {
        {"all new", firstSave, false},
        {"known and new alternating", alternating, false},
        {"the same again on a new connection", alternating, true},
        {"keys split oddly", oddKeys, false},
        {"keys split oddly again on a new connection", oddKeys, true},
        // Neighbouring objects whose properties differ at some place.
        {"properties differing by place",
         {QStringLiteral("A:1:a"), QStringLiteral("A:1:b"), QStringLiteral("A:2:a"), QStringLiteral("A:2:c"),
          QStringLiteral("A:3:b"), QStringLiteral("A:4:b"), QStringLiteral("A:4:c"), QStringLiteral("A:5:a")},
         false},
    };
    const QUrl location = url(QStringLiteral("Names"));
    QStringList expectedKeys;
    QList<QVariant> expectedValues;   // every fifth change without a value
    qint64 value = 0;
    auto store = std::make_unique<ChangeLogStore>(location, QStringLiteral("DEVICE-A"));
    for (const auto &save : saves) {
        SCOPED_TRACE(save.name);
        if (save.reopen)
            store = std::make_unique<ChangeLogStore>(location, QStringLiteral("DEVICE-A"));
        QList<Entry> entries;
        QMap<QString, QVariant> sorted;
        for (const QString &key : save.keys) {
            const QVariant listed = ++value % 5 == 0 ? QVariant() : QVariant(value);
            entries.append({key, listed});
            sorted.insert(key, listed);
        }
        store->setEntriesNumbered(entries);
        expectedKeys += sorted.keys();
        expectedValues += sorted.values();
    }
    store.reset();
    const StoredRows rows = storedRows(location);
    ASSERT_EQ(rows.keys, expectedKeys);
    for (qsizetype index = 0; index < rows.keys.size(); ++index) {
        SCOPED_TRACE(rows.keys.at(index).toStdString());
        if (!expectedValues.at(index).isValid()) {
            EXPECT_FALSE(rows.values.at(index).isValid());
            continue;
        }
        EXPECT_TRUE(platform::valuesEqual(platform::decodeValue(rows.values.at(index).toByteArray()), expectedValues.at(index)));
    }
    // Each name is stored once, however many saves used it.
    orvex::SQLiteDatabase database(location.toLocalFile() + QLatin1Char('/') + ChangeLogStore::databaseFileName());
    for (const QString &table : {QStringLiteral("objects"), QStringLiteral("properties")}) {
        orvex::SQLiteStatement names = database.prepare(QStringLiteral("SELECT count(*), count(DISTINCT name) FROM ") + table);
        ASSERT_TRUE(names.step());
        EXPECT_EQ(names.integer(0), names.integer(1)) << table.toStdString();
    }
}
