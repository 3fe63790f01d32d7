/*
 * Checks what the data source answers for the days from a day, before a day or within a range. The
 * fixture holds the fetch queue while a query is made, so an answer's immediate part shows the
 * cache as it stood, and its items what the handler got once any reading was done. Reading goes by
 * whole weeks, Monday to Sunday. Since a query can fill the cache, the order of queries within a
 * test matters, and a test that needs an empty cache again makes a new data source.
 */
#include <gtest/gtest.h>
#include "CalendarDataSourceFixture.h"

using namespace calendardatasourcetests;

namespace {

class CalendarDataSourceQueryTests : public CalendarDataSourceFixture {};

} // namespace

TEST_F(CalendarDataSourceQueryTests, TheFirstQueryAnswersFromTheEmptyCacheThenCompletesWithWhatItRead) {
    addEvent(QStringLiteral("Lunch"), at(0), at(hour));
    addEvent(QStringLiteral("Review"), at(day), at(day + hour));

    const Answer first = answeredFrom(today, 2);
    EXPECT_TRUE(first.immediate.isEmpty());
    EXPECT_TRUE(first.fetched);
    EXPECT_EQ(describe(first.items), QStringList({"2025-01-01: Lunch", "2025-01-02: Review"}));

    // Asked again, the same days come at once, and nothing had to be read.
    const Answer second = answeredFrom(today, 2);
    EXPECT_EQ(describe(second.immediate), describe(first.items));
    EXPECT_FALSE(second.fetched);
    EXPECT_EQ(describe(second.items), describe(first.items));
}

TEST_F(CalendarDataSourceQueryTests, AMinimumBelowOneAnswersNothingAndReadsNothing) {
    addEvent(QStringLiteral("Lunch"), at(0), at(hour));
    for (const qsizetype minimum : {qsizetype(0), qsizetype(-3)}) {
        const Answer answer = answeredFrom(today, minimum);
        EXPECT_TRUE(answer.immediate.isEmpty());
        EXPECT_TRUE(answer.items.isEmpty());
        EXPECT_FALSE(answer.fetched);
    }
    // Comes last because the check itself reads a week not yet read; false shows that neither
    // query above did.
    EXPECT_FALSE(weekIsFetched(today));
}

TEST_F(CalendarDataSourceQueryTests, TheWalkStopsAfterTheWeekThatReachesTheMinimum) {
    addEvent(QStringLiteral("Lunch"), at(0), at(hour));
    addEvent(QStringLiteral("Next week"), at(week), at(week + hour));
    // Before the given day in its own week: not counted, not listed.
    addEvent(QStringLiteral("Monday"), at(-2 * day), at(-2 * day + hour));

    // Lunch alone meets the minimum of 1 in the first week, so the walk need not go on to the week
    // of 2025-01-08.
    const Answer answer = answeredFrom(today, 1);
    EXPECT_TRUE(answer.fetched);
    EXPECT_EQ(describe(answer.items), QStringList({"2025-01-01: Lunch"}));
    EXPECT_FALSE(weekIsFetched(today.addingDays(7)));   // never visited
}

TEST_F(CalendarDataSourceQueryTests, TheWalkReachesTheFiftySecondWeekButNoFurther) {
    // Week 0 is that of today; the walk covers weeks 0 to 51 either way.
    addEvent(QStringLiteral("Week 51"), at(51 * week), at(51 * week + hour));
    addEvent(QStringLiteral("Week 52"), at(52 * week), at(52 * week + hour));
    addEvent(QStringLiteral("Week -51"), at(-51 * week), at(-51 * week + hour));
    addEvent(QStringLiteral("Week -52"), at(-52 * week), at(-52 * week + hour));

    // A minimum of 10 is never reached, which drives the walk to its cap. 51 weeks are 357 days,
    // so Week 51 falls on 2025-12-24, while Week 52 on 2025-12-31 is left out.
    const Answer forward = answeredFrom(today, 10);
    EXPECT_TRUE(forward.fetched);
    EXPECT_EQ(describe(forward.items), QStringList({"2025-12-24: Week 51"}));
    EXPECT_EQ(describe(answeredFrom(today, 10).immediate), describe(forward.items));

    // Going back 357 days gives 2024-01-10; Week -52 on 2024-01-03 lies beyond the cap.
    EXPECT_EQ(describe(answeredBefore(today, 10).items), QStringList({"2024-01-10: Week -51"}));
}

TEST_F(CalendarDataSourceQueryTests, DaysBeforeComeInAscendingOrderAndLeaveTheGivenDayOut) {
    addEvent(QStringLiteral("Three weeks ago"), at(-3 * week), at(-3 * week + hour));
    addEvent(QStringLiteral("Monday"), at(-2 * day), at(-2 * day + hour));
    addEvent(QStringLiteral("Lunch"), at(0), at(hour));
    addEvent(QStringLiteral("Tomorrow"), at(day), at(day + hour));

    // The current week gives only Monday, so the walk passes two empty weeks to reach 2024-12-11.
    // It meets the later day first, yet the answer starts with the earlier one.
    const Answer answer = answeredBefore(today, 2);
    EXPECT_TRUE(answer.fetched);
    EXPECT_EQ(describe(answer.items), QStringList({"2024-12-11: Three weeks ago", "2024-12-30: Monday"}));
    EXPECT_EQ(describe(answeredBefore(today, 2).immediate), describe(answer.items));
}

TEST_F(CalendarDataSourceQueryTests, AnEventAcrossTwoWeeksIsOnEachOfItsDaysWhicheverWeekIsRead) {
    // Sunday 2025-01-05 to Tuesday 2025-01-07: the week turns on Monday.
    addEvent(QStringLiteral("Trip"), at(4 * day), at(6 * day));
    for (const Day &read : {Day(2025, 1, 1), Day(2025, 1, 8)}) {
        SCOPED_TRACE(read.stringValue().toStdString());
        makeDataSource();
        answeredIn(DayRange::withDay(read));
        // Only the immediate answer is checked: it is taken before the other week is read, so one
        // week's read must have filled all three days.
        EXPECT_EQ(describe(answeredIn(DayRange(Day(2025, 1, 5), Day(2025, 1, 7))).immediate),
                  QStringList({"2025-01-05: Trip", "2025-01-06: Trip", "2025-01-07: Trip"}));
    }
}

TEST_F(CalendarDataSourceQueryTests, ADayRangeIsAnsweredWithItsOwnDaysOnly) {
    addEvent(QStringLiteral("Monday"), at(-2 * day), at(-2 * day + hour));
    addEvent(QStringLiteral("Lunch"), at(0), at(hour));
    addEvent(QStringLiteral("Far"), at(20 * week), at(20 * week + hour));
    // Monday's event lies in the week that is read, but one day before the range, so it must be
    // cut from the answer.
    const Answer answer = answeredIn(DayRange(Day(2024, 12, 31), Day(2025, 1, 2)));
    EXPECT_TRUE(answer.fetched);
    EXPECT_EQ(describe(answer.items), QStringList({"2025-01-01: Lunch"}));
    // Every week of a long range is read, without the cap of the walks.
    EXPECT_EQ(describe(answeredIn(DayRange(Day(2024, 12, 30), Day(2025, 12, 31))).items),
              QStringList({"2024-12-30: Monday", "2025-01-01: Lunch", "2025-05-21: Far"}));
}

TEST_F(CalendarDataSourceQueryTests, RemindersStandOnTheirDueDayAndDoneOnesOnNone) {
    addReminder(QStringLiteral("Call"), at(day));          // Thursday
    addReminder(QStringLiteral("Done"), at(-day));
    QList<platform::StoredReminder> stored = store->reminders(platform::ReminderQuery{});
    for (platform::StoredReminder &reminder : stored)
        if (reminder.title == QStringLiteral("Done")) {
            // The reminder was mirrored while still open, so its completion reaches the calendar
            // manager only through the sync below.
            reminder.completionDate = at(-day + hour);
            store->saveReminder(reminder);
        }
    calendars->syncRemindersWithEventStore(at(-week), at(week), false);
    settleCalendarManager();

    // Done was due on 2024-12-31, inside this range, so its due date is not what keeps it out.
    const Answer answer = answeredIn(DayRange(Day(2024, 12, 30), Day(2025, 1, 5)));
    EXPECT_EQ(describe(answer.items), QStringList({"2025-01-02: Call"}));
}

TEST_F(CalendarDataSourceQueryTests, WithoutAccessToEventsTheWeekIsEmptyButCountsAsRead) {
    addEvent(QStringLiteral("Lunch"), at(0), at(hour));
    // Access is withdrawn after Lunch was mirrored, so the empty answer is not due to a missing
    // event.
    access->setStatus(platform::CalendarEntityType::event, platform::CalendarAuthorizationStatus::denied);
    const Answer answer = answeredIn(DayRange::withDay(today));
    EXPECT_TRUE(answer.fetched);
    EXPECT_TRUE(answer.items.isEmpty());
    EXPECT_TRUE(weekIsFetched(today));
}

TEST_F(CalendarDataSourceQueryTests, AnInvalidatedWeekShowsItsOldItemsUntilItIsReadAgain) {
    addEvent(QStringLiteral("Lunch"), at(0), at(hour));
    answeredFrom(today, 1);
    // The store's event gets a new title; the calendar manager's sync signals
    // the change, which invalidates the week.
    QList<platform::StoredEvent> stored = store->events(platform::EventRangeQuery{at(-day), at(day), std::nullopt});
    ASSERT_EQ(stored.size(), 1);
    stored.first().title = QStringLiteral("Team lunch");
    store->saveEvent(stored.first(), platform::CalendarSpan::thisEvent);
    // Looks the event up by its new title, which also confirms that the change reached the mirror.
    mirror(QStringLiteral("Team lunch"), at(0), at(hour));
    settle();
    // The records were cleared when the data source was made, so adding Lunch, reading its week
    // and changing the title signal just once in total.
    EXPECT_EQ(itemsChangeCount(), 1);

    const Answer answer = answeredFrom(today, 1);
    EXPECT_EQ(describe(answer.immediate), QStringList({"2025-01-01: Lunch"}));
    EXPECT_TRUE(answer.fetched);
    EXPECT_EQ(describe(answer.items), QStringList({"2025-01-01: Team lunch"}));
}

TEST_F(CalendarDataSourceQueryTests, AHandedOutDayKeepsItsItemsWhenTheCacheChangesLater) {
    addEvent(QStringLiteral("Trip"), at(4 * day), at(6 * day));   // Sunday to Tuesday
    const Answer sunday = answeredIn(DayRange::withDay(Day(2025, 1, 5)));
    ASSERT_EQ(describe(sunday.items), QStringList({"2025-01-05: Trip"}));
    addEvent(QStringLiteral("Late"), at(4 * day + hour), at(5 * day));   // Sunday into Monday
    answeredIn(DayRange::withDay(Day(2025, 1, 6)));   // the next week places it on Sunday too
    // The cached Sunday has gained Late by now, but the answer taken earlier must not.
    EXPECT_EQ(describe(sunday.items), QStringList({"2025-01-05: Trip"}));
}
