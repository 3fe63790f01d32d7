/*
 * Checks the step computed for a given moment of a widget timeline: which entry is shown, when the
 * next change comes and whether that change asks for a new timeline. The step depends only on the
 * values passed in, so the cases use fixed hours and need no clock. A reload falls at the last
 * entry's date or 300 seconds after the timeline was received, whichever is later.
 */
#include "OndrixWidgetKit/Model/TimelineSchedule.h"
#include "Support/TestSupport.h"
#include <cmath>

using namespace ondrix;
using platform::Date;

namespace {

Date hour(double h) { return Date::withTimeIntervalSinceReferenceDate(h * 3600.0); }

} // namespace

TEST(TimelineScheduleTests, ShowsTheEntryDueNowAndWakesForTheNextOrTheReload) {
    const QList<Date> dates{hour(12), hour(18)};
    const struct {
        const char *name;
        Date now;
        QList<Date> dates;
        TimelineReloadPolicy policy;
        Date receivedAt;
        // An index into the case's dates, not a date. Before the first entry is due, index 0 is
        // shown already, so the next change is the second entry's 18:00 and not 12:00.
        std::optional<qsizetype> shown;
        std::optional<Date> next;
        bool reloads;
    } cases[] = {
        {"between entries", hour(13), dates, TimelineReloadPolicy::atEnd, hour(13), 0, hour(18), false},
        {"exactly at the second", hour(18), dates, TimelineReloadPolicy::atEnd, hour(13), 1, hour(18), true},
        {"past the end, received long ago", hour(20), dates, TimelineReloadPolicy::atEnd, hour(13), 1, hour(18), true},
        {"past the end, just received", hour(20), dates, TimelineReloadPolicy::atEnd, hour(20),
         1, hour(20).addingTimeInterval(300), true},
        {"past the end, never", hour(20), dates, TimelineReloadPolicy::never, hour(13), 1, std::nullopt, false},
        {"before the first", hour(10), dates, TimelineReloadPolicy::atEnd, hour(10), 0, hour(18), false},
        {"empty, never", hour(10), {}, TimelineReloadPolicy::never, hour(10), std::nullopt, std::nullopt, false},
        {"empty, at end", hour(10), {}, TimelineReloadPolicy::atEnd, hour(10), std::nullopt,
         hour(10).addingTimeInterval(300), true},
    };
    for (const auto &c : cases) {
        const TimelineStep step = TimelineStep::at(c.now, c.dates, c.policy, c.receivedAt);
        EXPECT_EQ(step.shownEntry, c.shown) << c.name;
        EXPECT_EQ(step.nextChange, c.next) << c.name;
        EXPECT_EQ(step.reloadsAtNextChange, c.reloads) << c.name;
    }
}

TEST(TimelineScheduleTests, ADateThatIsNotANumberNeverComesDue) {
    // NaN compares false with every date, so only the 12:00 entry counts. Its date has passed,
    // which leaves the reload at 13:00 plus 300 seconds.
    const Date nan = Date::withTimeIntervalSinceReferenceDate(std::nan(""));
    const TimelineStep step = TimelineStep::at(hour(13), {hour(12), nan}, TimelineReloadPolicy::atEnd, hour(13));
    EXPECT_EQ(step.shownEntry, 0);
    ASSERT_TRUE(step.nextChange.has_value());
    EXPECT_EQ(*step.nextChange, hour(13).addingTimeInterval(300));
}
