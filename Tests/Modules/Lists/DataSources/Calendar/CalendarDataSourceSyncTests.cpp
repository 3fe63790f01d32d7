#include <gtest/gtest.h>
#include "CalendarDataSourceFixture.h"

using namespace calendardatasourcetests;
using EventsChange = CalendarManager::ItemsChange<CalendarManagerEvent>;

namespace {

/// The calendar manager's comparisons replaced by recorders: each sync that
/// reaches it is counted with its window. The manager's own full pass a few
/// seconds after the start (two months) is not the data source's and is left out.
class CalendarDataSourceSyncTests : public CalendarDataSourceFixture {
protected:
    void prepareCalendarManager() override {
        const auto record = [this](QList<std::pair<Date, Date>> &windows) {
            return [this, &windows](CalendarManager &, Date start, Date end, const CalendarManager::ContextPointer &) {
                if (end.timeIntervalSince(start) > 30 * day)
                    return;
                std::lock_guard lock(m_passMutex);
                windows.append({start, end});
            };
        };
        calendars->setEventComparison(record(eventWindows));
        calendars->setReminderComparison(record(reminderWindows));
    }

    /// Reads today's week again: invalidated first when it was read.
    void readTodaysWeek() {
        CalendarManagerEvent lunch;
        lunch.setStartDate(at(0));
        lunch.setEndDate(at(hour));
        calendars->eventsChange.fire(EventsChange{{lunch}, {}, {}, nullptr});
        answeredIn(DayRange::withDay(today));
        settle();
    }
    int eventPasses() {
        std::lock_guard lock(m_passMutex);
        return int(eventWindows.size());
    }
    int reminderPasses() {
        std::lock_guard lock(m_passMutex);
        return int(reminderWindows.size());
    }

    std::mutex m_passMutex;
    QList<std::pair<Date, Date>> eventWindows;
    QList<std::pair<Date, Date>> reminderWindows;
};

} // namespace

TEST_F(CalendarDataSourceSyncTests, AReadWeekSyncsItsEventsThenRemindersOverItsWholeWindow) {
    readTodaysWeek();
    ASSERT_EQ(eventPasses(), 1);
    ASSERT_EQ(reminderPasses(), 1);
    const std::pair<Date, Date> window{Day(2024, 12, 30).start(platform::TimeZone::gmt()),
                                       Day(2025, 1, 6).start(platform::TimeZone::gmt())};
    EXPECT_EQ(eventWindows.first(), window);
    EXPECT_EQ(reminderWindows.first(), window);
}

TEST_F(CalendarDataSourceSyncTests, AWeekSyncsAgainOnlyOnceItsLastSyncIsFiveMinutesOld) {
    const struct {
        const char *name;
        double secondsLater;   // since the previous step
        int passes;            // in all, after the step
    } steps[] = {
        {"the first read", 0, 1},
        {"read again 10 s later", 10, 1},
        {"at 299 s since the first: held", 289, 1},
        {"at 301 s: let go", 2, 2},
        {"at 300 s after the second: let go", 300, 3},
        {"at once again: held", 0, 3},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        advance(step.secondsLater);
        readTodaysWeek();
        EXPECT_EQ(eventPasses(), step.passes);
        EXPECT_EQ(reminderPasses(), step.passes);
    }
}

TEST_F(CalendarDataSourceSyncTests, AResetLetsEveryWeekSyncAgainAtOnce) {
    readTodaysWeek();
    calendars->calendarAccessChange.fire(nullptr);
    settle();
    readTodaysWeek();
    EXPECT_EQ(eventPasses(), 2);
}

TEST_F(CalendarDataSourceSyncTests, ADayRangeSyncsWithoutThrottleAndCanWait) {
    const DayRange days(Day(2025, 1, 1), Day(2025, 1, 3));
    for (int round = 0; round < 2; ++round) {
        // Waiting here is safe: the recorders never need the main queue.
        dataSource->syncWithEventStore(days, true, nullptr);
        EXPECT_EQ(eventPasses(), round + 1);
        EXPECT_EQ(reminderPasses(), round + 1);
    }
    EXPECT_EQ(eventWindows.first(), (std::pair<Date, Date>{Day(2025, 1, 1).start(platform::TimeZone::gmt()),
                                                           Day(2025, 1, 4).start(platform::TimeZone::gmt())}));
}
