/*
 * Fires the calendar manager's change signals at a data source that has already read three weeks,
 * then checks which of those weeks are still valid and how often the data source signalled a
 * change. Event and reminder changes invalidate the weeks they fall in, while access and calendar
 * changes drop everything. Each check begins with a change fired on the manager, lets the queued
 * work finish, counts the signals and only then asks about the weeks, because asking reads invalid
 * weeks again.
 */
#include <gtest/gtest.h>
#include "CalendarDataSourceFixture.h"
#include "Core/ContextFlags.h"
#include "Models/CalendarManagerReminder.h"

using namespace calendardatasourcetests;
using ondrix::CalendarManagerReminder;
using EventsChange = CalendarManager::ItemsChange<CalendarManagerEvent>;
using RemindersChange = CalendarManager::ItemsChange<CalendarManagerReminder>;

namespace {

// Builds an event from its start and a length in seconds. A length of two weeks starting today
// reaches into all three weeks the tests read.
CalendarManagerEvent eventAt(Date start, double length = hour) {
    CalendarManagerEvent event;
    event.setStartDate(start);
    event.setEndDate(Date::withTimeInterval(length, start));
    return event;
}

// Start and due date are passed on even when absent, but the completion date is set only if there
// is one.
CalendarManagerReminder reminderWith(std::optional<Date> start, std::optional<Date> due,
                                     std::optional<Date> completion = std::nullopt) {
    CalendarManagerReminder reminder;
    reminder.setStartDate(start);
    reminder.setDueDate(due);
    if (completion)
        reminder.setCompletionDate(completion);
    return reminder;
}

/// Weeks 0 (today's), 1 and 2 read; the change handlers then decide which stay valid.
class CalendarDataSourceChangeTests : public CalendarDataSourceFixture {
protected:
    // Makes a new data source each time, so a case doesn't inherit weeks that an earlier one
    // invalidated.
    void readThreeWeeks() {
        makeDataSource();
        // Fourteen days after today is the same weekday two weeks on, so the range reaches the
        // third week whatever day today is.
        answeredIn(DayRange(today, today.addingDays(14)));
        std::lock_guard lock(m_mutex);
        // Reading may have signalled changes of its own. They are dropped here, under the mutex,
        // so that a test counts from zero.
        itemsChanges.clear();
    }
    /// Which of the three weeks are still read (asking reads the others).
    QList<bool> validWeeks() {
        // Ask once per change and after counting signals: a week found invalid is read again by
        // the question, so a second call would give a different answer.
        QList<bool> result;
        for (int week = 0; week < 3; ++week)
            result.append(weekIsFetched(today.addingDays(7 * week)));
        return result;
    }
    // A context that names the data source as its own source and carries the flag that lets the
    // source ignore the signal. Both parts are needed for the change to be passed over.
    std::shared_ptr<const ondrix::Context> ignorableByDataSource() const {
        return std::make_shared<ondrix::ChangeContext>(std::static_pointer_cast<const void>(dataSource),
                                                       ondrix::ContextFlags::sourceCanIgnoreDataSourceSignals);
    }
};

} // namespace

// The lists in a change hold, in order, added events, pairs of old and new for changed ones, and
// deleted events. Several events, or several weeks touched, still give a single signal per change;
// a change that touches no week already read gives none.
TEST_F(CalendarDataSourceChangeTests, EventChangesInvalidateTheWeeksTheyTouchAndSignalOncePerChange) {
    const struct {
        const char *name;
        std::function<EventsChange()> change;
        int signalCount;
        QList<bool> validWeeks;
    } cases[] = {
        {"two events of today's week", [] { return EventsChange{{eventAt(at(0)), eventAt(at(day))}, {}, {}, nullptr}; },
         1, {false, true, true}},
        {"a deleted event of the third week", [] { return EventsChange{{}, {}, {eventAt(at(2 * week))}, nullptr}; },
         1, {true, true, false}},
        {"an event moved from today's week to the next: both", [] {
             // The first event of the pair is the old state and the second the new. Both weeks
             // must go: the old one still shows the event and the new one doesn't yet.
             return EventsChange{{}, {{eventAt(at(0)), eventAt(at(week))}}, {}, nullptr};
         }, 1, {false, false, true}},
        {"an event over three weeks", [] { return EventsChange{{eventAt(at(0), 2 * week)}, {}, {}, nullptr}; },
         1, {false, false, false}},
        {"only a week never read", [] { return EventsChange{{eventAt(at(10 * week))}, {}, {}, nullptr}; },
         0, {true, true, true}},
        {"nothing changed", [] { return EventsChange{}; }, 0, {true, true, true}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        readThreeWeeks();
        calendars->eventsChange.fire(c.change());
        // Runs what is waiting on the main queue, so that signals delivered through it have
        // arrived before they are counted.
        platform::DispatchQueue::main()->runUntilIdle();
        EXPECT_EQ(itemsChangeCount(), c.signalCount);
        EXPECT_EQ(validWeeks(), c.validWeeks);
    }
}

// The first event already invalidated today's week, so the second, a day later in the same week,
// has nothing left to invalidate.
TEST_F(CalendarDataSourceChangeTests, AChangeInAnAlreadyInvalidatedWeekSignalsNothingMore) {
    readThreeWeeks();
    calendars->eventsChange.fire(EventsChange{{eventAt(at(0))}, {}, {}, nullptr});
    // Nothing asks for the week between the two changes. That would read it again, and the second
    // change would then count.
    calendars->eventsChange.fire(EventsChange{{eventAt(at(day))}, {}, {}, nullptr});
    platform::DispatchQueue::main()->runUntilIdle();
    EXPECT_EQ(itemsChangeCount(), 1);
}

// One date decides the week: the due date if there is one, otherwise the start, otherwise the
// completion. A reminder started today and due next week leaves today's week valid and invalidates
// the next.
TEST_F(CalendarDataSourceChangeTests, AReminderChangeInvalidatesTheWeekOfItsDueDateAlone) {
    const struct {
        const char *name;
        CalendarManagerReminder reminder;
        int signalCount;
        QList<bool> validWeeks;
    } cases[] = {
        {"started today, due next week", reminderWith(at(0), at(week)), 1, {true, false, true}},
        {"started today only", reminderWith(at(0), std::nullopt), 1, {false, true, true}},
        {"done in the third week, no dates", reminderWith(std::nullopt, std::nullopt, at(2 * week)), 1, {true, true, false}},
        {"without any date: skipped", reminderWith(std::nullopt, std::nullopt), 0, {true, true, true}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        readThreeWeeks();
        calendars->remindersChange.fire(RemindersChange{{c.reminder}, {}, {}, nullptr});
        platform::DispatchQueue::main()->runUntilIdle();
        EXPECT_EQ(itemsChangeCount(), c.signalCount);
        EXPECT_EQ(validWeeks(), c.validWeeks);
    }
}

// Covers all four kinds of change, including the access and calendar changes that would otherwise
// drop everything.
TEST_F(CalendarDataSourceChangeTests, ChangesTheDataSourceMayIgnoreChangeNothing) {
    readThreeWeeks();
    calendars->eventsChange.fire(EventsChange{{eventAt(at(0))}, {}, {}, ignorableByDataSource()});
    calendars->remindersChange.fire(RemindersChange{{reminderWith(std::nullopt, at(week))}, {}, {}, ignorableByDataSource()});
    calendars->calendarAccessChange.fire(ignorableByDataSource());
    calendars->calendarsChange.fire(CalendarManager::CalendarsChange{{}, {}, {}, ignorableByDataSource()});
    settle();
    EXPECT_EQ(itemsChangeCount(), 0);
    EXPECT_EQ(validWeeks(), QList<bool>({true, true, true}));

    // The same flags from another source are heard.
    auto otherSource = std::make_shared<int>(0);
    calendars->eventsChange.fire(EventsChange{
        {eventAt(at(0))}, {}, {},
        std::make_shared<ondrix::ChangeContext>(otherSource, ondrix::ContextFlags::sourceCanIgnoreDataSourceSignals)});
    settle();
    // The count was 0 before, so this one signal comes from the change with the other source,
    // although its flags are the same.
    EXPECT_EQ(itemsChangeCount(), 1);
}

// A context given with the change is passed on as the same object. Without one, the data source
// signals with a context that has itself as source and no flags.
TEST_F(CalendarDataSourceChangeTests, AccessAndCalendarChangesResetEverythingWithTheirOwnContextOrOneOfTheDataSource) {
    // Gives today's week something to hold. Without an event, the immediate answer checked at the
    // end would be empty even if the week were still cached.
    addEvent(QStringLiteral("Lunch"), at(0), at(hour));
    const auto given = std::make_shared<ondrix::ChangeContext>();
    const struct {
        const char *name;
        std::function<void(CalendarManager &)> fire;
        bool carriesGivenContext;
    } cases[] = {
        {"access, without context", [](CalendarManager &m) { m.calendarAccessChange.fire(nullptr); }, false},
        {"access, with a context", [given](CalendarManager &m) { m.calendarAccessChange.fire(given); }, true},
        {"calendars, without context",
         [](CalendarManager &m) { m.calendarsChange.fire(CalendarManager::CalendarsChange{}); }, false},
        {"calendars, with a context",
         [given](CalendarManager &m) { m.calendarsChange.fire(CalendarManager::CalendarsChange{{}, {}, {}, given}); }, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        readThreeWeeks();
        c.fire(*calendars);
        settle();
        // Must stop the test when it fails, because the next line takes the first element and the
        // list could be empty.
        ASSERT_EQ(itemsChangeCount(), 1);
        const CalendarDataSource::ContextPointer heard = itemsChanges.first();
        ASSERT_TRUE(heard);
        if (c.carriesGivenContext) {
            EXPECT_EQ(heard, given);
        } else {
            EXPECT_EQ(heard->source().get(), static_cast<const void *>(dataSource.get()));
            EXPECT_TRUE(heard->flags().isEmpty());
        }
        // Nothing is cached any more: the next query starts from nothing.
        EXPECT_TRUE(answeredIn(DayRange::withDay(today)).immediate.isEmpty());
        EXPECT_EQ(validWeeks(), QList<bool>({true, false, false}));   // only today's read again by the query
    }
}

// Unlike an event change, which is silent if no week that was read is affected, a change of access
// is signalled even with nothing cached.
TEST_F(CalendarDataSourceChangeTests, AResetSignalsEvenWhenNothingWasRead) {
    calendars->calendarAccessChange.fire(nullptr);
    settle();
    EXPECT_EQ(itemsChangeCount(), 1);
}
