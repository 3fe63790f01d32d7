/*
 * Tests the payload that carries a change set: its dictionary and JSON forms, reading them back,
 * its defaults, and its equality and hashing. Reading from a dictionary is lenient: fields of the
 * wrong kind count as missing, and unreadable change records are left out with one log line.
 * Reading from JSON text throws when the text is no object or a tagged value in it does not
 * decode. Records come back sorted by timestamp, so round trips compare equal only for payloads
 * already in that order.
 */
#include "LibraryManager/Components/ChangeSetManager/ChangeSetPayload.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QSet>
#include <QUrl>
#include <QUuid>
#include <algorithm>
#include <functional>
#include "OrvexFoundation/Logging/Logger.h"
#include "Platform/Dates/Date.h"
#include "Platform/Values/AttributedString.h"
#include "Platform/Values/JsonError.h"
#include "Platform/Values/Value.h"
#include "ChangeSetTestSupport.h"
#include "Support/TestSupport.h"

using ondrix::ChangeSetPayload;
using orvex::ChangeRecord;
using orvex::Timestamp;
using orvex::TimestampRange;

using changesettests::logged;
using changesettests::rawDictionary;

namespace {

// The keys within each test are distinct, so comparing them shows both which records survived and
// in which order.
QStringList keys(const QList<ChangeRecord> &records) {
    QStringList result;
    for (const ChangeRecord &record : records)
        result.append(record.key());
    return result;
}

// Each field gets a value that differs from what a missing one reads as, so a field lost on the
// way shows up. The version is 9 because an unset version is written as 8, and the third change
// carries an invalid QVariant as its value.
ChangeSetPayload samplePayload() {
    ChangeSetPayload payload;
    payload.setStoreIdentifier(QStringLiteral("General"));
    payload.setDeviceIdentifier(QStringLiteral("D1"));
    payload.setChangeSetIdentifier(QStringLiteral("C2"));
    payload.setPreviousIdentifierOnSameDevice(QStringLiteral("C1"));
    payload.setTimestampRange(TimestampRange(Timestamp(100), Timestamp(300)));
    payload.setModelVersion(9);
    payload.setChanges({ChangeRecord(QStringLiteral("Section:S1:title"), QStringLiteral("Plan"), 100),
                        ChangeRecord(QStringLiteral("Section:S1:status"), qint64(2), 200),
                        ChangeRecord(QStringLiteral("Section:S1:note"), QVariant(), 300)});
    return payload;
}

} // namespace

TEST(ChangeSetPayloadTests, DictionaryHoldsTheWireKeysAndValues) {
    const ChangeSetPayload payload = samplePayload();
    const QVariantMap dictionary = payload.propertyDictionary();

    // Compares the whole set of keys, so an additional key fails the test just as a missing one
    // does.
    EXPECT_EQ(QSet<QString>(dictionary.keyBegin(), dictionary.keyEnd()),
              (QSet<QString>{"storeIdentifier", "deviceIdentifier", "changeSetIdentifier",
                             "previousIdentifierOnSameDevice", "firstTimestamp", "lastTimestamp", "changeSet",
                             "modelVersion"}));
    EXPECT_EQ(dictionary.value("storeIdentifier"), QVariant(QStringLiteral("General")));
    EXPECT_EQ(dictionary.value("deviceIdentifier"), QVariant(QStringLiteral("D1")));
    EXPECT_EQ(dictionary.value("changeSetIdentifier"), QVariant(QStringLiteral("C2")));
    EXPECT_EQ(dictionary.value("previousIdentifierOnSameDevice"), QVariant(QStringLiteral("C1")));
    EXPECT_TRUE(platform::valuesEqual(dictionary.value("firstTimestamp"), qint64(100)));
    EXPECT_TRUE(platform::valuesEqual(dictionary.value("lastTimestamp"), qint64(300)));
    EXPECT_TRUE(platform::valuesEqual(dictionary.value("modelVersion"), qint64(9)));

    const QVariantList changeSet = dictionary.value("changeSet").toList();
    // The size is fixed first, because the loop below runs over this list and would pass unnoticed
    // if it were empty.
    ASSERT_EQ(changeSet.size(), 3);
    // Each element is the record's own dictionary, in the order of the payload's changes.
    for (qsizetype index = 0; index < changeSet.size(); ++index)
        EXPECT_TRUE(platform::valuesEqual(changeSet.at(index), payload.changes().at(index).propertyDictionary()))
            << index;
}

TEST(ChangeSetPayloadTests, MissingOptionalsAreWrittenExplicitlyAndReadBackAsMissing) {
    ChangeSetPayload payload = samplePayload();
    payload.setPreviousIdentifierOnSameDevice(std::nullopt);
    payload.setModelVersion(std::nullopt);
    payload.setChanges({});
    const QVariantMap dictionary = payload.propertyDictionary();

    // Always present: the first change set says "none" explicitly, and a
    // payload made without a version states the current one.
    EXPECT_TRUE(dictionary.contains("previousIdentifierOnSameDevice"));
    EXPECT_TRUE(platform::valuesEqual(dictionary.value("modelVersion"), qint64(8)));
    EXPECT_TRUE(platform::valuesEqual(dictionary.value("changeSet"), QVariantList()));

    const ChangeSetPayload read = ChangeSetPayload::withPropertyDictionary(dictionary);
    EXPECT_EQ(read.previousIdentifierOnSameDevice(), std::nullopt);
    // The trip is not symmetrical here: a payload without a version reads back with version 8,
    // since that was written in its place.
    EXPECT_EQ(read.modelVersion(), std::optional<qint64>(8));
    EXPECT_TRUE(read.changes().isEmpty());
}

TEST(ChangeSetPayloadTests, RoundTripsThroughJSONWithDatesDataAndAttributedValues) {
    // The ranges are given as position and length: 0 and 4 cover "Bold", 5 and 3 cover "and". The
    // link holds a space, so its encoding has to survive as well.
    platform::MutableAttributedString styled(QStringLiteral("Bold and plain"));
    styled.addAttribute(QStringLiteral("bold"), true, platform::Range(0, 4));
    styled.addAttribute(QStringLiteral("link"), QUrl(QStringLiteral("https://example.org/a b")), platform::Range(5, 3));

    // The records below have timestamps outside the sample's range of 100 to 300; neither writing
    // nor reading ties the two together.
    ChangeSetPayload payload = samplePayload();
    // The byte array is given its length, 12, because it starts with a zero byte that would
    // otherwise end it. Its text and the dictionary with a "$type" key of its own look like tagged
    // values and must not be taken for them. The two records at 40 rely on ties keeping their
    // order, and the last timestamp is one below the distant future, which is itself no longer
    // accepted for a record.
    payload.setChanges({
        ChangeRecord(QStringLiteral("Section:S1:date"), QDateTime::fromMSecsSinceEpoch(1'700'000'000'123, Qt::UTC), 10),
        ChangeRecord(QStringLiteral("Attachment:A1:data"), QByteArray("\x00\x01\xff{\"$type\"}", 12), 20),
        ChangeRecord(QStringLiteral("Paragraph:P1:text"), QVariant::fromValue(platform::AttributedString(styled)), 30),
        ChangeRecord(QStringLiteral("Section:S1:extra"),
                     QVariantMap{{QStringLiteral("$type"), QStringLiteral("date")},
                                 {QStringLiteral("nested"), QVariantList{1.5, QUuid::createUuid(), QVariant()}}},
                     40),
        ChangeRecord(QStringLiteral("Section:S1:removed"), QVariant(), 40),
        ChangeRecord(QStringLiteral("Section:S1:priority"), 0.25f, Timestamp::distantFuture().numberValue() - 1),
    });

    const std::optional<QByteArray> json = payload.json();
    // The result is optional, and it is dereferenced on the next line.
    ASSERT_TRUE(json);
    EXPECT_EQ(ChangeSetPayload::withJSON(*json), payload);
    EXPECT_EQ(ChangeSetPayload::withPropertyDictionary(payload.propertyDictionary()), payload);

    // The dictionary itself is JSON-ready too: stored as plain JSON, it
    // comes back as the same payload.
    const QByteArray plain = QJsonDocument::fromVariant(payload.propertyDictionary()).toJson(QJsonDocument::Compact);
    EXPECT_EQ(ChangeSetPayload::withPropertyDictionary(QJsonDocument::fromJson(plain).toVariant().toMap()), payload);
}

TEST(ChangeSetPayloadTests, ChangesReadBackInStableTimestampOrder) {
    // At timestamp 10, "a" precedes "b" in the list, and at 20 "c" precedes "d"; both pairs have
    // to keep that order after sorting.
    const ChangeSetPayload small = ChangeSetPayload::withPropertyDictionary(rawDictionary(R"({"changeSet": [
        {"key": "e", "timestamp": 30}, {"key": "a", "timestamp": 10}, {"key": "c", "timestamp": 20},
        {"key": "d", "timestamp": 20}, {"key": "b", "timestamp": 10}]})"));
    EXPECT_EQ(keys(small.changes()), (QStringList{"a", "b", "c", "d", "e"}));

    // Enough records with few distinct timestamps that an unstable sort
    // would reorder equal ones.
    QVariantList changeSet;
    QList<std::pair<qint64, QString>> expected;
    for (int index = 0; index < 200; ++index) {
        // Runs through 1, 3, 5, 2, 4 again and again, so the input is unsorted and each of the
        // five timestamps is shared by 40 records.
        const qint64 timestamp = (index * 7) % 5 + 1;
        const QString key = QStringLiteral("k%1").arg(index);
        changeSet.append(QVariantMap{{QStringLiteral("key"), key}, {QStringLiteral("timestamp"), timestamp}});
        expected.append({timestamp, key});
    }
    // Only the timestamps are compared. Comparing the whole pairs would order ties by key and put
    // "k10" before "k5", although record 5 comes first in the list.
    std::stable_sort(expected.begin(), expected.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList expectedKeys;
    for (const auto &entry : expected)
        expectedKeys.append(entry.second);
    const ChangeSetPayload large =
        ChangeSetPayload::withPropertyDictionary(QVariantMap{{QStringLiteral("changeSet"), changeSet}});
    EXPECT_EQ(keys(large.changes()), expectedKeys);
}

TEST(ChangeSetPayloadTests, UnreadableChangeRecordsAreLoggedAndLeftOut) {
    // A record is readable if it is a dictionary with a text key, which may be empty, a
    // whole-number timestamp of at least 1 and below the distant future, and a value whose tag, if
    // it has one, decodes. The cases go through these conditions one at a time.
    const struct {
        const char *name;
        const char *changeSet;   // the JSON of "changeSet", or null to leave the key out
        QStringList expectedKeys;
        // Counts elements of a list. A "changeSet" that is absent or no list at all holds no
        // records, so nothing is skipped or logged for it.
        int expectedSkips;
    } cases[] = {
        {"no changeSet key", nullptr, {}, 0},
        {"changeSet null", "null", {}, 0},
        {"changeSet a text", R"("k")", {}, 0},
        {"changeSet a dictionary", R"({"key": "k", "timestamp": 5})", {}, 0},
        {"empty list", "[]", {}, 0},
        {"empty dictionary", "[{}]", {}, 1},
        {"element a number", R"([7, {"key": "ok", "timestamp": 5}])", {"ok"}, 1},
        {"element a text", R"(["key", {"key": "ok", "timestamp": 5}])", {"ok"}, 1},
        {"element a list", R"([[{"key": "x", "timestamp": 5}]])", {}, 1},
        {"element null", R"([null])", {}, 1},
        {"no key", R"([{"timestamp": 5, "propertyList": 1}])", {}, 1},
        {"key a number", R"([{"key": 3, "timestamp": 5}])", {}, 1},
        {"key null", R"([{"key": null, "timestamp": 5}])", {}, 1},
        {"no timestamp", R"([{"key": "k", "propertyList": 1}])", {}, 1},
        {"timestamp a text", R"([{"key": "k", "timestamp": "5"}])", {}, 1},
        {"timestamp a Boolean", R"([{"key": "k", "timestamp": true}])", {}, 1},
        {"timestamp a fraction", R"([{"key": "k", "timestamp": 5.5}])", {}, 1},
        {"timestamp zero", R"([{"key": "k", "timestamp": 0}])", {}, 1},
        {"timestamp negative", R"([{"key": "k", "timestamp": -3}])", {}, 1},
        {"timestamp at the distant future", R"([{"key": "k", "timestamp": 9007199254740991}])", {}, 1},
        {"timestamp huge", R"([{"key": "k", "timestamp": 1e300}])", {}, 1},
        {"value with an unknown tag", R"([{"key": "k", "timestamp": 5, "propertyList": {"$type": "nonsense"}}])", {}, 1},
        {"date tag that does not parse",
         R"([{"key": "k", "timestamp": 5, "propertyList": {"$type": "date", "value": "yesterday"}}])", {}, 1},
        {"whole-number real timestamp", R"([{"key": "k", "timestamp": 5.0}])", {"k"}, 0},
        {"empty key", R"([{"key": "", "timestamp": 1}])", {""}, 0},
        {"several bad ones", R"([{}, 1, {"key": "ok", "timestamp": 1}, {"key": "x", "timestamp": 0}])", {"ok"}, 3},
        {"good records around bad ones",
         R"([{"key": "b", "timestamp": 9}, {"key": "x", "timestamp": 0}, {"key": "a", "timestamp": 2}])",
         {"a", "b"}, 1},
    };
    for (const auto &c : cases) {
        // Wraps the case's text in an object with the identifier "C", which the log line has to
        // name; for a null pointer the key is left out entirely.
        const QByteArray json = c.changeSet ? QByteArray(R"({"changeSetIdentifier": "C", "changeSet": )") + c.changeSet + "}"
                                            : QByteArray(R"({"changeSetIdentifier": "C"})");
        // Optional because the payload is assigned inside the lambda, whose surrounding call
        // returns the captured log instead.
        std::optional<ChangeSetPayload> read;
        const QString log = logged([&] { read = ChangeSetPayload::withPropertyDictionary(rawDictionary(json.constData())); });
        EXPECT_EQ(keys(read->changes()), c.expectedKeys) << c.name;
        // One line per payload, however many records it leaves out.
        EXPECT_EQ(log.count(QStringLiteral("Skipping")), c.expectedSkips > 0 ? 1 : 0) << c.name;
        if (c.expectedSkips > 0) {
            // The number is that of the records left out: for "several bad ones" three of the four
            // elements fail, so the line starts with "Skipping 3 of ".
            EXPECT_TRUE(log.contains(QStringLiteral("Skipping %1 of ").arg(c.expectedSkips))) << c.name;
            // The identifier in the message comes from the same dictionary, which lets a reader of
            // the log find the change set concerned.
            EXPECT_TRUE(log.contains(QStringLiteral("change records of change set 'C'"))) << c.name;
        }
    }
}

TEST(ChangeSetPayloadTests, FieldsOfTheWrongKindReadAsMissing) {
    // A missing or wrongly typed field reads as an empty identifier, no previous identifier,
    // timestamp 0 or no model version. Texts such as "10" or "8" are not converted to numbers, and
    // 2.5 or 8.5 is not rounded.
    const struct {
        const char *name;
        const char *json;
        QString storeIdentifier;
        std::optional<QString> previous;
        // Payload timestamps beyond the distant dates are moved to the nearest of them, unlike
        // those of single records, which cause the record to be left out. A start of 50 with an
        // end of 40 is neither swapped nor refused.
        Timestamp first;
        Timestamp last;
        // An absent version stays absent on reading; the 8 is filled in only when a dictionary is
        // written.
        std::optional<qint64> modelVersion;
    } cases[] = {
        {"empty", "{}", {}, std::nullopt, Timestamp(0), Timestamp(0), std::nullopt},
        {"identifier a number", R"({"storeIdentifier": 5})", {}, std::nullopt, Timestamp(0), Timestamp(0), std::nullopt},
        {"identifier null", R"({"storeIdentifier": null})", {}, std::nullopt, Timestamp(0), Timestamp(0), std::nullopt},
        {"previous null", R"({"previousIdentifierOnSameDevice": null})", {}, std::nullopt, Timestamp(0), Timestamp(0),
         std::nullopt},
        {"previous a number", R"({"previousIdentifierOnSameDevice": 1})", {}, std::nullopt, Timestamp(0),
         Timestamp(0), std::nullopt},
        {"previous a text", R"({"previousIdentifierOnSameDevice": "P"})", {}, QStringLiteral("P"), Timestamp(0),
         Timestamp(0), std::nullopt},
        {"no first timestamp", R"({"lastTimestamp": 40})", {}, std::nullopt, Timestamp(0), Timestamp(40), std::nullopt},
        {"timestamps of the wrong kind", R"({"firstTimestamp": "10", "lastTimestamp": 2.5})", {}, std::nullopt,
         Timestamp(0), Timestamp(0), std::nullopt},
        {"timestamps beyond the distant dates", R"({"firstTimestamp": -1e17, "lastTimestamp": 1e17})", {},
         std::nullopt, Timestamp::distantPast(), Timestamp::distantFuture(), std::nullopt},
        {"first after last is kept", R"({"firstTimestamp": 50, "lastTimestamp": 40})", {}, std::nullopt,
         Timestamp(50), Timestamp(40), std::nullopt},
        {"model version a text", R"({"modelVersion": "8"})", {}, std::nullopt, Timestamp(0), Timestamp(0),
         std::nullopt},
        {"model version null", R"({"modelVersion": null})", {}, std::nullopt, Timestamp(0), Timestamp(0),
         std::nullopt},
        {"model version a fraction", R"({"modelVersion": 8.5})", {}, std::nullopt, Timestamp(0), Timestamp(0),
         std::nullopt},
        {"model version seven", R"({"modelVersion": 7, "storeIdentifier": "S"})", QStringLiteral("S"), std::nullopt,
         Timestamp(0), Timestamp(0), qint64(7)},
    };
    for (const auto &c : cases) {
        const ChangeSetPayload read = ChangeSetPayload::withPropertyDictionary(rawDictionary(c.json));
        EXPECT_EQ(read.storeIdentifier(), c.storeIdentifier) << c.name;
        EXPECT_EQ(read.previousIdentifierOnSameDevice(), c.previous) << c.name;
        EXPECT_EQ(read.timestampRange().start(), c.first) << c.name;
        EXPECT_EQ(read.timestampRange().end(), c.last) << c.name;
        EXPECT_EQ(read.modelVersion(), c.modelVersion) << c.name;
        EXPECT_TRUE(read.changes().isEmpty()) << c.name;
    }
}

TEST(ChangeSetPayloadTests, TextsThatAreNoJSONObjectAreRejected) {
    // The first group holds text that is not valid JSON or whose top level is something other than
    // an object. The last case is a well-formed object, but decoding happens before the payload is
    // read, so one bad tag fails everything; read from a raw dictionary, only that record would be
    // left out.
    const char *const cases[] = {
        "", "not json", "[1, 2]", R"("text")", "42", "null", R"({"changeSet": [)",
        // A tagged value that does not decode spoils the whole text.
        R"({"changeSet": [{"key": "k", "timestamp": 5, "propertyList": {"$type": "nonsense", "value": 1}}]})",
    };
    for (const char *text : cases)
        EXPECT_THROW((void)ChangeSetPayload::withJSON(QByteArray(text)), platform::JsonError) << text;
}

TEST(ChangeSetPayloadTests, ReadingReplacesEveryField) {
    // Starts from a filled payload, so that a value merely left standing can be told from one that
    // was reset.
    ChangeSetPayload payload = samplePayload();
    // The dictionary names one field only. Fields whose keys are absent are set to their missing
    // values instead of keeping the sample's.
    payload.setPropertyValues(rawDictionary(R"({"storeIdentifier": "Other"})"));
    EXPECT_EQ(payload.storeIdentifier(), QStringLiteral("Other"));
    EXPECT_EQ(payload.deviceIdentifier(), QString());
    EXPECT_EQ(payload.previousIdentifierOnSameDevice(), std::nullopt);
    // Absent timestamps read as 0 and 0, which is what a default range holds, and not as the
    // present moment that a newly made payload starts with.
    EXPECT_EQ(payload.timestampRange(), TimestampRange());
    EXPECT_EQ(payload.modelVersion(), std::nullopt);
    EXPECT_TRUE(payload.changes().isEmpty());
}

TEST(ChangeSetPayloadTests, ANewPayloadIsEmptyAndSpansThePresentMoment) {
    // A quarter of a second has an exact binary form, so no rounding blurs the comparison of
    // timestamps below.
    const platform::Date pinned = platform::Date::withTimeIntervalSinceReferenceDate(700'000'000.25);
    // Stops the clock while the payload is made. Otherwise the time taken between its construction
    // and the expectation would make the two ranges differ.
    platform::Date::setNowProvider([pinned] { return pinned; });
    const ChangeSetPayload payload;
    // The provider applies to the whole process, so it is taken away as soon as the payload exists
    // and before any expectation runs.
    platform::Date::setNowProvider({});

    EXPECT_EQ(payload.storeIdentifier(), QString());
    EXPECT_EQ(payload.deviceIdentifier(), QString());
    EXPECT_EQ(payload.changeSetIdentifier(), QString());
    EXPECT_EQ(payload.previousIdentifierOnSameDevice(), std::nullopt);
    // Start and end are the same moment, the pinned one.
    EXPECT_EQ(payload.timestampRange(), TimestampRange(Timestamp(pinned), Timestamp(pinned)));
    EXPECT_EQ(payload.modelVersion(), std::nullopt);
    EXPECT_TRUE(payload.changes().isEmpty());
}

TEST(ChangeSetPayloadTests, EveryFieldTakesPartInEqualityButOnlyTheIdentifierInHashing) {
    const ChangeSetPayload original = samplePayload();
    // Each case changes a single field of a copy. The change-set identifier is not in the table
    // because its change may alter the hash; it is tested at the end.
    const struct {
        const char *name;
        std::function<void(ChangeSetPayload &)> change;
    } cases[] = {
        {"store", [](ChangeSetPayload &p) { p.setStoreIdentifier(QStringLiteral("Other")); }},
        {"device", [](ChangeSetPayload &p) { p.setDeviceIdentifier(QStringLiteral("D2")); }},
        {"previous absent", [](ChangeSetPayload &p) { p.setPreviousIdentifierOnSameDevice(std::nullopt); }},
        {"previous other", [](ChangeSetPayload &p) { p.setPreviousIdentifierOnSameDevice(QStringLiteral("C0")); }},
        {"first", [](ChangeSetPayload &p) { p.setTimestampRange(TimestampRange(Timestamp(101), Timestamp(300))); }},
        {"last", [](ChangeSetPayload &p) { p.setTimestampRange(TimestampRange(Timestamp(100), Timestamp(301))); }},
        {"model version absent", [](ChangeSetPayload &p) { p.setModelVersion(std::nullopt); }},
        {"model version other", [](ChangeSetPayload &p) { p.setModelVersion(8); }},
        {"one change fewer", [](ChangeSetPayload &p) { p.setChanges(p.changes().mid(1)); }},
        {"a change's value",
         [](ChangeSetPayload &p) {
             QList<ChangeRecord> changes = p.changes();
             // Key and timestamp stay the same and only the value goes from 2 to 3, so a
             // comparison by key and timestamp would miss it.
             changes[1] = ChangeRecord(changes[1].key(), qint64(3), changes[1].timestamp());
             p.setChanges(changes);
         }},
        {"a change's value kind",
         [](ChangeSetPayload &p) {
             QList<ChangeRecord> changes = p.changes();
             // The number 2 becomes the text "2"; a comparison that converted one kind into the
             // other would call them equal.
             changes[1] = ChangeRecord(changes[1].key(), QStringLiteral("2"), changes[1].timestamp());
             p.setChanges(changes);
         }},
    };
    for (const auto &c : cases) {
        ChangeSetPayload changed = original;
        c.change(changed);
        EXPECT_FALSE(changed == original) << c.name;
        // The hash depends on the change-set identifier alone, which all these variants share. In
        // a hash container they therefore collide, and only the comparison tells them apart.
        EXPECT_EQ(qHash(changed), qHash(original)) << c.name;
    }

    ChangeSetPayload copy = original;
    // Setting a list with the same records leaves the payload equal, since the contents are
    // compared.
    copy.setChanges(QList<ChangeRecord>(original.changes()));
    EXPECT_EQ(copy, original);
    ChangeSetPayload otherIdentifier = original;
    otherIdentifier.setChangeSetIdentifier(QStringLiteral("C3"));
    // The hashes are not compared here, because two different identifiers may happen to share one.
    EXPECT_FALSE(otherIdentifier == original);
}

TEST(ChangeSetPayloadTests, DebugDescriptionNamesTheTypeAndItsIdentifier) {
    // Only the beginning and the identifier are fixed by this test; the rest of the description
    // may change freely.
    const QString text = samplePayload().debugDescription();
    EXPECT_TRUE(text.startsWith(QStringLiteral("ChangeSetPayload"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("C2"))) << text.toStdString();
}
