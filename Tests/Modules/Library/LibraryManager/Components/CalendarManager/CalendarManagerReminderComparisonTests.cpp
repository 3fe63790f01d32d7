/*
 * Checks how reminders in the calendar store are compared with the manager's mirror, how the
 * mirror answers queries, and how a recorded reminder is matched against candidates. A test
 * changes the store, runs a comparison, and reads both the collected change signals and the
 * mirror. Each effective pass adds one entry to changes, and a pass that finds no difference adds
 * none. The matching test runs no comparison and calls the manager directly with prepared values.
 */
#include <gtest/gtest.h>
#include "CalendarReminderFixture.h"
#include "OrvexFoundation/Dates/Day.h"
#include "OrvexFoundation/Dates/DayRange.h"
#include "Platform/CalendarStore/StoredReminder.h"

using namespace calendarmanagertests;
using ondrix::CalendarManagerReminder;
using platform::StoredReminder;

namespace {

using CalendarManagerReminderComparisonTests = CalendarReminderFixture;

TEST_F(CalendarManagerReminderComparisonTests, aFirstPassMirrorsDueAndCompletedRemindersAndAQuietPassDoesNothing) {
    addReminder("Due soon", reminderHour);
    addReminder("No due date", std::nullopt);
    addReminder("Due next year", 365 * reminderDay);
    StoredReminder done;
    done.calendarIdentifier = "TODO";
    done.title = "Done long ago, completed today";
    done.dueDateComponents = utcComponents(around(-300 * reminderDay));
    done.completionDate = around(-reminderHour);
    // The saved item replaces the local one, since its identifier is needed below to ask the
    // mirror for it.
    done = store->saveReminder(done);

    compare();
    ASSERT_EQ(changes.size(), 1);
    // Two reasons let a reminder in: a due date near enough, or a recent completion. The completed
    // one was due 300 days ago and enters through its completion an hour ago; the undated one and
    // the one due in a year stay out.
    EXPECT_EQ(reminderTitles(changes[0].inserted), QStringList({"Done long ago, completed today", "Due soon"}));
    EXPECT_TRUE(changes[0].updated.isEmpty());
    EXPECT_TRUE(changes[0].deleted.isEmpty());
    EXPECT_TRUE(changes[0].context);
    // The mirror files a completed reminder under its due date; a pass that
    // finds it by completion date knows it all the same.
    EXPECT_EQ(reminderTitles(mirroredReminders()), QStringList({"Due soon"}));
    EXPECT_EQ(calendars->remindersWithIdentifiers({done.calendarItemIdentifier}).size(), 1);

    const QList<CalendarManagerReminder> before = mirroredReminders();
    compare();
    // The count is still one, so the second pass signalled nothing, not even an empty change.
    EXPECT_EQ(changes.size(), 1);
    EXPECT_EQ(mirroredReminders(), before);
}

TEST_F(CalendarManagerReminderComparisonTests, aChangedTitleIsAnUpdateAndADueDateMovedAwayIsADeletion) {
    StoredReminder renamed = addReminder("Old title", reminderHour);
    StoredReminder moved = addReminder("Moving away", 2 * reminderHour);
    compare();
    changes.clear();

    renamed.title = "New title";
    store->saveReminder(renamed);
    // Ninety days ahead lies outside the range that is mirrored. The item still exists in the
    // store, but for the mirror it is gone, so it is reported as deleted and not as updated.
    moved.dueDateComponents = utcComponents(around(90 * reminderDay));
    store->saveReminder(moved);
    compare();

    ASSERT_EQ(changes.size(), 1);
    EXPECT_TRUE(changes[0].inserted.isEmpty());
    ASSERT_EQ(changes[0].updated.size(), 1);
    // An update is a pair with the old value first and the new one second, so a listener can still
    // find what it stored under the old value.
    EXPECT_EQ(changes[0].updated[0].first.title(), "Old title");
    EXPECT_EQ(changes[0].updated[0].second.title(), "New title");
    EXPECT_EQ(reminderTitles(changes[0].deleted), QStringList({"Moving away"}));
    EXPECT_EQ(reminderTitles(mirroredReminders()), QStringList({"New title"}));
    EXPECT_EQ(calendars->remindersWithIdentifiers({renamed.calendarItemIdentifier}).value(0).title(), "New title");
}

TEST_F(CalendarManagerReminderComparisonTests, queriesAnswerByDayByLimitAndWithoutAccessOnlyByIdentifier) {
    for (int index = 0; index < 8; ++index)
        addReminder(QStringLiteral("Task %1").arg(index), index * reminderHour);
    addReminder("Tomorrow", reminderDay);
    compare();

    // Eight tasks, from hour 0 to hour 7, and the one for tomorrow make nine. A limit of 0 means
    // no limit, while 5 cuts the result to five.
    EXPECT_EQ(calendars->remindersBetween(around(-reminderDay), around(2 * reminderDay), std::nullopt, std::nullopt, 0).size(), 9);
    EXPECT_EQ(calendars->remindersBetween(around(-reminderDay), around(2 * reminderDay), std::nullopt, std::nullopt, 5).size(), 5);
    // Twelve hours on, the last hourly task has passed, and only the reminder 24 hours ahead is
    // left.
    EXPECT_EQ(calendars->remindersAfter(around(12 * reminderHour)).size(), 1);
    const orvex::Day tomorrow = orvex::Day::forDate(around(reminderDay), platform::TimeZone::current());
    EXPECT_EQ(calendars->remindersOn(tomorrow), calendars->remindersIn(orvex::DayRange::withDay(tomorrow)));
    EXPECT_EQ(reminderTitles(calendars->remindersOn(tomorrow)), QStringList({"Tomorrow"}));

    // The identifier has to be read while access is still granted, because the query by date
    // returns nothing afterwards.
    const QString identifier = mirroredReminders().first().identifier();
    access->setStatus(CalendarEntityType::reminder, CalendarAuthorizationStatus::denied);
    EXPECT_TRUE(mirroredReminders().isEmpty());
    EXPECT_EQ(calendars->remindersWithIdentifiers({identifier}).size(), 1);
    changes.clear();
    // A comparison without access must not take the unreadable store for an empty one: it signals
    // no deletions.
    compare();
    EXPECT_TRUE(changes.isEmpty());
}

TEST_F(CalendarManagerReminderComparisonTests, aRequestWhileSuspendedIsDroppedForGood) {
    calendars->awake();
    calendars->start(false);
    addReminder("Later", reminderHour);
    calendars->suspend();
    compare();
    calendars->unsuspend();
    // Settling after unsuspend() gives a held-back pass the chance to run, so the empty results
    // show that the request was dropped and not merely delayed. The next explicit request picks
    // the reminder up.
    settle();
    EXPECT_TRUE(changes.isEmpty());
    EXPECT_TRUE(mirroredReminders().isEmpty());
    compare();
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(reminderTitles(changes[0].inserted), QStringList({"Later"}));
}

} // namespace

namespace {

using CalendarManagerReminderMatchingTests = CalendarReminderFixture;

// The rows pin down the order of the criteria. In the second and third rows the weaker candidate
// stands first in the list, so a search that simply took the first acceptable one would fail.
TEST_F(CalendarManagerReminderMatchingTests, identifiersFirstThenDatesAndTitleThenTheRecordedList) {
    const auto value = [](const QString &identifier, const QString &title, std::optional<double> due,
                          const std::optional<QString> &external = std::nullopt) {
        CalendarManagerReminder reminder;
        reminder.setIdentifier(identifier);
        reminder.setTitle(title);
        reminder.setExternalIdentifier(external);
        if (due)
            reminder.setDueDate(around(*due));
        return reminder;
    };
    const CalendarManagerReminder recorded = value("R-1", "Call", reminderHour, "UID-1");
    const CalendarManagerReminder sameIdentifier = value("R-1", "Other", 5 * reminderHour);
    const CalendarManagerReminder sameExternal = value("R-2", "Other", 6 * reminderHour, "UID-1");
    const CalendarManagerReminder sameDatesAndTitle = value("R-3", "Call", reminderHour);
    const CalendarManagerReminder sameDatesOtherTitle = value("R-4", "Else", reminderHour);
    CalendarManagerReminder listed = sameDatesOtherTitle;
    listed.setIdentifier("R-5");
    ondrix::setCalendar(listed, calendars->calendar(QStringLiteral("TODO")));
    CalendarManagerReminder recordedInList = value("R-9", "Call", reminderHour);
    recordedInList.setCalendarIdentifier(QStringLiteral("TODO"));
    CalendarManagerReminder recordedNowhere = recordedInList;
    // The list GONE is unknown to the manager, so the same three candidates stay ambiguous and no
    // match is given.
    recordedNowhere.setCalendarIdentifier(QStringLiteral("GONE"));
    // Without a due date the title is not enough: R-8 has the same title and no due date either,
    // and still does not match.
    const CalendarManagerReminder undated = value("R-7", "Call", std::nullopt);

    const struct {
        const char *name;
        CalendarManagerReminder reminder;
        QList<CalendarManagerReminder> candidates;
        std::optional<QString> match;
    } rows[] = {
        {"no candidates", recorded, {}, std::nullopt},
        {"identifier wins over external identifier", recorded, {sameExternal, sameIdentifier}, "R-1"},
        {"external identifier", recorded, {sameDatesAndTitle, sameExternal}, "R-2"},
        {"one with dates and title", recorded, {sameDatesOtherTitle, sameDatesAndTitle}, "R-3"},
        {"dates without the title", recorded, {sameDatesOtherTitle}, std::nullopt},
        {"two alike: the first of the list, whatever its title", recordedInList,
         {sameDatesAndTitle, sameDatesAndTitle, listed}, "R-5"},
        {"two alike, list not cached", recordedNowhere, {sameDatesAndTitle, sameDatesAndTitle, listed}, std::nullopt},
        {"no end date: identifiers only", undated, {value("R-8", "Call", std::nullopt)}, std::nullopt},
    };
    for (const auto &row : rows) {
        const std::optional<CalendarManagerReminder> found = calendars->match(row.reminder, row.candidates);
        // The result is reduced to an optional identifier, so that "no match" can be compared with
        // the row in the same way as a hit.
        EXPECT_EQ(found ? std::optional<QString>(found->identifier()) : std::nullopt, row.match) << row.name;
    }
}

} // namespace
