/*
 * Checks that the clock gives the physical time if that is later than the latest timestamp seen,
 * otherwise one more than the latest, and throws when no larger timestamp fits. The physical time
 * comes from a callable given to the constructor, which lets the tests fix it.
 */
#include "OrvexFoundation/KeyValueStore/ChangeLogStoreError.h"
#include "OrvexFoundation/KeyValueStore/HybridLogicalClock.h"
#include "OrvexFoundation/Time/Timestamp.h"
#include "Support/TestSupport.h"

using orvex::HybridLogicalClock;

TEST(HybridLogicalClockTests, NeverGivesATimestampAtOrBeforeTheLatestSeen) {
    const struct {
        const char *name;
        qint64 physical;
        qint64 latestSeen;
        qint64 expected;
    } cases[] = {
        {"clock ahead of the store", 1000, 500, 1000},
        {"clock equal to the latest", 1000, 1000, 1001},
        {"clock behind: set back, or another device runs fast", 1000, 5000, 5001},
        {"empty store", 1000, std::numeric_limits<qint64>::min(), 1000},
        {"negative clock", -10, -20, -10},
    };
    for (const auto &c : cases) {
        const HybridLogicalClock clock([&] { return c.physical; });
        EXPECT_EQ(clock.timestampAfter(c.latestSeen), c.expected) << c.name;
    }
}

TEST(HybridLogicalClockTests, WithoutPhysicalClockItFollowsTimestampNow) {
    const HybridLogicalClock clock;
    const qint64 before = orvex::Timestamp::now().numberValue();
    const qint64 given = clock.timestampAfter(0);
    // The strict bounds need Timestamp::now() to give a larger value at each reading; two equal
    // ones would fail here.
    EXPECT_GT(given, before);
    EXPECT_LT(given, orvex::Timestamp::now().numberValue());
}

TEST(HybridLogicalClockTests, RefusesToRunPastTheRangeOfTimestamps) {
    const HybridLogicalClock clock([] { return qint64(0); });
    // With the physical clock at 0 the latest timestamp decides. The maximum itself may still be
    // given, as (maximum - 1) + 1; the next step has no room left.
    EXPECT_EQ(clock.timestampAfter(orvex::Timestamp::maximumMagnitude - 1), orvex::Timestamp::maximumMagnitude);
    try {
        (void)clock.timestampAfter(orvex::Timestamp::maximumMagnitude);
        FAIL() << "a timestamp past the range was given";
    } catch (const orvex::ChangeLogStoreError &error) {
        EXPECT_EQ(error.errorCase(), orvex::ChangeLogStoreError::Case::clockExhausted);
    }
}
