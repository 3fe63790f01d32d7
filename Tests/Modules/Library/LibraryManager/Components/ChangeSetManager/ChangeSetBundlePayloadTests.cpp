/*
 * Checks that a bundle keeps its change sets through a dictionary and through JSON, and that it
 * copes with damaged input. A helper builds complete change sets, which the first test sends down
 * both routes and compares as whole values. The other tests start from raw JSON: one breaks the
 * list of change sets and watches the log, the other breaks single records inside change sets.
 * Together they show that the order of the change sets is kept, while the records within each one
 * are sorted.
 */
#include "LibraryManager/Components/ChangeSetManager/ChangeSetBundlePayload.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QSet>
#include "OrvexFoundation/Logging/Logger.h"
#include "Platform/Values/Value.h"
#include "ChangeSetTestSupport.h"
#include "Support/TestSupport.h"

using ondrix::ChangeSetBundlePayload;
using ondrix::ChangeSetPayload;
using orvex::ChangeRecord;
using orvex::Timestamp;
using orvex::TimestampRange;

using changesettests::logged;
using changesettests::rawDictionary;

namespace {

// Builds a change set whose values all fit together: its two records carry the timestamps first
// and first + 1, which are also the ends of its range. Different values of first therefore give
// different ranges, records and dates.
ChangeSetPayload changeSet(const QString &identifier, qint64 first, const std::optional<QString> &previous) {
    ChangeSetPayload payload;
    payload.setStoreIdentifier(QStringLiteral("General"));
    payload.setDeviceIdentifier(QStringLiteral("D1"));
    payload.setChangeSetIdentifier(identifier);
    payload.setPreviousIdentifierOnSameDevice(previous);
    payload.setTimestampRange(TimestampRange(Timestamp(first), Timestamp(first + 1)));
    payload.setModelVersion(8);
    // One date and one block of bytes, two kinds of value that JSON has no type for, so the round
    // trip has to restore them. The explicit size 2 is needed because the bytes begin with a zero,
    // which would otherwise end the text at length 0.
    payload.setChanges({ChangeRecord(QStringLiteral("Section:S1:due"),
                                     QDateTime::fromMSecsSinceEpoch(1'700'000'000'000 + first, Qt::UTC), first),
                        ChangeRecord(QStringLiteral("Attachment:A1:blob"), QByteArray("\0\1", 2), first + 1)});
    return payload;
}

} // namespace

TEST(ChangeSetBundlePayloadTests, KeepsItsChangeSetsInOrderThroughDictionaryAndJSON) {
    ChangeSetBundlePayload bundle;
    bundle.setStoreIdentifier(QStringLiteral("General"));
    bundle.setBundleIdentifier(QStringLiteral("B1"));
    // Deliberately not in identifier or timestamp order.
    bundle.setChangeSetPayloads({changeSet(QStringLiteral("Z"), 50, QStringLiteral("A")),
                                 changeSet(QStringLiteral("A"), 10, std::nullopt),
                                 changeSet(QStringLiteral("M"), 90, QStringLiteral("Z"))});

    const QVariantMap dictionary = bundle.propertyDictionary();
    EXPECT_EQ(QSet<QString>(dictionary.keyBegin(), dictionary.keyEnd()),
              (QSet<QString>{"storeIdentifier", "bundleIdentifier", "changeSetPayloads"}));
    const QVariantList written = dictionary.value("changeSetPayloads").toList();
    // Stops the test on a wrong count, since the loop below uses the same index for the written
    // list and for the bundle's own.
    ASSERT_EQ(written.size(), 3);
    // Each element must equal the dictionary that the change set at the same position writes for
    // itself, which checks both the order and the nested format.
    for (qsizetype index = 0; index < written.size(); ++index)
        EXPECT_TRUE(platform::valuesEqual(written.at(index), bundle.changeSetPayloads().at(index).propertyDictionary()));

    const std::optional<QByteArray> json = bundle.json();
    ASSERT_TRUE(json);
    for (const ChangeSetBundlePayload &read :
         {ChangeSetBundlePayload::withPropertyDictionary(dictionary), ChangeSetBundlePayload::withJSON(*json)}) {
        EXPECT_EQ(read.storeIdentifier(), QStringLiteral("General"));
        EXPECT_EQ(read.bundleIdentifier(), QStringLiteral("B1"));
        EXPECT_EQ(read.changeSetPayloads(), bundle.changeSetPayloads());
    }
}

TEST(ChangeSetBundlePayloadTests, MalformedBundlesReadAsFarAsTheyCan) {
    // Anything but a list gives no change sets and no message, and a single dictionary is not
    // taken as a list of one. Within a list, elements that are no dictionaries are skipped and
    // counted: 1, "C", null and [] make four. An empty dictionary does count as a change set, one
    // with an empty identifier.
    const struct {
        const char *name;
        const char *json;
        QStringList expectedChangeSets;
        int expectedSkips;
    } cases[] = {
        {"empty", "{}", {}, 0},
        {"change sets null", R"({"changeSetPayloads": null})", {}, 0},
        {"change sets a dictionary", R"({"changeSetPayloads": {"changeSetIdentifier": "C"}})", {}, 0},
        {"change sets a text", R"({"changeSetPayloads": "C"})", {}, 0},
        {"elements that are no dictionaries",
         R"({"changeSetPayloads": [1, "C", null, [], {"changeSetIdentifier": "C1"}]})", {"C1"}, 4},
        {"empty element", R"({"changeSetPayloads": [{}]})", {""}, 0},
    };
    for (const auto &c : cases) {
        std::optional<ChangeSetBundlePayload> read;
        const QString log = logged([&] { read = ChangeSetBundlePayload::withPropertyDictionary(rawDictionary(c.json)); });
        QStringList identifiers;
        for (const ChangeSetPayload &payload : read->changeSetPayloads())
            identifiers.append(payload.changeSetIdentifier());
        EXPECT_EQ(identifiers, c.expectedChangeSets) << c.name;
        // All skips in a bundle share one message, which gives their number, so four skipped
        // elements still produce a single line.
        EXPECT_EQ(log.count(QStringLiteral("Skipping")), c.expectedSkips > 0 ? 1 : 0) << c.name;
        if (c.expectedSkips > 0) {
            EXPECT_TRUE(log.contains(QStringLiteral("Skipping %1 of ").arg(c.expectedSkips))) << c.name;
        }
    }
}

// Reading a bundle leaves the records to the rules for single change sets, so a bad record costs
// only itself and not its change set or the bundle. The number given as bundle identifier reads as
// an empty text.
TEST(ChangeSetBundlePayloadTests, EachChangeSetIsReadByTheChangeSetRules) {
    const ChangeSetBundlePayload read = ChangeSetBundlePayload::withPropertyDictionary(rawDictionary(R"({
        "storeIdentifier": "General", "bundleIdentifier": 7,
        "changeSetPayloads": [
            {"changeSetIdentifier": "C1", "changeSet": [{"key": "b", "timestamp": 9}, {"key": "a", "timestamp": 3}]},
            {"changeSetIdentifier": "C2", "changeSet": [{"key": "bad", "timestamp": -1}, {"key": "c", "timestamp": 4}]},
            {"changeSetIdentifier": "C3"}]})"));
    EXPECT_EQ(read.storeIdentifier(), QStringLiteral("General"));
    EXPECT_EQ(read.bundleIdentifier(), QString());
    ASSERT_EQ(read.changeSetPayloads().size(), 3);
    // Collects the record keys of one change set in the order they were read, so the checks below
    // cover sorting as well as dropped records.
    const auto keys = [&](qsizetype index) {
        QStringList result;
        for (const ChangeRecord &record : read.changeSetPayloads().at(index).changes())
            result.append(record.key());
        return result;
    };
    // The input has b at 9 before a at 3, and reading puts a first.
    EXPECT_EQ(keys(0), (QStringList{"a", "b"}));
    // The record with the timestamp -1 is dropped, and the valid one next to it stays.
    EXPECT_EQ(keys(1), (QStringList{"c"}));
    // A change set without a list of records is kept, with no changes in it.
    EXPECT_EQ(keys(2), QStringList());
}
