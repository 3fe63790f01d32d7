/*
 * Checks the reminder value: how its state follows from list, dates and priority, how reminders
 * sort, and how they are stored, described and placed on days. reminder() supplies one with a
 * fixed identifier and title but no dates, and each test adds just the fields it is about. The
 * function now() is a fixed date, not the clock. It becomes the present for the tested code only
 * while a PinnedWorld built from it is alive, so state and completion tests create one first.
 */
#include "Models/CalendarManagerReminder.h"

#include <QList>
#include <algorithm>
#include <gtest/gtest.h>
#include "Modules/NoteText/Models/ModelTestSupport.h"
#include "OrvexFoundation/Dates/Day.h"
#include "OrvexFoundation/Dates/DayRange.h"
#include "OrvexFoundation/PropertyDictionary/PropertyValue.h"
#include "OrvexFoundation/Core/RawRepresentable.h"
#include "Support/TestSupport.h"

using Reminder = ondrix::CalendarManagerReminder;
using ReminderPriority = ondrix::CalendarManagerReminderPriority;
using ReminderProperty = ondrix::CalendarManagerReminderProperty;
using State = Reminder::State;

namespace ondrix {
inline void PrintTo(const CalendarManagerReminder &reminder, std::ostream *os) { *os << reminder.description().toStdString(); }
} // namespace ondrix

namespace {

// A constant moment, 2021-03-04 09:00 UTC. Calling it twice gives the same date, so due dates can
// be written as offsets from it.
platform::Date now() { return modeltests::thursdayMorning(); }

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

TEST(CalendarManagerReminderTests, PrioritiesReadOnlyTheirRawValues) {
    // -1 is a real priority and not a sign for "unknown"; a value outside the set, such as 4,
    // gives nothing.
    EXPECT_EQ(orvex::fromRawValue<ReminderPriority>(-1), ReminderPriority::hidden);
    EXPECT_EQ(orvex::fromRawValue<ReminderPriority>(3), ReminderPriority::high);
    EXPECT_EQ(orvex::fromRawValue<ReminderPriority>(4), std::nullopt);
}

TEST(CalendarManagerReminderTests, AFreshReminderIsUnscheduled) {
    const Reminder fresh;
    EXPECT_EQ(fresh.identifier().size(), 36);
    EXPECT_EQ(fresh.title(), Reminder::defaultTitle());
    EXPECT_NE(Reminder::defaultTitle(), "calendarManager.defaultReminderTitle");
    EXPECT_EQ(fresh.priority(), ReminderPriority::none);
    EXPECT_FALSE(fresh.isAllDay() || fresh.isRecurrent() || fresh.isCompleted());
    EXPECT_EQ(fresh.state(), State::unscheduled);

    const QVariantMap dictionary = fresh.propertyDictionary();
    // These fields have a value from the start, whereas the ones in the next loop are nil until
    // they are set.
    for (const char *key : {"identifier", "title", "isAllDay", "priority", "isRecurrent"})
        EXPECT_FALSE(orvex::valueRepresentsNil(dictionary.value(key))) << key;
    for (const char *key : {"calendarIdentifier", "startDate", "dueDate", "completionDate", "calendarProperties"})
        EXPECT_TRUE(orvex::valueRepresentsNil(dictionary.value(key))) << key;
    // Nil entries must be read back as absent fields, or the fresh reminder would not equal itself
    // after the round trip.
    EXPECT_EQ(Reminder::withPropertyDictionary(dictionary), fresh);
}

TEST(CalendarManagerReminderTests, StateByFirstMatchingRule) {
    modeltests::PinnedWorld world(now());
    // The number is 23:00 UTC on 3 March, which is midnight at the start of 4 March in Berlin.
    const platform::Date startOfToday = platform::Date::withTimeIntervalSince1970(1614812400.0); // 00:00 Berlin
    // The rules are tried in a fixed order: no list gives unscheduled, then completed, then
    // overdue, then hidden gives deleted, and the rest is scheduled. So a hidden reminder that is
    // a second late is overdue, not deleted. Timed reminders compare moments, and one due exactly
    // now is not late. All-day ones compare days: due at 00:00 today is still scheduled at 10:00,
    // but a second earlier falls on yesterday and is overdue.
    const struct {
        const char *what;
        std::optional<QString> list;
        std::optional<platform::Date> due;
        std::optional<platform::Date> completed;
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
        // Each row starts from a new reminder, so no field carries over from the row before.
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
    // The due date is a minute before the completion date and still wins, so the choice goes by
    // kind of date and not by which is later.
    value.setDueDate(now().addingTimeInterval(-60));
    EXPECT_EQ(value.endDate(), now().addingTimeInterval(-60));
}

TEST(CalendarManagerReminderTests, CompletingStampsThePresentMoment) {
    modeltests::PinnedWorld world(now());
    Reminder value = reminder();
    // With the clock pinned, the stamped date can be compared exactly.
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
    // The three dates all differ, so two keys exchanged between writing and reading would show.
    value.setStartDate(now().addingTimeInterval(-3600));
    value.setDueDate(now());
    value.setCompletionDate(now().addingTimeInterval(60));
    value.setTimeZoneIdentifier("Europe/Berlin");
    value.setIsAllDay(true);
    // Hidden has the raw value -1, so this also checks that a negative number survives the
    // dictionary.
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
    // The title is read from the shared storage before the write parts the two, so the copy gets
    // "Call now" and the original keeps "Call".
    copy.setTitle(copy.title() + " now");
    EXPECT_EQ(original.title(), "Call");
    EXPECT_NE(copy, original);
    EXPECT_EQ(qHash(copy), qHash(original));
}

TEST(CalendarManagerReminderTests, SortingPutsUndatedRemindersFirst) {
    modeltests::PinnedWorld world(now());
    Reminder later = reminder("A", "Later");
    later.setDueDate(now().addingTimeInterval(60));
    Reminder sooner = reminder("B", "Sooner");
    sooner.setDueDate(now());
    // The list is out of order on purpose. The undated ones come first by title, with "Item 2"
    // before "Item 10", and the two equal titles are settled by identifier, D before E. Then the
    // dated ones follow by due date, B before A.
    QList<Reminder> list = {later, reminder("C", "Item 10"), sooner, reminder("D", "Item 2"), reminder("E", "Item 2")};
    std::sort(list.begin(), list.end());
    QStringList order;
    for (const Reminder &value : list)
        order.append(value.identifier());
    EXPECT_EQ(order, QStringList({"D", "E", "C", "B", "A"}));
    // A reminder must not be less than itself, or std::sort would have undefined behaviour.
    EXPECT_FALSE(later < later);
}

TEST(CalendarManagerReminderTests, DescriptionShowsOptionalDates) {
    Reminder value = reminder();
    value.setDueDate(now());
    // The exact text matters: an absent date reads "nil", a present one is wrapped in
    // "Optional(...)", and the time is in UTC, so no zone has to be pinned.
    EXPECT_EQ(value.description(), "Reminder - R-1: 'Call' - start: nil - due: Optional(2021-03-04 09:00:00 +0000).");
}

namespace {

/// ICU writes a narrow no-break space before "AM"/"PM"; the tests read plain spaces.
QString plainText(const std::optional<QString> &text) {
    return text ? QString(*text).replace(QChar(0x202F), ' ') : "<none>";
}

} // namespace

TEST(CalendarManagerReminderTests, DateTextsShowTheDueDateAndTheCompletionDateEachForItself) {
    // A week later, so the days are written as dates, not as "Today".
    modeltests::PinnedWorld world(now().addingTimeInterval(7 * 86400));   // Berlin
    Reminder timed = reminder();
    EXPECT_FALSE(timed.dueDateString());
    EXPECT_FALSE(timed.completionDateString());
    timed.setDueDate(now());
    timed.setTimeZoneIdentifier("America/New_York");   // recorded zone: no part in the texts
    EXPECT_EQ(plainText(timed.dueDateString()), "Mar 4, 2021 at 10:00 AM");
    // One day and 1800 seconds after 09:00 UTC is 09:30 on 5 March, shown as 10:30 in Berlin.
    timed.setCompletionDate(now().addingTimeInterval(86400 + 1800));
    EXPECT_EQ(plainText(timed.completionDateString()), "Mar 5, 2021 at 10:30 AM");

    Reminder allDay = reminder();
    allDay.setIsAllDay(true);
    allDay.setDueDate(now());
    // For an all-day reminder the time is dropped and only the day remains.
    EXPECT_EQ(plainText(allDay.dueDateString()), "Mar 4, 2021");
}

TEST(CalendarManagerReminderTests, DayRangesStartOnTheFirstOfDueCompletionAndStartDate) {
    modeltests::PinnedWorld world(now());   // Berlin
    // 23:30 UTC: the next day in Berlin, the same day in New York.
    const platform::Date late = now().addingTimeInterval(14.5 * 3600);
    // 09:00 UTC on 2 March falls on the same day in Berlin and New York, so rows that end up on
    // this date expect the same day twice.
    const platform::Date earlier = now().addingTimeInterval(-2 * 86400);
    // The day comes from the due date, else the completion date, else the start date. In two rows
    // the start is 2 March and the chosen date is late on 4 March UTC, so picking the earliest
    // date would fail. An unknown recorded zone falls back to the current one: "Nowhere/Atlantis"
    // gives 5 March, as Berlin does.
    const struct {
        const char *name;
        std::optional<platform::Date> start, due, completion;
        std::optional<QString> zone;
        std::optional<orvex::Day> current, recorded;
    } cases[] = {
        {"no dates", std::nullopt, std::nullopt, std::nullopt, "America/New_York", std::nullopt, std::nullopt},
        {"start only", late, std::nullopt, std::nullopt, "America/New_York", orvex::Day(2021, 3, 5), orvex::Day(2021, 3, 4)},
        {"due before start", earlier, late, std::nullopt, std::nullopt, orvex::Day(2021, 3, 5), orvex::Day(2021, 3, 5)},
        {"completion before start", earlier, std::nullopt, late, "Nowhere/Atlantis", orvex::Day(2021, 3, 5),
         orvex::Day(2021, 3, 5)},
        {"due before completion", std::nullopt, earlier, late, "America/New_York", orvex::Day(2021, 3, 2),
         orvex::Day(2021, 3, 2)},
    };
    for (const auto &c : cases) {
        Reminder value = reminder();
        value.setStartDate(c.start);
        value.setDueDate(c.due);
        value.setCompletionDate(c.completion);
        value.setTimeZoneIdentifier(c.zone);
        const std::optional<orvex::DayRange> current = value.dayRange();
        const std::optional<orvex::DayRange> recorded = value.dayRangeInRecordedTimeZone();
        // Presence is compared before any range is opened, and a mismatch ends the test here.
        ASSERT_EQ(current.has_value(), c.current.has_value()) << c.name;
        ASSERT_EQ(recorded.has_value(), c.recorded.has_value()) << c.name;
        // The row without dates has no range on either side, and dereferencing an empty optional
        // would be undefined.
        if (!current)
            continue;
        EXPECT_EQ(current->start(), *c.current) << c.name;
        // The range covers one day even when a start date is set days before: in "due before
        // start" they are 2 and 5 March in Berlin.
        EXPECT_TRUE(current->isSingleDay()) << c.name;
        EXPECT_EQ(recorded->start(), *c.recorded) << c.name;
    }
}
