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
    done = store->saveReminder(done);

    compare();
    ASSERT_EQ(changes.size(), 1);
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
    moved.dueDateComponents = utcComponents(around(90 * reminderDay));
    store->saveReminder(moved);
    compare();

    ASSERT_EQ(changes.size(), 1);
    EXPECT_TRUE(changes[0].inserted.isEmpty());
    ASSERT_EQ(changes[0].updated.size(), 1);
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

    EXPECT_EQ(calendars->remindersBetween(around(-reminderDay), around(2 * reminderDay), std::nullopt, std::nullopt, 0).size(), 9);
    EXPECT_EQ(calendars->remindersBetween(around(-reminderDay), around(2 * reminderDay), std::nullopt, std::nullopt, 5).size(), 5);
    EXPECT_EQ(calendars->remindersAfter(around(12 * reminderHour)).size(), 1);
    const orvex::Day tomorrow = orvex::Day::forDate(around(reminderDay), platform::TimeZone::current());
    EXPECT_EQ(calendars->remindersOn(tomorrow), calendars->remindersIn(orvex::DayRange::withDay(tomorrow)));
    EXPECT_EQ(reminderTitles(calendars->remindersOn(tomorrow)), QStringList({"Tomorrow"}));

    const QString identifier = mirroredReminders().first().identifier();
    access->setStatus(CalendarEntityType::reminder, CalendarAuthorizationStatus::denied);
    EXPECT_TRUE(mirroredReminders().isEmpty());
    EXPECT_EQ(calendars->remindersWithIdentifiers({identifier}).size(), 1);
    changes.clear();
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
    settle();
    EXPECT_TRUE(changes.isEmpty());
    EXPECT_TRUE(mirroredReminders().isEmpty());
    compare();
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(reminderTitles(changes[0].inserted), QStringList({"Later"}));
}

} // namespace
