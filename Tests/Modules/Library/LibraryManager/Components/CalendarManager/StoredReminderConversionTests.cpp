/*
 * Checks the conversion of store reminders into the manager's reminder values, along with the
 * helper rules it rests on: priority numbers, whole-day dates, time zones, tag links, sort order
 * and the embedded list. Most tests run a table of inputs or build a reminder field by field, then
 * compare the result with exact values. Dates and calendars come from the shared fixture. Where
 * one rule takes precedence over another, the inputs are set against each other so that only the
 * right precedence passes.
 */
#include <gtest/gtest.h>
#include <QRegularExpression>
#include "CalendarReminderFixture.h"
#include "LibraryManager/Components/CalendarManager/StoredReminderConversion.h"
#include "Platform/CalendarStore/StoredCalendar.h"

using namespace calendarmanagertests;
using ondrix::CalendarManagerReminder;
using Priority = ondrix::CalendarManagerReminderPriority;
using platform::DateComponents;
using platform::StoredReminder;

namespace {

// Reading folds ranges together: 1 to 4 is high, 5 medium, 6 to 9 low, and 0 or a number outside
// the scale is none. Writing picks one number for each level, so a stored 4 reads as high and
// would be written back as 1.
TEST(StoredReminderConversionTests, priorityFollowsTheICalendarScaleBothWays) {
    const struct {
        int stored;
        Priority read;
    } reads[] = {{0, Priority::none},  {1, Priority::high},  {2, Priority::high},  {4, Priority::high},
                 {5, Priority::medium}, {6, Priority::low},  {9, Priority::low},   {10, Priority::none},
                 {-1, Priority::none},  {255, Priority::none}};
    for (const auto &row : reads)
        EXPECT_EQ(ondrix::reminderPriority(row.stored), row.read) << row.stored;

    const struct {
        Priority priority;
        // No value means that the priority has no number in the store, which is different from the
        // 0 written for none.
        std::optional<int> written;
    } writes[] = {{Priority::none, 0}, {Priority::low, 9}, {Priority::medium, 5}, {Priority::high, 1},
                  {Priority::hidden, std::nullopt}};
    for (const auto &row : writes) {
        EXPECT_EQ(ondrix::storedPriority(row.priority), row.written) << int(row.priority);
        // Hidden has nothing to read back. For the other levels the written number must lead to
        // the same level again, such as low to 9 to low.
        if (row.written) {
            EXPECT_EQ(ondrix::reminderPriority(*row.written), row.priority);
        }
    }
}

TEST(StoredReminderConversionTests, wholeDayFieldsAndTheirZone) {
    DateComponents day;
    day.year = 2025;
    day.month = 3;
    day.day = 4;
    DateComponents timed = day;
    // A minute without an hour is already enough to make the date a timed one.
    timed.minute = 30;
    DateComponents zoned = day;
    zoned.hour = 9;
    zoned.timeZone = platform::TimeZone::withIdentifier("Europe/Berlin");

    // The due date decides when there is one, and the start is looked at only without it. With
    // neither date the reminder is not a whole-day one.
    const struct {
        const char *name;
        std::optional<DateComponents> due;
        std::optional<DateComponents> start;
        bool allDay;
    } rows[] = {
        {"due day", day, std::nullopt, true},
        {"due with a minute", timed, std::nullopt, false},
        {"start day only", std::nullopt, day, true},
        {"timed due wins over a whole-day start", zoned, day, false},
        {"no dates", std::nullopt, std::nullopt, false},
    };
    for (const auto &row : rows) {
        StoredReminder reminder;
        reminder.dueDateComponents = row.due;
        reminder.startDateComponents = row.start;
        EXPECT_EQ(ondrix::isAllDay(reminder), row.allDay) << row.name;
    }

    StoredReminder berlin;
    // Only the due date names a zone here, so the recorded zone has to come from it. Berlin is one
    // hour ahead of UTC on 4 March, which turns 09:00 there into 08:00 UTC.
    berlin.dueDateComponents = zoned;
    berlin.startDateComponents = day;
    EXPECT_EQ(ondrix::recordedTimeZone(berlin).identifier(), "Europe/Berlin");
    EXPECT_EQ(ondrix::dateOfComponents(zoned), platform::Date::withTimeIntervalSince1970(1741075200));   // 08:00 UTC
    // With no date fields to take a zone from, the reminder's own zone is used.
    StoredReminder ownZone;
    ownZone.timeZone = "Asia/Tokyo";
    EXPECT_EQ(ondrix::recordedTimeZone(ownZone).identifier(), "Asia/Tokyo");
}

// The conversion copies the store's fields and works out the rest through the helpers tested
// above: the 5 becomes medium, and the due time makes the reminder a timed one. The device
// identifier and the list's properties appear only when they are passed in.
TEST(StoredReminderConversionTests, aStoreReminderBecomesAValueWithItsIdentifiersAndEmbeddedListOnlyWhenAsked) {
    StoredReminder item;
    item.calendarItemIdentifier = "TODO:uid-1";
    item.calendarItemExternalIdentifier = "uid-1";
    item.calendarIdentifier = "TODO";
    item.title = "Call the bank";
    item.priority = 5;
    item.dueDateComponents = utcComponents(reminderNoon);
    item.hasRecurrenceRules = true;

    const CalendarManagerReminder plain = ondrix::reminderWithStoredReminder(item);
    EXPECT_EQ(plain.identifier(), "TODO:uid-1");
    EXPECT_EQ(plain.externalIdentifier(), "uid-1");
    EXPECT_EQ(plain.calendarIdentifier(), "TODO");
    EXPECT_EQ(plain.priority(), Priority::medium);
    EXPECT_EQ(plain.dueDate(), reminderNoon);
    EXPECT_FALSE(plain.isAllDay());
    EXPECT_TRUE(plain.isRecurrent());
    EXPECT_EQ(plain.timeZoneIdentifier(), platform::TimeZone::gmt().identifier());
    EXPECT_FALSE(plain.deviceIdentifier());
    EXPECT_FALSE(plain.calendarProperties());

    const platform::StoredCalendar list = storedCalendar("TODO", "Errands", platform::CalendarEntityMask::reminder);
    const CalendarManagerReminder stamped = ondrix::reminderWithStoredReminder(item, QStringLiteral("DEVICE"), &list);
    EXPECT_EQ(stamped.deviceIdentifier(), "DEVICE");
    ASSERT_TRUE(stamped.calendarProperties());
    EXPECT_EQ(stamped.calendarProperties()->value("title"), "Errands");

    // Only the two identifiers are set. The title falls back to the default, whereas the missing
    // external identifier and due date stay without a value instead of getting a substitute.
    StoredReminder untitled;
    untitled.calendarItemIdentifier = "TODO:uid-2";
    untitled.calendarIdentifier = "TODO";
    const CalendarManagerReminder fallback = ondrix::reminderWithStoredReminder(untitled);
    EXPECT_EQ(fallback.title(), CalendarManagerReminder::defaultTitle());
    EXPECT_FALSE(fallback.externalIdentifier());
    EXPECT_FALSE(fallback.dueDate());
}

TEST(StoredReminderConversionTests, linksAreFoundInTheFirst250UnitsOfNotesThenTheURL) {
    const QString padding(240, QLatin1Char('x'));
    // An identifier runs from the end of the link's prefix to the end of the line, spaces
    // included. In the row with 225 units of padding, the line break and the 18-unit prefix bring
    // the count to 244, which leaves six units of the identifier: "ABCDEF". Repeats within the
    // notes are kept, but the URL adds its identifier only if the notes did not already give it.
    const struct {
        const char *name;
        std::optional<QString> notes;
        std::optional<QString> url;
        QStringList identifiers;
    } rows[] = {
        {"link ending its line", "ondrix://reminder/TAG-1\nBuy milk", std::nullopt, {"TAG-1"}},
        {"greedy: later words on the line", "ondrix://reminder/TAG-1 and more", std::nullopt, {"TAG-1 and more"}},
        {"two links in the notes kept twice", "ondrix://reminder/A\nondrix://reminder/A", std::nullopt, {"A", "A"}},
        {"notes and URL give it once", "ondrix://reminder/A", "ondrix://reminder/A", {"A"}},
        {"the URL adds a new one", "ondrix://reminder/A", "ondrix://reminder/B", {"A", "B"}},
        {"link beyond the window", padding + "\nondrix://reminder/LATE", std::nullopt, {}},
        {"identifier cut at the window", QString(225, QLatin1Char('x')) + "\nondrix://reminder/ABCDEFGHIJKLMNOP", std::nullopt,
         {"ABCDEF"}},
        {"any line terminator ends the line", QStringLiteral("ondrix://reminder/A\u2028B\r\nondrix://reminder/C\rD"),
         std::nullopt, {"A", "C"}},
        {"other scheme", "https://reminder/A", std::nullopt, {}},
        {"nothing", std::nullopt, std::nullopt, {}},
    };
    for (const auto &row : rows)
        EXPECT_EQ(ondrix::linkedTagIdentifiers(row.notes, row.url), row.identifiers) << row.name;
    // The link that is written has the same form as the one the search above recognises.
    EXPECT_EQ(ondrix::reminderLink("T"), "ondrix://reminder/T");
}

// Each pair differs in the key under test while the later keys point the other way, so a
// comparison that used the keys in the wrong order would fail.
TEST(StoredReminderConversionTests, storeOrderIsStartThenTitleThenIdentifier) {
    StoredReminder early;
    early.calendarItemIdentifier = "z";
    early.title = "B";
    early.startDateComponents = utcComponents(around(-reminderHour));
    StoredReminder late = early;
    late.calendarItemIdentifier = "a";
    late.title = "A";
    late.startDateComponents = utcComponents(around(reminderHour));
    EXPECT_TRUE(ondrix::storedReminderPrecedes(early, late));
    EXPECT_FALSE(ondrix::storedReminderPrecedes(late, early));

    // Without start dates the title decides. Numbers in it compare by value, so 2 comes before 10,
    // although plain text order and the identifiers would both put "Item 10" first.
    StoredReminder item2;
    item2.calendarItemIdentifier = "z";
    item2.title = "Item 2";
    StoredReminder item10 = item2;
    item10.calendarItemIdentifier = "a";
    item10.title = "Item 10";
    EXPECT_TRUE(ondrix::storedReminderPrecedes(item2, item10));
    StoredReminder same = item2;
    same.calendarItemIdentifier = "a";
    EXPECT_TRUE(ondrix::storedReminderPrecedes(same, item2));
    // A reminder does not precede itself. Sorting with this comparison relies on that, since
    // std::sort needs a strict ordering.
    EXPECT_FALSE(ondrix::storedReminderPrecedes(item2, item2));
}

} // namespace

namespace {

// Setting a list does two things: it embeds the list's properties and records its identifier.
// Removing the list undoes only the first.
TEST(StoredReminderConversionTests, anEmbeddedListNamesTheListAndRemovingItKeepsTheName) {
    CalendarManagerReminder reminder;
    EXPECT_FALSE(ondrix::calendar(reminder));
    ondrix::setCalendar(reminder, ondrix::CalendarManagerCalendar(
                                      storedCalendar("TODO", "Errands", platform::CalendarEntityMask::reminder)));
    EXPECT_EQ(reminder.calendarIdentifier(), "TODO");
    ASSERT_TRUE(ondrix::calendar(reminder));
    EXPECT_EQ(ondrix::calendar(reminder)->title(), "Errands");
    ondrix::setCalendar(reminder, std::nullopt);
    EXPECT_FALSE(ondrix::calendar(reminder));
    EXPECT_EQ(reminder.calendarIdentifier(), "TODO");
    // Losing the embedded list must not turn the reminder into an unscheduled one, as it still
    // names the list it belongs to.
    EXPECT_NE(reminder.state(), CalendarManagerReminder::State::unscheduled);
}

} // namespace
