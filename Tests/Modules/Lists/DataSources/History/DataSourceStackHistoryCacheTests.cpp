/*
 * Round-trips lists of history snapshots through their archived bytes and checks what the reader
 * makes of data in other shapes. An absent result means the data was no history, while an empty
 * list is a valid history with no entries. The work stays in memory; the cache path is compared as
 * text.
 */
#include "DataSources/History/DataSourceStackHistoryCache.h"

#include <gtest/gtest.h>
#include "LibraryManager/Services/UIDatabase/SectionListViewState.h"
#include "Platform/Archiving/KeyedArchive.h"
#include "Platform/Values/PropertyList.h"
#include "Support/TestSupport.h"

namespace Cache = ondrix::DataSourceStackHistoryCache;
using ondrix::HistorySnapshot;

namespace {

using testsupport::s;

// The number feeds the sidebar identifier, the offset and the timestamp, so two calls with one
// number give equal snapshots. entry(5) holds "5", offset 1500 and timestamp 5.
HistorySnapshot entry(int number) {
    ondrix::SectionListViewState state;
    state.setScrollLocation(ondrix::SectionListScrollLocation(s("note"), number * 300.0));
    QVariantMap dictionary{{s("selectedSidebarItemIdentifiers"), QStringList{QString::number(number)}},
                           {s("sectionListViewStateProperties"), state.propertyDictionary()},
                           {s("timestamp"), double(number)}};
    return HistorySnapshot::withPropertyDictionary(dictionary);
}

} // namespace

TEST(DataSourceStackHistoryCacheTests, KeepsTheNewestFiftyOldestFirst) {
    QList<HistorySnapshot> snapshots;
    for (int number = 0; number < 55; ++number)
        snapshots.append(entry(number));
    const auto read = Cache::snapshots(Cache::archivedData(snapshots));
    ASSERT_TRUE(read);
    ASSERT_EQ(read->size(), 50);
    // Of the numbers 0 to 54, the limit of 50 drops 0 to 4, so 5 comes first.
    EXPECT_EQ(read->front(), entry(5));
    EXPECT_EQ(read->back(), entry(54));
    // Snapshot equality ignores timestamps, so the timestamp needs its own check.
    EXPECT_EQ(read->back().timestamp(), 54.0);
    EXPECT_EQ(Cache::filePath(s("/caches"), s("W1")), s("/caches/DataSourceStackHistoryCache-W1.keyedarchive"));
}

TEST(DataSourceStackHistoryCacheTests, AForeignFileReadsAsNone) {
    const struct { const char *name; QByteArray data; } cases[] = {
        {"empty", QByteArray()},
        {"text", QByteArray("not an archive")},
        {"a property list, not an archive", platform::writePropertyList(QVariantList{QVariantMap{}}, platform::PropertyListFormat::binary)},
        {"root not a list", platform::KeyedArchive::archivedData(QVariantMap{{s("a"), 1}})},
        {"a list with a non-dictionary", platform::KeyedArchive::archivedData(QVariantList{QVariantMap{}, s("x")})},
    };
    for (const auto &testCase : cases)
        EXPECT_FALSE(Cache::snapshots(testCase.data)) << testCase.name;
    const auto empty = Cache::snapshots(platform::KeyedArchive::archivedData(QVariantList{}));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isEmpty());
}
