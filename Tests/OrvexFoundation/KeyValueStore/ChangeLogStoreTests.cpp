/*
 * Checks one process's use of ChangeLogStore: what is saved or appended must come back through the
 * prefix, since and range reads, in a fixed order and with the right winner for each key. A
 * store's own saves get their timestamp from the store and return it, while appendChanges brings
 * another device's records with timestamps already set, so tests place foreign changes just before
 * or after a returned one. Two store objects on one URL act as two writers. The limit of open
 * databases is shared by the whole process, so a test that changes it must put it back.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <limits>
#include <thread>
#include <vector>
#include <QPoint>
#include <QUuid>
#include "OrvexFoundation/KeyValueStore/ChangeLogStoreTestSupport.h"
#include "OrvexFoundation/KeyValueStore/ChangeLogStore.h"
#include "OrvexFoundation/KeyValueStore/ChangeLogStoreError.h"
#include "OrvexFoundation/KeyValueStore/HybridLogicalClock.h"
#include "OrvexFoundation/Time/Timestamp.h"
#include "Support/TestSupport.h"

using orvex::ChangeLogStore;
using orvex::ChangeLogStoreError;
using orvex::ChangeRecord;

namespace {

// Keeps order and duplicates, so comparing its result checks the order of a read and the number of
// records as well as the keys.
QStringList keysOf(const QList<ChangeRecord> &records) {
    QStringList keys;
    for (const ChangeRecord &record : records)
        keys.append(record.key());
    return keys;
}

/// How readers of "changes since" take the latest value of each key: walking
/// back from the newest change, the first seen wins; no value reads as the
/// null object.
QVariantMap latestValuesSince(ChangeLogStore &store, qint64 timestamp) {
    const QList<ChangeRecord> records = store.fetchChangesSinceTimestamp(timestamp);
    QVariantMap result;
    // The read runs from oldest to newest. With counter saved as 1 and then 2, the backward walk
    // meets 2 first and the contains check skips 1.
    for (auto record = records.crbegin(); record != records.crend(); ++record) {
        if (!result.contains(record->key()))
            result.insert(record->key(), record->hasPropertyList() ? record->propertyList() : platform::nullValue());
    }
    return result;
}

// Runs the work and gives the case of the store error it throws. Exceptions of other types pass
// through and fail the test by themselves.
ChangeLogStoreError::Case storeErrorCaseOf(const std::function<void()> &work) {
    try {
        work();
    } catch (const ChangeLogStoreError &error) {
        return error.errorCase();
    }
    // The failure is recorded here, so the case returned next only satisfies the return type. A
    // caller that happened to expect databaseFailure would still fail.
    ADD_FAILURE() << "no ChangeLogStoreError was thrown";
    return ChangeLogStoreError::Case::databaseFailure;
}

// GoogleTest builds a new fixture object for each test, so every test starts with its own scratch
// folder and no stores in it.
class ChangeLogStoreTests : public ::testing::Test {
protected:
    // The same identifier gives the same location: two stores made from url() share one database,
    // while a different identifier keeps them apart.
    [[nodiscard]] QUrl url(const QString &identifier = QStringLiteral("Project")) const {
        return testsupport::storeUrl(m_folder.path(), identifier);
    }
    testsupport::ScratchFolder m_folder;
};

} // namespace

// The entries cover text with attributes, numbers of several types, a boolean, a date, bytes with
// a zero in them, lists, maps, a UUID and a URL, so a type that loses something on its way through
// the database shows up here.
TEST_F(ChangeLogStoreTests, SavedValuesReadBackExactlyAfterReopening) {
    const QVariantMap entries{
        {QStringLiteral("Paragraph:P1:content"),
         QVariant::fromValue(testsupport::styledText(QStringLiteral("Bold "), QStringLiteral("link")))},
        {QStringLiteral("Paragraph:P1:priority"), QVariant::fromValue(2.5f)},
        {QStringLiteral("Paragraph:P1:indentation"), qint64(3)},
        {QStringLiteral("Paragraph:P1:ratio"), 0.1},
        {QStringLiteral("Paragraph:P1:isHidden"), false},
        {QStringLiteral("Paragraph:P1:editedDate"), QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC)},
        {QStringLiteral("Paragraph:P1:thumbnail"), QByteArray("\x89PNG\x00", 5)},
        {QStringLiteral("Paragraph:P1:tags"), QStringList{QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("Paragraph:P1:style"), QVariantMap{{QStringLiteral("font"), QStringLiteral("Body")},
                                                           {QStringLiteral("sizes"), QVariantList{12, 14.5}}}},
        {QStringLiteral("Paragraph:P1:identifier"), QUuid::createUuid()},
        {QStringLiteral("Paragraph:P1:link"), QUrl(QStringLiteral("https://example.org/a?b=c"))},
    };
    {
        // The block destroys this store, so the values below are read by a new object from the
        // saved database.
        ChangeLogStore store(url(), QStringLiteral("DEVICE-A"));
        store.loadNow();
        store.setEntriesFromDictionary(entries);
    }
    ChangeLogStore reopened(url(), QStringLiteral("DEVICE-A"));
    const QList<ChangeRecord> records = reopened.fetchMostRecentChangesMatchingKeyPrefix(QStringLiteral("Paragraph:P1:"));
    ASSERT_EQ(records.size(), entries.size());
    for (const ChangeRecord &record : records) {
        const QVariant expected = entries.value(record.key());
        EXPECT_TRUE(platform::valuesEqual(record.propertyList(), expected)) << record.description().toStdString();
        // The family is compared besides the value, so a value that came back as another kind
        // cannot pass by comparing equal.
        EXPECT_EQ(platform::valueFamily(record.propertyList()), platform::valueFamily(expected)) << record.key().toStdString();
    }
    // A float must come back as a float and not widened to double. 2.5 is exact in both, so the
    // value alone would not show the difference.
    EXPECT_EQ(testsupport::latestValue(reopened, QStringLiteral("Paragraph:P1:priority"))->typeId(),
              QMetaType::Float);
}

TEST_F(ChangeLogStoreTests, OneSaveAppliesOneTimestampLaterThanEveryEarlierChange) {
    ChangeLogStore store(url(), QStringLiteral("DEVICE-A"));
    const qint64 first = store.setEntriesFromDictionary({{QStringLiteral("a"), 1}, {QStringLiteral("b"), 2}});
    const qint64 second = store.setEntriesFromDictionary({{QStringLiteral("a"), 3}, {QStringLiteral("c"), 4}});
    EXPECT_GT(second, first);
    EXPECT_GT(first, 600'000'000'000'000) << "timestamps are microseconds since 2001";

    // The since read leaves out its own timestamp, so one less is needed to include the first
    // save.
    const QList<ChangeRecord> records = store.fetchChangesSinceTimestamp(first - 1);
    // Two saves of two keys each. The second value of "a" is added to the log and does not replace
    // the first.
    ASSERT_EQ(records.size(), 4);
    EXPECT_EQ(records[0].timestamp(), first);
    EXPECT_EQ(records[1].timestamp(), first);
    EXPECT_EQ(records[2].timestamp(), second);
    EXPECT_EQ(records[3].timestamp(), second);
    EXPECT_EQ(store.latestTimestampsByDevice(), (QMap<QString, qint64>{{QStringLiteral("DEVICE-A"), second}}));
}

// Without entries no timestamp is taken: the call returns 0, the device does not appear among the
// latest timestamps, and no notification is posted.
TEST_F(ChangeLogStoreTests, AnEmptySaveWritesNothing) {
    ChangeLogStore store(url(), QStringLiteral("DEVICE-A"));
    testsupport::ChangeNotifications notifications(store);
    EXPECT_EQ(store.setEntriesFromDictionary({}), 0);
    EXPECT_TRUE(store.latestTimestampsByDevice().isEmpty());
    EXPECT_TRUE(notifications.take().isEmpty());
}

TEST_F(ChangeLogStoreTests, ChangesSinceGiveTheLatestValuePerKeyAndTheNullObjectForARemovedValue) {
    ChangeLogStore store(url(), QStringLiteral("DEVICE-A"));
    // Its timestamp is the lower bound of the read below, which is why "old" does not appear in
    // the result.
    const qint64 before = store.setEntriesFromDictionary({{QStringLiteral("old"), QStringLiteral("before")}});
    store.setEntriesFromDictionary({{QStringLiteral("removed"), QStringLiteral("one")}, {QStringLiteral("counter"), 1}});
    // Removing a value is a save of the null object: the key stays in the log, with a newest
    // change that has no value.
    store.setEntriesFromDictionary({{QStringLiteral("removed"), platform::nullValue()}, {QStringLiteral("counter"), 2}});
    // An invalid QVariant is stored the same way as the null object, so both read back as a
    // removed value.
    store.setEntriesFromDictionary({{QStringLiteral("absent"), QVariant()}});

    const QVariantMap latest = latestValuesSince(store, before);
    EXPECT_EQ(latest.keys(), (QStringList{QStringLiteral("absent"), QStringLiteral("counter"), QStringLiteral("removed")}));
    EXPECT_TRUE(platform::isNullValue(latest.value(QStringLiteral("removed"))));
    EXPECT_TRUE(platform::isNullValue(latest.value(QStringLiteral("absent"))));
    EXPECT_TRUE(platform::valuesEqual(latest.value(QStringLiteral("counter")), 2));

    const std::optional<QVariant> removed = testsupport::latestValue(store, QStringLiteral("removed"));
    // The optional is set because the key has a change, while the value inside is invalid. That is
    // how a removed key differs from one that was never written, for which the optional is empty.
    ASSERT_TRUE(removed);
    EXPECT_FALSE(removed->isValid());
}

TEST_F(ChangeLogStoreTests, SinceExcludesItsTimestampAndARangeIncludesBothEnds) {
    ChangeLogStore store(url(), QStringLiteral("DEVICE-A"));
    const qint64 t1 = store.setEntriesFromDictionary({{QStringLiteral("k1"), 1}});
    const qint64 t2 = store.setEntriesFromDictionary({{QStringLiteral("k2"), 2}});
    const qint64 t3 = store.setEntriesFromDictionary({{QStringLiteral("k3"), 3}});
    const QString device = QStringLiteral("DEVICE-A");

    EXPECT_EQ(keysOf(store.fetchChangesSinceTimestamp(t1)), (QStringList{QStringLiteral("k2"), QStringLiteral("k3")}));
    EXPECT_EQ(keysOf(store.fetchChangesForDeviceIdentifier(device, t2)), QStringList{QStringLiteral("k3")});
    EXPECT_TRUE(store.fetchChangesForDeviceIdentifier(device, t3).isEmpty());
    // With a third argument the call reads a range, and both t1 and t2 belong to it. With two
    // arguments the timestamp is a bound that is left out.
    EXPECT_EQ(keysOf(store.fetchChangesForDeviceIdentifier(device, t1, t2)),
              (QStringList{QStringLiteral("k1"), QStringLiteral("k2")}));
    EXPECT_EQ(keysOf(store.fetchChangesForDeviceIdentifier(device, t2, t2)), QStringList{QStringLiteral("k2")});
    // A bound below t1 would let every change through, so the empty result comes from the device
    // identifier alone.
    EXPECT_TRUE(store.fetchChangesForDeviceIdentifier(QStringLiteral("OTHER"), t1 - 1).isEmpty());
}

TEST_F(ChangeLogStoreTests, RangeAndTimestampReadsFollowTheSinceRead) {
    // What a change set is cut by and sends: the range read orders each
    // timestamp's changes by the bytes of their keys as the since read
    // does: keys whose order differs by object and property apart (x: z
    // against x:a: q), in UTF-16 and by code point (U+FF21 against
    // U+1F600), and keys of no object.
    const QStringList keys{QStringLiteral("x:z"),
                           QStringLiteral("x:a:q"),
                           QStringLiteral("Section:A:title"),
                           QStringLiteral("Section:AB:title"),
                           QStringLiteral("Section:A:"),
                           QStringLiteral("Section:\u00e9:title"),
                           QStringLiteral("Section:\uff21:title"),
                           QString::fromUcs4(U"Section:\U0001F600:title"),
                           QStringLiteral("e"),
                           QStringLiteral("Paragraph:P:text")};
    const QString device = QStringLiteral("DEVICE-B");
    ChangeLogStore store(url(), QStringLiteral("DEVICE-A"));
    QList<ChangeRecord> appended;
    const qint64 first = 1'000'000;
    for (qint64 step = 0; step < 3; ++step)
        for (qsizetype index = 0; index < keys.size(); ++index) {
            // Every fourth record has no value: at step 0 these are indexes 0, 4 and 8. Records
            // with and without a value thus mix within one timestamp.
            QVariant value = (index + step) % 4 == 0 ? QVariant() : QVariant(QStringLiteral("v%1-%2").arg(step).arg(index));
            // Stepping by 7 through ten keys visits each of them once per timestamp, in the order
            // 0, 7, 4, 1 and so on at step 0. The records thus arrive unsorted. The number of keys
            // must not become a multiple of 7, or some would repeat and others be missing.
            appended.append(ChangeRecord(keys.at((index * 7 + step) % keys.size()), value, first + step));
        }
    store.appendChanges(appended, device);

    // The whole span, the middle timestamp alone and the first alone, so both ends of the range
    // are tested with changes lying outside them.
    for (const auto &[from, to] : {std::pair<qint64, qint64>{first, first + 2}, {first + 1, first + 1}, {first, first}}) {
        SCOPED_TRACE(QStringLiteral("%1..%2").arg(from).arg(to).toStdString());
        QList<ChangeRecord> expected;
        // The since read serves as the reference: it starts just below the range, and the changes
        // after its end are dropped here.
        for (const ChangeRecord &change : store.fetchChangesForDeviceIdentifier(device, from - 1))
            if (change.timestamp() <= to)
                expected.append(change);
        const QList<ChangeRecord> read = store.fetchChangesForDeviceIdentifier(device, from, to);
        EXPECT_EQ(keysOf(read), keysOf(expected));
        // Has to hold before the loop, which uses one index for both lists.
        ASSERT_EQ(read.size(), expected.size());
        for (qsizetype index = 0; index < read.size(); ++index) {
            EXPECT_EQ(read.at(index).timestamp(), expected.at(index).timestamp());
            EXPECT_EQ(read.at(index).hasPropertyList(), expected.at(index).hasPropertyList());
            EXPECT_EQ(read.at(index).propertyList(), expected.at(index).propertyList());
        }
    }
    // Cutting change sets reads a timestamp for each change, in the same order.
    QList<qint64> timestamps;
    for (const ChangeRecord &change : store.fetchChangesForDeviceIdentifier(device, first - 1))
        timestamps.append(change.timestamp());
    EXPECT_EQ(timestamps.size(), appended.size());
    EXPECT_EQ(store.fetchChangeTimestampsForDeviceIdentifier(device, first - 1), timestamps);
    // The first timestamp is excluded, which leaves two of the three with ten changes each: 20.
    EXPECT_EQ(store.fetchChangeTimestampsForDeviceIdentifier(device, first).size(), 2 * keys.size());
    // Within a timestamp by code point: U+FF21 before U+1F600, x:a:q before x:z.
    QStringList ofFirst;
    for (const ChangeRecord &change : store.fetchChangesForDeviceIdentifier(device, first, first))
        ofFirst.append(change.key());
    QStringList byCodePoint = keys;
    // QString's own comparison goes by UTF-16 units, where U+1F600 starts with the surrogate D83D
    // and so comes before FF21. Comparing the UCS-4 forms gives code point order, which is also
    // the byte order of UTF-8.
    std::sort(byCodePoint.begin(), byCodePoint.end(),
              [](const QString &a, const QString &b) { return a.toUcs4() < b.toUcs4(); });
    EXPECT_EQ(ofFirst, byCodePoint);
}

TEST_F(ChangeLogStoreTests, PrefixLookupsTakeEveryCharacterLiterally) {
    ChangeLogStore store(url(), QStringLiteral("DEVICE-A"));
    // The highest code point there is. A prefix ending in it has no next character to serve as an
    // upper bound, yet the lookup must still find the keys that go on after it and leave out "l".
    const QString maxCharacter = QString::fromUcs4(U"\U0010FFFF");
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    const QStringList keys{
        QStringLiteral("Section:a_b:title"), QStringLiteral("Section:aXb:title"), QStringLiteral("Section:a%b:title"),
        QStringLiteral("Section:a%:title"),  QStringLiteral("Section:a*?:title"), QStringLiteral("Section:ab:title"),
        QStringLiteral("Sections:x"),        QStringLiteral("e"),                 QStringLiteral("é"),
        QStringLiteral("k") + maxCharacter,  QStringLiteral("k") + maxCharacter + QStringLiteral("z"),
        QStringLiteral("l"),                 QString(QChar(0xFFFF)) + QStringLiteral("x"),
        emoji + QStringLiteral("x"),
    };
    // The keys differ from their neighbours by a wildcard character, an accent, a separator or a
    // surrogate pair, so a lookup that treats one of these loosely returns a key too many or too
    // few.
    QVariantMap entries;
    for (const QString &key : keys)
        entries.insert(key, key);
    store.setEntriesFromDictionary(entries);

    // Expected keys stand in code point order, because the results are compared as lists: a%:title
    // comes before a%b:title, as the colon sorts before b.
    const struct {
        const char *name;
        QString prefix;
        QStringList expected;
    } cases[] = {
        {"underscore is no wildcard", QStringLiteral("Section:a_"), {QStringLiteral("Section:a_b:title")}},
        {"percent is no wildcard", QStringLiteral("Section:a%"),
         {QStringLiteral("Section:a%:title"), QStringLiteral("Section:a%b:title")}},
        {"glob characters are no wildcards", QStringLiteral("Section:a*"), {QStringLiteral("Section:a*?:title")}},
        {"record prefix stops at its separator", QStringLiteral("Section:ab:"), {QStringLiteral("Section:ab:title")}},
        {"accents are other characters", QStringLiteral("e"), {QStringLiteral("e")}},
        {"the last character", QStringLiteral("k") + maxCharacter,
         {QStringLiteral("k") + maxCharacter, QStringLiteral("k") + maxCharacter + QStringLiteral("z")}},
        {"characters beyond U+FFFF sort after it", QString(QChar(0xFFFF)),
         {QString(QChar(0xFFFF)) + QStringLiteral("x")}},
        {"a supplementary character", emoji, {emoji + QStringLiteral("x")}},
        {"nothing matches", QStringLiteral("Zzz"), {}},
        {"a broken surrogate matches nothing", QString(QChar(0xD800)), {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(keysOf(store.fetchMostRecentChangesMatchingKeyPrefix(c.prefix)), c.expected) << c.name;
    // An empty prefix matches every key, so all the saved ones come back.
    EXPECT_EQ(store.fetchMostRecentChangesMatchingKeyPrefix(QString()).size(), keys.size());
}

TEST_F(ChangeLogStoreTests, ALaterChangeOfAnotherDeviceWinsAndAnEarlierOneDoesNot) {
    ChangeLogStore store(url(), QStringLiteral("DEVICE-A"));
    const qint64 own = store.setEntriesFromDictionary(
        {{QStringLiteral("Section:S1:title"), QStringLiteral("mine")}, {QStringLiteral("Section:S1:priority"), 1}});
    // The two records lie on either side of the own save: the title 10 microseconds later, so it
    // wins, and the priority 10 earlier, so it goes into the log without becoming the latest
    // value.
    store.appendChanges({ChangeRecord(QStringLiteral("Section:S1:title"), QStringLiteral("theirs, later"), own + 10),
                         ChangeRecord(QStringLiteral("Section:S1:priority"), 9, own - 10)},
                        QStringLiteral("DEVICE-B"));

    EXPECT_TRUE(platform::valuesEqual(*testsupport::latestValue(store, QStringLiteral("Section:S1:title")),
                                      QStringLiteral("theirs, later")));
    EXPECT_TRUE(platform::valuesEqual(*testsupport::latestValue(store, QStringLiteral("Section:S1:priority")), 1));
    // Only B's changes, and B's latest per key under the prefix.
    const QList<ChangeRecord> ofB =
        store.fetchMostRecentChangesMatchingKeyPrefix(QStringLiteral("Section:S1:"), QStringLiteral("DEVICE-B"));
    // Limited to one device, the lookup also returns the priority that lost overall, because it is
    // still B's own latest for that key.
    ASSERT_EQ(ofB.size(), 2);
    // Records come back in key order, so priority stands before title.
    EXPECT_EQ(ofB[0], ChangeRecord(QStringLiteral("Section:S1:priority"), 9, own - 10));
    // The store's own DEVICE-A has changes too but is not listed as foreign.
    EXPECT_EQ(store.foreignDeviceIdentifiers(), QStringList{QStringLiteral("DEVICE-B")});
    EXPECT_EQ(store.latestTimestampsByDevice().value(QStringLiteral("DEVICE-B")), own + 10);
}

// When timestamps are equal, the device identifier that is greater by code point wins. U+1F600 is
// above U+FF21, so B must win in both stores.
TEST_F(ChangeLogStoreTests, EqualTimestampsResolveTheSameWayWhateverTheOrderOfArrival) {
    // U+FF21 sorts after the emoji in UTF-16 but before it by code point; the
    // order must not depend on how a program happens to compare texts.
    const QString deviceA = QString(QChar(0xFF21));
    const QString deviceB = QString::fromUcs4(U"\U0001F600");
    const qint64 timestamp = 700'000'000'000'000;
    const QList<ChangeRecord> ofA{ChangeRecord(QStringLiteral("k"), QStringLiteral("A"), timestamp)};
    const QList<ChangeRecord> ofB{ChangeRecord(QStringLiteral("k"), QStringLiteral("B"), timestamp)};

    // The same two changes go into separate stores in opposite order. If arrival decided, the
    // stores would disagree.
    ChangeLogStore first(url(QStringLiteral("first")), QStringLiteral("LOCAL"));
    first.appendChanges(ofA, deviceA);
    first.appendChanges(ofB, deviceB);
    ChangeLogStore second(url(QStringLiteral("second")), QStringLiteral("LOCAL"));
    second.appendChanges(ofB, deviceB);
    second.appendChanges(ofA, deviceA);

    for (ChangeLogStore *store : {&first, &second}) {
        EXPECT_TRUE(platform::valuesEqual(*testsupport::latestValue(*store, QStringLiteral("k")), QStringLiteral("B")));
        // "Changes since" orders ties the same way, so its last change is the winner too.
        const QList<ChangeRecord> records = store->fetchChangesSinceTimestamp(0);
        // Both changes stay in the log: key and timestamp are equal, but they belong to different
        // devices.
        ASSERT_EQ(records.size(), 2);
        EXPECT_TRUE(platform::valuesEqual(records.last().propertyList(), QStringLiteral("B")));
    }
}

TEST_F(ChangeLogStoreTests, AppendingTheSameChangesTwiceChangesNothing) {
    ChangeLogStore store(url(), QStringLiteral("DEVICE-A"));
    testsupport::ChangeNotifications notifications(store);
    // Listed in the order the log returns them, by timestamp and then by key, with note before
    // title. The result can therefore be compared with this list directly.
    const QList<ChangeRecord> changes{
        ChangeRecord(QStringLiteral("Section:S1:title"), QStringLiteral("one"), 700'000'000'000'000),
        ChangeRecord(QStringLiteral("Section:S1:note"), QVariant(), 700'000'000'000'001),
        ChangeRecord(QStringLiteral("Section:S1:title"), QStringLiteral("two"), 700'000'000'000'001),
    };
    store.appendChanges(changes, QStringLiteral("DEVICE-B"));
    const QList<ChangeRecord> once = store.fetchChangesForDeviceIdentifier(QStringLiteral("DEVICE-B"), 0);
    EXPECT_EQ(once, changes);
    // Three records appended in one call give one notification.
    EXPECT_EQ(notifications.take().size(), 1);

    store.appendChanges(changes, QStringLiteral("DEVICE-B"));
    // Repeats just a part of what is stored, so a repeat must be recognised record by record and
    // not only as a whole list.
    store.appendChanges({changes[2]}, QStringLiteral("DEVICE-B"));
    EXPECT_EQ(store.fetchChangesForDeviceIdentifier(QStringLiteral("DEVICE-B"), 0), once);
    EXPECT_TRUE(notifications.take().isEmpty()) << "nothing changed, so nothing is announced";
    EXPECT_TRUE(platform::valuesEqual(*testsupport::latestValue(store, QStringLiteral("Section:S1:title")),
                                      QStringLiteral("two")));
}

TEST_F(ChangeLogStoreTests, OwnChangesComeAfterEveryChangeAlreadyInTheStore) {
    // Another device's clock runs a day ahead: the next local change must
    // still win over what this device has seen.
    ChangeLogStore store(url(), QStringLiteral("DEVICE-A"));
    // Timestamps count microseconds, so a day is 86,400 seconds times 1,000,000.
    const qint64 ahead = orvex::Timestamp::now().numberValue() + qint64(86'400) * 1'000'000;
    store.appendChanges({ChangeRecord(QStringLiteral("k"), QStringLiteral("theirs"), ahead)}, QStringLiteral("DEVICE-B"));
    const qint64 own = store.setEntriesFromDictionary({{QStringLiteral("k"), QStringLiteral("mine")}});
    // The clock alone would give a value about a day too low. The store has to go past the latest
    // timestamp it holds, or the user's newest edit would lose.
    EXPECT_GT(own, ahead);
    EXPECT_TRUE(platform::valuesEqual(*testsupport::latestValue(store, QStringLiteral("k")), QStringLiteral("mine")));
}

TEST_F(ChangeLogStoreTests, AppendedChangesOutsideTheTimestampRangeAreRefusedWhole) {
    ChangeLogStore store(url(), QStringLiteral("DEVICE-A"));
    // One above the accepted limit, the largest magnitude itself, one below the negative end, and
    // the largest qint64, where any further addition would overflow.
    const qint64 cases[] = {orvex::HybridLogicalClock::latestAcceptableTimestamp + 1,
                            orvex::Timestamp::maximumMagnitude, -orvex::Timestamp::maximumMagnitude - 1,
                            std::numeric_limits<qint64>::max()};
    for (const qint64 timestamp : cases) {
        EXPECT_EQ(storeErrorCaseOf([&] {
                      // An acceptable record stands before the bad one. If the store wrote record
                      // by record, DEVICE-B would appear in the check after the loop.
                      store.appendChanges({ChangeRecord(QStringLiteral("fine"), 1, 5),
                                           ChangeRecord(QStringLiteral("bad"), 2, timestamp)},
                                          QStringLiteral("DEVICE-B"));
                  }),
                  ChangeLogStoreError::Case::invalidRecord)
            << timestamp;
    }
    EXPECT_TRUE(store.latestTimestampsByDevice().isEmpty());
    // The latest timestamp a device may send still leaves room for local changes.
    store.appendChanges({ChangeRecord(QStringLiteral("k"), 1, orvex::HybridLogicalClock::latestAcceptableTimestamp)},
                        QStringLiteral("DEVICE-B"));
    // The accepted limit lies below the real maximum, so a local change can still get a later
    // timestamp than a foreign one placed exactly on the limit.
    EXPECT_GT(store.setEntriesFromDictionary({{QStringLiteral("k"), 2}}),
              orvex::HybridLogicalClock::latestAcceptableTimestamp);
}

TEST_F(ChangeLogStoreTests, ValuesWithoutAStoredFormAreRefusedAndNothingOfTheSaveIsWritten) {
    // Becomes 1 wrapped in 300 lists. Every single level could be stored; it is the depth that has
    // to be refused.
    QVariant deep = 1;
    for (int level = 0; level < 300; ++level)
        deep = QVariantList{deep};
    const struct {
        const char *name;
        QString key;
        QVariant value;
        ChangeLogStoreError::Case expected;
    } cases[] = {
        {"runtime object", QStringLiteral("k"), platform::identityValue(std::make_shared<platform::IdentityObject>()),
         ChangeLogStoreError::Case::invalidValue},
        {"type of no value family", QStringLiteral("k"), QPoint(1, 2), ChangeLogStoreError::Case::invalidValue},
        {"inside a list", QStringLiteral("k"), QVariantList{1, QPoint(1, 2)}, ChangeLogStoreError::Case::invalidValue},
        {"inside a map", QStringLiteral("k"), QVariantMap{{QStringLiteral("p"), QPoint(1, 2)}},
         ChangeLogStoreError::Case::invalidValue},
        {"inside a hash", QStringLiteral("k"), QVariantHash{{QStringLiteral("p"), QPoint(1, 2)}},
         ChangeLogStoreError::Case::invalidValue},
        {"nested too deep to read back", QStringLiteral("k"), deep, ChangeLogStoreError::Case::invalidValue},
        {"broken surrogate in the key", QStringLiteral("k") + QChar(0xDC00), 1, ChangeLogStoreError::Case::invalidKey},
    };
    ChangeLogStore store(url(), QStringLiteral("DEVICE-A"));
    for (const auto &c : cases) {
        // The map is sorted, so "a fine key" comes before the refused "k". Written one at a time,
        // it would already be in the store when the error is thrown, and the empty read at the end
        // would find it.
        EXPECT_EQ(storeErrorCaseOf([&] { store.setEntriesFromDictionary({{QStringLiteral("a fine key"), 1}, {c.key, c.value}}); }),
                  c.expected)
            << c.name;
        // The same values have to be refused on the way in from another device. Timestamp 5 is
        // within the range, so the refusal comes from the key or the value.
        EXPECT_EQ(storeErrorCaseOf([&] { store.appendChanges({ChangeRecord(c.key, c.value, 5)}, QStringLiteral("B")); }),
                  c.expected)
            << c.name;
    }
    EXPECT_TRUE(store.fetchMostRecentChangesMatchingKeyPrefix(QString()).isEmpty());
}

TEST_F(ChangeLogStoreTests, AFailedSaveReachesTheCallerAsAnError) {
    ChangeLogStore store(url(), QStringLiteral("DEVICE-A"));
    store.setEntriesFromDictionary({{QStringLiteral("k"), 1}});
    // The files are replaced below, so the store must first let go of them and then open the
    // database again at the next save.
    store.closeDatabaseNow();
    const QString folder = url().toLocalFile();
    // The star also catches the files SQLite keeps beside the database, such as the write-ahead
    // log, so nothing of the old content remains to be recovered.
    for (const QString &name : QDir(folder).entryList({ChangeLogStore::databaseFileName() + QLatin1Char('*')}))
        QFile::remove(folder + QLatin1Char('/') + name);
    QFile damaged(folder + QLatin1Char('/') + ChangeLogStore::databaseFileName());
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write(QByteArray(8192, 'x'));
    damaged.close();

    try {
        store.setEntriesFromDictionary({{QStringLiteral("k"), 2}});
        FAIL() << "a save into a damaged file reported success";
    } catch (const ChangeLogStoreError &error) {
        EXPECT_EQ(error.errorCase(), ChangeLogStoreError::Case::damagedDatabase);
        // The error must carry SQLite's error and the folder, because a user with several stores
        // needs to know which one failed and why.
        EXPECT_TRUE(error.underlyingError()) << "SQLite's own error travels with it";
        EXPECT_TRUE(error.description().contains(folder)) << error.description().toStdString();
    }
    // Reads report the damage as well; they do not return an empty list, which would look like an
    // empty store.
    EXPECT_EQ(storeErrorCaseOf([&] { (void)store.fetchChangesSinceTimestamp(0); }), ChangeLogStoreError::Case::damagedDatabase);
}

TEST_F(ChangeLogStoreTests, UnusableLocationsAreRefused) {
    QFile file(m_folder.filePath(QStringLiteral("file.ondrix-document")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // Making the object with a plain file's path succeeds. The location is looked at when the
    // store is first used, so the errors are expected from the calls below.
    ChangeLogStore onAFile(QUrl::fromLocalFile(file.fileName()), QStringLiteral("DEVICE-A"));
    EXPECT_EQ(storeErrorCaseOf([&] { onAFile.loadNow(); }), ChangeLogStoreError::Case::invalidLocation);
    EXPECT_EQ(storeErrorCaseOf([&] { onAFile.setEntriesFromDictionary({{QStringLiteral("k"), 1}}); }),
              ChangeLogStoreError::Case::invalidLocation);
    // A URL that is not a local file is refused by the constructor itself, which is why the object
    // is made inside the checked function.
    EXPECT_EQ(storeErrorCaseOf([&] { ChangeLogStore remote(QUrl(QStringLiteral("https://example.org/store")), QString()); }),
              ChangeLogStoreError::Case::invalidLocation);
}

// Opening is put off until it is needed: the constructor leaves the disk alone, and loadNow
// creates the folder with the database in it.
TEST_F(ChangeLogStoreTests, LoadingANewLocationCreatesTheStoreThere) {
    ChangeLogStore store(url(), QStringLiteral("DEVICE-A"));
    EXPECT_FALSE(store.isLoaded());
    EXPECT_FALSE(QFileInfo::exists(url().toLocalFile())) << "making the object touches no file";
    store.loadNow();
    EXPECT_TRUE(store.isLoaded());
    EXPECT_TRUE(QFileInfo::exists(url().toLocalFile() + QLatin1Char('/') + ChangeLogStore::databaseFileName()));
    EXPECT_FALSE(store.isInMemory());
    EXPECT_EQ(store.location(), url());
}

// Ending a store is not final. Each way of ending is followed once by a plain read, which has to
// open the database by itself, and once by an explicit load.
TEST_F(ChangeLogStoreTests, ATornDownOrClosedStoreAcceptsLaterLoadsReadsAndWrites) {
    const struct {
        const char *name;
        bool inMemory;
        std::function<void(ChangeLogStore &)> end;
    } cases[] = {
        {"torn down", false, [](ChangeLogStore &store) { store.tearDownNow(); }},
        {"database closed", false, [](ChangeLogStore &store) { store.closeDatabaseNow(); }},
        {"in memory, torn down", true, [](ChangeLogStore &store) { store.tearDownNow(); }},
    };
    for (const auto &c : cases) {
        // Turns the case name into a folder name, such as torn-down, so the cases do not find each
        // other's keys.
        const QUrl location = url(QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('-')));
        // Without a location the store lives in memory.
        ChangeLogStore store(c.inMemory ? std::nullopt : std::optional<QUrl>(location), QStringLiteral("DEVICE-A"));
        store.loadNow();
        store.setEntriesFromDictionary({{QStringLiteral("before"), 1}});
        c.end(store);
        // An in-memory store is exempt because its content exists only in the open database; the
        // read that follows shows that it kept its value.
        EXPECT_FALSE(store.isDatabaseOpen() && !c.inMemory) << c.name;

        EXPECT_TRUE(platform::valuesEqual(*testsupport::latestValue(store, QStringLiteral("before")), 1)) << c.name;
        store.setEntriesFromDictionary({{QStringLiteral("after"), 2}});
        c.end(store);
        store.loadNow();
        EXPECT_TRUE(store.isLoaded()) << c.name;
        // Both keys must be there after the second ending, in key order and not in the order they
        // were saved.
        EXPECT_EQ(keysOf(store.fetchMostRecentChangesMatchingKeyPrefix(QString())),
                  (QStringList{QStringLiteral("after"), QStringLiteral("before")}))
            << c.name;
    }
}

// Two states are kept apart: whether the files are open and whether the store counts as loaded.
// Closing changes the first, tearing down ends both.
TEST_F(ChangeLogStoreTests, TearingDownMarksTheStoreNotLoaded) {
    ChangeLogStore store(url(), QStringLiteral("DEVICE-A"));
    store.loadNow();
    store.closeDatabaseNow();
    EXPECT_TRUE(store.isLoaded()) << "closing the files alone keeps the store loaded";
    store.tearDownNow();
    EXPECT_FALSE(store.isLoaded());
}

TEST_F(ChangeLogStoreTests, InMemoryStoresWorkWithoutAnyFile) {
    ChangeLogStore store(std::nullopt, QString());
    EXPECT_TRUE(store.isInMemory());
    // There is no location to give, so the optional is empty.
    EXPECT_FALSE(store.location());
    store.setEntriesFromDictionary({{QStringLiteral("k"), QStringLiteral("v")}});
    EXPECT_TRUE(platform::valuesEqual(*testsupport::latestValue(store, QStringLiteral("k")), QStringLiteral("v")));
    EXPECT_EQ(store.latestTimestampsByDevice().keys(), QStringList{QString()});
    // The fixture's folder would show a file written by mistake at the usual place.
    EXPECT_TRUE(QDir(m_folder.path()).isEmpty());
}

TEST_F(ChangeLogStoreTests, OpenDatabasesStayWithinTheLimitAndClosedOnesReopen) {
    // The limit belongs to the class and not to one store, so the old value is kept and set again
    // at the end for the tests that follow.
    const int previous = ChangeLogStore::maximumOpenDatabaseCount();
    ChangeLogStore::setMaximumOpenDatabaseCount(2);
    {
        ChangeLogStore a(url(QStringLiteral("A")), QStringLiteral("D"));
        ChangeLogStore b(url(QStringLiteral("B")), QStringLiteral("D"));
        ChangeLogStore c(url(QStringLiteral("C")), QStringLiteral("D"));
        ChangeLogStore memory(std::nullopt, QStringLiteral("D"));
        // The order of use decides what is closed. With a limit of 2, opening c closes a, the
        // oldest of the three stores with files. The in-memory store, used between a and b,
        // neither is closed nor takes one of the two places.
        for (ChangeLogStore *store : {&a, &memory, &b, &c})
            store->setEntriesFromDictionary({{QStringLiteral("k"), 1}});
        EXPECT_FALSE(a.isDatabaseOpen()) << "the least recently used is closed";
        EXPECT_TRUE(b.isDatabaseOpen());
        EXPECT_TRUE(c.isDatabaseOpen());
        EXPECT_TRUE(memory.isDatabaseOpen()) << "closing would lose an in-memory store";

        // Reading from a opens it again. That makes three once more, and b, now used longest ago,
        // is closed in its place.
        EXPECT_TRUE(platform::valuesEqual(*testsupport::latestValue(a, QStringLiteral("k")), 1));
        EXPECT_TRUE(a.isDatabaseOpen());
        EXPECT_FALSE(b.isDatabaseOpen());
        EXPECT_TRUE(platform::valuesEqual(*testsupport::latestValue(memory, QStringLiteral("k")), 1));
    }
    ChangeLogStore::setMaximumOpenDatabaseCount(previous);
}

TEST_F(ChangeLogStoreTests, WritesAnnounceTheirKeysWithTheStoreAsObject) {
    ChangeLogStore store(url(), QStringLiteral("DEVICE-A"));
    ChangeLogStore other(url(QStringLiteral("Other")), QStringLiteral("DEVICE-A"));
    // Observes the first store alone, so the write to the other one below must leave no entry.
    testsupport::ChangeNotifications notifications(store);
    store.setEntriesFromDictionary({{QStringLiteral("b"), 1}, {QStringLiteral("a"), 2}});
    other.setEntriesFromDictionary({{QStringLiteral("c"), 1}});
    store.appendChanges({ChangeRecord(QStringLiteral("d"), 1, 5)}, QStringLiteral("DEVICE-B"));
    // One list for each write, with its keys sorted: a and b from the save, then d from the
    // appended change.
    EXPECT_EQ(notifications.take(),
              (QList<QStringList>{{QStringLiteral("a"), QStringLiteral("b")}, {QStringLiteral("d")}}));
}

TEST_F(ChangeLogStoreTests, SyncNowAnnouncesWhatOtherWritersAdded) {
    ChangeLogStore store(url(), QStringLiteral("MAIN"));
    // A second object on the same location, acting as another process that shares the store.
    ChangeLogStore extension(url(), QStringLiteral("EXTENSION"));
    store.loadNow();
    // Brings the store up to date before observing starts, so what is collected below comes from
    // the later writes.
    store.syncNow();
    testsupport::ChangeNotifications notifications(store);

    extension.setEntriesFromDictionary({{QStringLiteral("Section:S1:title"), QStringLiteral("shared")}});
    extension.setEntriesFromDictionary({{QStringLiteral("Paragraph:P1:content"), QStringLiteral("text")}});
    store.syncNow();
    // Two saves by the other writer are gathered into one notification. Its keys are sorted, so
    // the paragraph comes first although it was saved second.
    EXPECT_EQ(notifications.take(),
              (QList<QStringList>{{QStringLiteral("Paragraph:P1:content"), QStringLiteral("Section:S1:title")}}));
    EXPECT_TRUE(platform::valuesEqual(*testsupport::latestValue(store, QStringLiteral("Section:S1:title")),
                                      QStringLiteral("shared")));

    store.syncNow();
    // The save posts its own notification. The next sync must know this change as the store's own
    // and not announce it a second time.
    store.setEntriesFromDictionary({{QStringLiteral("own"), 1}});
    EXPECT_EQ(notifications.take().size(), 1) << "the own write is announced once";
    store.syncNow();
    EXPECT_TRUE(notifications.take().isEmpty()) << "nothing new from others, and the own write is no news";

    // Changes made while this store's files were closed are found as well.
    store.closeDatabaseNow();
    extension.setEntriesFromDictionary({{QStringLiteral("later"), 1}});
    store.syncNow();
    // Just the new key: closing must not make the store forget how far it had read, or the earlier
    // changes would be announced again.
    EXPECT_EQ(notifications.take(), (QList<QStringList>{{QStringLiteral("later")}}));
}

TEST_F(ChangeLogStoreTests, ATornDownStoreStillSeesOtherWritersOnItsNextSync) {
    ChangeLogStore store(url(), QStringLiteral("MAIN"));
    ChangeLogStore extension(url(), QStringLiteral("EXTENSION"));
    store.loadNow();
    store.tearDownNow();
    extension.setEntriesFromDictionary({{QStringLiteral("while torn down"), 1}});
    // Observing begins before the load, so a notification posted by loadNow would be collected
    // too. Load and sync together must announce the change exactly once.
    testsupport::ChangeNotifications notifications(store);
    store.loadNow();
    store.syncNow();
    EXPECT_EQ(notifications.take(), (QList<QStringList>{{QStringLiteral("while torn down")}}));
}

TEST_F(ChangeLogStoreTests, ThreadsSharingStoresUnderTheOpenDatabaseLimitLoseNothing) {
    // More stores than may be open, each used from several threads at once:
    // closing idle databases must never wait on, or disturb, a busy one.
    const int previous = ChangeLogStore::maximumOpenDatabaseCount();
    ChangeLogStore::setMaximumOpenDatabaseCount(2);
    {
        // Held through unique_ptr, so the vector stores pointers while the store objects
        // themselves stay at one address for the worker threads.
        std::vector<std::unique_ptr<ChangeLogStore>> stores;
        for (int index = 0; index < 4; ++index)
            stores.push_back(std::make_unique<ChangeLogStore>(url(QString::number(index)), QStringLiteral("D")));
        const int threads = 6;
        const int saves = 40;
        std::vector<std::thread> workers;
        for (int thread = 0; thread < threads; ++thread) {
            workers.emplace_back([&, thread] {
                for (int save = 0; save < saves; ++save) {
                    // Each thread walks round all four stores, starting one further along than the
                    // thread before. Threads 1 and 5 both begin with store 1, so stores are
                    // shared, and with two allowed open the others keep being closed and reopened.
                    ChangeLogStore &store = *stores[size_t((thread + save) % stores.size())];
                    // The thread and save numbers make every key unique, so each of the 240 saves
                    // can be looked up afterwards.
                    store.setEntriesFromDictionary({{QStringLiteral("k%1-%2").arg(thread).arg(save), save}});
                    (void)store.fetchMostRecentChangesMatchingKeyPrefix(QStringLiteral("k%1-").arg(thread));
                    // Saves 0, 7, 14 and so on also sync, which mixes a third kind of access with
                    // the writes and reads.
                    if (save % 7 == 0)
                        store.syncNow();
                }
            });
        }
        for (std::thread &worker : workers)
            worker.join();
        for (int thread = 0; thread < threads; ++thread) {
            for (int save = 0; save < saves; ++save) {
                // Must pick the store by the same formula as the workers, or the keys would be
                // looked for in the wrong one.
                ChangeLogStore &store = *stores[size_t((thread + save) % stores.size())];
                EXPECT_TRUE(testsupport::latestValue(store, QStringLiteral("k%1-%2").arg(thread).arg(save)))
                    << thread << " " << save;
            }
        }
    }
    // Set back after the block has destroyed the stores, so they work under the low limit for
    // their whole life.
    ChangeLogStore::setMaximumOpenDatabaseCount(previous);
}

TEST_F(ChangeLogStoreTests, ALargeSaveLeavesNoLargeLogBesideTheDatabaseWhileTheStoreStaysOpen) {
    // A long note saved into a store that stays open (the library keeps its
    // stores open) must not leave a second copy of every written page behind
    // in the database's write-ahead log, as one save alone and as a batch of
    // saves (a note written paragraph by paragraph).
    for (const bool inBatch : {false, true}) {
        SCOPED_TRACE(inBatch ? "batch" : "one save");
        const QString identifier = inBatch ? QStringLiteral("Batch") : QStringLiteral("Single");
        ChangeLogStore store(url(identifier), QStringLiteral("DEVICE-A"));
        store.loadNow();
        // 20,000 paragraphs of 400 characters make 8,000,000 characters, which is where the lower
        // bound for the size of the database comes from.
        const QString text(400, u'x');
        // Writes paragraphs first to first + count - 1 in one save. The numbers must not overlap
        // between calls, or the reader would find fewer than 20,000 keys.
        const auto save = [&](int first, int count) {
            QList<ChangeLogStore::Entry> entries;
            for (int paragraph = first; paragraph < first + count; ++paragraph)
                entries.emplaceBack(QStringLiteral("Paragraph:P%1:content").arg(paragraph), text);
            store.setEntries(entries);
        };
        if (inBatch)
            store.performBatch([&] {
                // 40 parts of 500 paragraphs give the same P0 to P19999 as the single save, so
                // both runs are held to the same sizes.
                for (int part = 0; part < 40; ++part)
                    save(part * 500, 500);
            });
        else
            save(0, 20'000);
        const QString folder = url(identifier).toLocalFile() + QLatin1Char('/');
        const qint64 database = QFileInfo(folder + ChangeLogStore::databaseFileName()).size();
        // Measured while the store is still open, because SQLite removes the log when the last
        // connection closes and a large one would go unnoticed. A missing log has size 0 and
        // passes.
        const qint64 log = QFileInfo(folder + ChangeLogStore::databaseFileName() + QStringLiteral("-wal")).size();
        EXPECT_GT(database, 8'000'000);
        // The bound grows with the database: for a file of 8,800,000 bytes the log has to stay
        // below 1,100,000. A log holding a copy of every written page would be far above that.
        EXPECT_LT(log, database / 8) << "database " << database << " log " << log;
        // Everything is still there for a second reader.
        ChangeLogStore reader(url(identifier), QStringLiteral("DEVICE-B"));
        // A separate connection counts the paragraphs, so a small log cannot come from pages that
        // were dropped before they reached the database.
        EXPECT_EQ(reader.fetchMostRecentChangesMatchingKeyPrefix(QStringLiteral("Paragraph:")).size(), 20'000);
    }
}
