/*
 * Pins the stored form of the failure report against a fixture and the rules for its list of
 * entries: a repeated entry is refused, the list has a limit, and one bad entry does not spoil the
 * rest.
 */
#include "Platform/CloudKit/CloudReadFailureReport.h"

#include <QFile>
#include <gtest/gtest.h>

using platform::CloudReadFailureReport;
using Entry = CloudReadFailureReport::Entry;

TEST(CloudReadFailureReportTests, TheStoredFormIsPinnedAndEntriesAreKeptOnceAndBounded) {
    // Written once by an encoder of its own.
    QFile fixture(qEnvironmentVariable("ONDRIX_TEST_SOURCE_DIR") + "/Tests/Platform/CloudKit/Fixtures/unreadable");
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const QByteArray bytes = fixture.readAll();
    CloudReadFailureReport report;
    EXPECT_TRUE(report.add({QStringLiteral("DEVICE-A"), QStringLiteral("Settings"), 4, Entry::Kind::damaged}));
    EXPECT_TRUE(report.add({QStringLiteral("DEVICE-B"), QStringLiteral("P1"), 300, Entry::Kind::assetMissing}));
    // All four fields equal those of the first entry, so add returns false and the fixture holds
    // two entries, not three.
    EXPECT_FALSE(report.add({QStringLiteral("DEVICE-A"), QStringLiteral("Settings"), 4, Entry::Kind::damaged}));
    EXPECT_EQ(CloudReadFailureReport::read(bytes).entries, report.entries);
    EXPECT_EQ(report.bytes(), bytes);

    CloudReadFailureReport full;
    // Five more than the limit are added, so positions 1 to 5 drop out and 6 becomes the first.
    for (qint64 position = 1; position <= CloudReadFailureReport::maximumEntries + 5; ++position)
        full.add({QStringLiteral("D"), QStringLiteral("Z"), position, Entry::Kind::damaged});
    EXPECT_EQ(full.entries.size(), CloudReadFailureReport::maximumEntries);
    EXPECT_EQ(full.entries.first().position, 6);   // the earliest go first
}

TEST(CloudReadFailureReportTests, AnEntryThatCannotBeReadCostsOnlyItself) {
    CloudReadFailureReport report;
    report.add({QStringLiteral("DEVICE-A"), QStringLiteral("Z"), 4, Entry::Kind::damaged});
    report.add({QStringLiteral("../escape"), QStringLiteral("Z"), 5, Entry::Kind::damaged});
    report.add({QStringLiteral("DEVICE-A"), QStringLiteral("Z"), 0, Entry::Kind::damaged});
    // Only the result of the round trip counts here, so add may take the two bad entries or not. A
    // device name with a path in it and position 0 must both be gone afterwards.
    const CloudReadFailureReport read = CloudReadFailureReport::read(report.bytes());
    ASSERT_EQ(read.entries.size(), 1);
    EXPECT_EQ(read.entries.first().position, 4);
    EXPECT_TRUE(CloudReadFailureReport::read("not a report").entries.isEmpty());
}
