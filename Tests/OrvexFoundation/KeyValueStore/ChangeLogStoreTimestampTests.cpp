/*
 * Checks that asking a change log for timestamps alone agrees with fetching the full records, for
 * the store's own device, for another device whose changes were appended, and for one with no
 * changes.
 */
#include <gtest/gtest.h>
#include "OrvexFoundation/KeyValueStore/ChangeLogStore.h"
#include "OrvexFoundation/KeyValueStore/ChangeLogStoreTestSupport.h"
#include "Support/TestSupport.h"

using orvex::ChangeLogStore;
using orvex::ChangeRecord;

TEST(ChangeLogStoreTimestampTests, TimestampsAreThoseOfTheDevicesChangesInTheirOrder) {
    const testsupport::ScratchFolder folder;
    ChangeLogStore store(testsupport::storeUrl(folder.path(), QStringLiteral("Project")), QStringLiteral("DEVICE-A"));
    // Saves of several keys share a timestamp; another device's changes lie
    // between and on the same timestamps, and must not show.
    const qint64 t1 = store.setEntriesFromDictionary({{QStringLiteral("b"), 1}, {QStringLiteral("a"), 2}});
    store.appendChanges({ChangeRecord(QStringLiteral("a"), 9, t1), ChangeRecord(QStringLiteral("z"), 9, t1 + 1)},
                        QStringLiteral("DEVICE-B"));
    const qint64 t2 = store.setEntriesFromDictionary({{QStringLiteral("c"), 3}});
    // The empty value for "c" counts as a change too, so this save adds three timestamps, not two.
    const qint64 t3 = store.setEntriesFromDictionary({{QStringLiteral("d"), 4}, {QStringLiteral("c"), QVariant()},
                                                      {QStringLiteral("e"), QStringLiteral("text")}});
    for (const qint64 since : {qint64(0), t1 - 1, t1, t2, t3}) {
        for (const QString &device : {QStringLiteral("DEVICE-A"), QStringLiteral("DEVICE-B"), QStringLiteral("NONE")}) {
            QList<qint64> expected;
            // One entry per record, repeats kept: a query that merged equal timestamps or
            // reordered them would fail the comparison.
            for (const ChangeRecord &record : store.fetchChangesForDeviceIdentifier(device, since))
                expected.append(record.timestamp());
            EXPECT_EQ(store.fetchChangeTimestampsForDeviceIdentifier(device, since), expected)
                << device.toStdString() << " since " << since;
        }
    }
    // Spelled out, since the loop would also pass if both queries were wrong alike: two keys at
    // t1, one at t2, three at t3.
    EXPECT_EQ(store.fetchChangeTimestampsForDeviceIdentifier(QStringLiteral("DEVICE-A"), t1 - 1),
              (QList<qint64>{t1, t1, t2, t3, t3, t3}));
}
