/*
 * Checks the reminder record: its defaults, its dictionary form, the state worked out from list,
 * dates and priority, its sharing of storage between copies, and its sort order. Most tests start
 * from the small factory below and set just the fields they are about. The state table, the
 * completion stamp and the sort run under a PinnedWorld, which fixes clock, time zone and locale
 * until the test ends; elsewhere now() is merely a fixed date.
 */
#include "Models/CalendarManagerReminder.h"

#include <QList>
#include <algorithm>
#include <gtest/gtest.h>
#include "Modules/Foundation/Models/ModelTestSupport.h"
#include "OrvexFoundation/PropertyDictionary/PropertyValue.h"
#include "OrvexFoundation/Core/RawRepresentable.h"
#include "Support/TestSupport.h"

using Reminder = ondrix::CalendarManagerReminder;
using ReminderPriority = ondrix::CalendarManagerReminderPriority;
using ReminderProperty = ondrix::CalendarManagerReminderProperty;
using State = Reminder::State;

namespace ondrix {
// GoogleTest finds this by argument-dependent lookup, so it has to stand in the reminder's own
// namespace.
inline void PrintTo(const CalendarManagerReminder &reminder, std::ostream *os) { *os << reminder.description().toStdString(); }
} // namespace ondrix

namespace {

// A constant, not a reading of the clock: it equals the record's present moment only while a
// PinnedWorld built with it is alive.
platform::Date now() { return modeltests::thursdayMorning(); }

// The fixed identifier replaces the generated one, so that tests can compare identifiers, hashes
// and descriptions with known text.
Reminder reminder(const QString &identifier = "R-1", const QString &title = "Call") {
    Reminder value;
    value.setIdentifier(identifier);
    value.setTitle(title);
    return value;
}

} // namespace

TEST(CalendarManagerReminderTests, TheStoredDictionaryReadsAndIsWrittenBackUnchanged) {
    modeltests::expectStoredDictionaryReadsAndWritesBackUnchanged<Reminder>(QStringLiteral("CalendarManagerReminder"));
}

// An unknown number reads as nothing and is not pulled to the nearest priority: 4, one past high,
// gives nullopt.
TEST(CalendarManagerReminderTests, PrioritiesReadOnlyTheirRawValues) {
    EXPECT_EQ(orvex::fromRawValue<ReminderPriority>(-1), ReminderPriority::hidden);
    EXPECT_EQ(orvex::fromRawValue<ReminderPriority>(3), ReminderPriority::high);
    EXPECT_EQ(orvex::fromRawValue<ReminderPriority>(4), std::nullopt);
}

TEST(CalendarManagerReminderTests, AFreshReminderIsUnscheduled) {
    const Reminder fresh;
    // 36 characters are a UUID with its four hyphens and no braces (32 + 4).
    EXPECT_EQ(fresh.identifier().size(), 36);
    EXPECT_EQ(fresh.title(), Reminder::defaultTitle());
    // Getting the key itself back would mean that no text was found for it.
    EXPECT_NE(Reminder::defaultTitle(), "calendarManager.defaultReminderTitle");
    EXPECT_EQ(fresh.priority(), ReminderPriority::none);
    EXPECT_FALSE(fresh.isAllDay() || fresh.isRecurrent() || fresh.isCompleted());
    EXPECT_EQ(fresh.state(), State::unscheduled);

    const QVariantMap dictionary = fresh.propertyDictionary();
    for (const char *key : {"identifier", "title", "isAllDay", "priority", "isRecurrent"})
        EXPECT_FALSE(orvex::valueRepresentsNil(dictionary.value(key))) << key;
    // Optional fields without a value count as nil, and reading such a dictionary gives an equal
    // reminder again, generated identifier included.
    for (const char *key : {"calendarIdentifier", "startDate", "dueDate", "completionDate", "calendarProperties"})
        EXPECT_TRUE(orvex::valueRepresentsNil(dictionary.value(key))) << key;
    EXPECT_EQ(Reminder::withPropertyDictionary(dictionary), fresh);
}

// The order of the rules decides: no list gives unscheduled, then a completion date gives
// completed, then a passed due date gives overdue, then hidden priority gives deleted, and what is
// left is scheduled. A hidden reminder due a second ago is therefore overdue, not deleted.
TEST(CalendarManagerReminderTests, StateByFirstMatchingRule) {
    modeltests::PinnedWorld world(now());
    // Ten hours (36000 s) before now(), which is 10:00 in Berlin; the UTC date at this moment is
    // still the day before, so the all-day rows depend on the pinned time zone.
    const platform::Date startOfToday = platform::Date::withTimeIntervalSince1970(1614812400.0); // 00:00 Berlin
    const struct {
        const char *what;
        std::optional<QString> list;
        std::optional<platform::Date> due;
        // Completion outranks lateness: a due date 864000 s, ten days, in the past still gives
        // completed.
        std::optional<platform::Date> completed;
        // All-day reminders are judged by the day, timed ones by the moment. Due at midnight today
        // is not overdue at 10:00, one second earlier is yesterday and overdue; a timed one due
        // exactly now is still scheduled.
        bool allDay;
        ReminderPriority priority;
        State expected;
    } cases[] = {
        {"no list, even completed", std::nullopt, now().addingTimeInterval(-1), now(), false, ReminderPriority::none,
         State::unscheduled},
        {"completed long after its due date", "L", now().addingTimeInterval(-864000), now(), false,
         ReminderPriority::none, State::completed},
        {"timed, due a second ago", "L", now().addingTimeInterval(-1), std::nullopt, false, ReminderPriority::none,
         State::overdue},
        {"timed, due now", "L", now(), std::nullopt, false, ReminderPriority::none, State::scheduled},
        {"all-day, due today", "L", startOfToday, std::nullopt, true, ReminderPriority::none, State::scheduled},
        {"all-day, due yesterday", "L", startOfToday.addingTimeInterval(-1), std::nullopt, true,
         ReminderPriority::none, State::overdue},
        {"hidden without due date", "L", std::nullopt, std::nullopt, false, ReminderPriority::hidden, State::deleted},
        {"hidden but overdue", "L", now().addingTimeInterval(-1), std::nullopt, false, ReminderPriority::hidden,
         State::overdue},
        {"no due date", "L", std::nullopt, std::nullopt, false, ReminderPriority::high, State::scheduled},
    };
    for (const auto &c : cases) {
        // A new reminder for each row, so that no field carries over from the row before.
        Reminder value = reminder();
        value.setCalendarIdentifier(c.list);
        value.setDueDate(c.due);
        value.setCompletionDate(c.completed);
        value.setIsAllDay(c.allDay);
        value.setPriority(c.priority);
        EXPECT_EQ(value.state(), c.expected) << c.what;
    }
}

TEST(CalendarManagerReminderTests, EndDateIsTheDueDateElseTheCompletionDate) {
    Reminder value = reminder();
    EXPECT_EQ(value.endDate(), std::nullopt);
    value.setCompletionDate(now());
    EXPECT_EQ(value.endDate(), now());
    // The due date wins even though it is a minute earlier than the completion date, so the result
    // is not simply the later of the two.
    value.setDueDate(now().addingTimeInterval(-60));
    EXPECT_EQ(value.endDate(), now().addingTimeInterval(-60));
}

TEST(CalendarManagerReminderTests, CompletingStampsThePresentMoment) {
    // Completing reads the clock; without the pin the stamp could not be compared for equality.
    modeltests::PinnedWorld world(now());
    Reminder value = reminder();
    value.setIsCompleted(true);
    EXPECT_EQ(value.completionDate(), now());
    value.setIsCompleted(false);
    EXPECT_FALSE(value.isCompleted());
}

TEST(CalendarManagerReminderTests, EveryFieldRoundTripsThroughTheDictionary) {
    Reminder value = reminder();
    value.setCalendarIdentifier("L");
    value.setExternalIdentifier("X");
    value.setDeviceIdentifier("D");
    // Start, due and completion lie at -3600, 0 and +60 seconds, so two dates swapped on the way
    // would show.
    value.setStartDate(now().addingTimeInterval(-3600));
    value.setDueDate(now());
    value.setCompletionDate(now().addingTimeInterval(60));
    value.setTimeZoneIdentifier("Europe/Berlin");
    // The flags and the priority differ from a fresh reminder's, so one lost in the dictionary
    // would fall back to its default and break the equality.
    value.setIsAllDay(true);
    value.setPriority(ReminderPriority::hidden);
    value.setIsRecurrent(true);
    value.setCalendarProperties(QVariantMap{{"title", "Errands"}});
    const Reminder read = Reminder::withPropertyDictionary(value.propertyDictionary());
    EXPECT_EQ(read, value);
    EXPECT_EQ(read.priority(), ReminderPriority::hidden);
}

TEST(CalendarManagerReminderTests, CopiesPartOnTheirFirstWrite) {
    const Reminder original = reminder();
    Reminder copy = original;
    EXPECT_TRUE(copy.sharesStorage(original));
    // The first write gives the copy storage of its own; the original must keep its title.
    copy.setTitle(copy.title() + " now");
    EXPECT_EQ(original.title(), "Call");
    EXPECT_NE(copy, original);
    // Unequal reminders may share a hash. These two differ in title alone, so the title must stay
    // out of it.
    EXPECT_EQ(qHash(copy), qHash(original));
}

TEST(CalendarManagerReminderTests, SortingPutsUndatedRemindersFirst) {
    modeltests::PinnedWorld world(now());
    Reminder later = reminder("A", "Later");
    later.setDueDate(now().addingTimeInterval(60));
    Reminder sooner = reminder("B", "Sooner");
    sooner.setDueDate(now());
    // C, D and E have no due date and come first, by title with numbers read as numbers: "Item 2"
    // before "Item 10". B, due now, precedes A, due a minute later. std::sort keeps no order among
    // equal items, so the comparison itself has to part D from E, whose titles are the same.
    QList<Reminder> list = {later, reminder("C", "Item 10"), sooner, reminder("D", "Item 2"), reminder("E", "Item 2")};
    std::sort(list.begin(), list.end());
    QStringList order;
    for (const Reminder &value : list)
        order.append(value.identifier());
    EXPECT_EQ(order, QStringList({"D", "E", "C", "B", "A"}));
    // std::sort needs a strict order, in which nothing is less than itself.
    EXPECT_FALSE(later < later);
}

TEST(CalendarManagerReminderTests, DescriptionShowsOptionalDates) {
    Reminder value = reminder();
    value.setDueDate(now());
    // The date is written in UTC, 09:00 and not Berlin's 10:00, so this test pins no time zone.
    EXPECT_EQ(value.description(), "Reminder - R-1: 'Call' - start: nil - due: Optional(2021-03-04 09:00:00 +0000).");
}
