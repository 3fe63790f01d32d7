/*
 * Checks the calendar event value: its dictionary form, copy-on-write sharing, sort order, texts
 * and day ranges. Events come from meeting(), which starts them on Thursday 4 March 2021 at 09:00
 * UTC. Where a result depends on the present moment or the current time zone, a PinnedWorld is
 * created first and kept alive to the end of the test. It fixes the clock to the given date and
 * the zone to Berlin.
 */
#include "Models/CalendarManagerEvent.h"

#include <QSet>
#include <gtest/gtest.h>
#include "Modules/NoteText/Models/ModelTestSupport.h"
#include "OrvexFoundation/Dates/Day.h"
#include "OrvexFoundation/Dates/DayRange.h"
#include "OrvexFoundation/PropertyDictionary/PropertyValue.h"
#include "Platform/Dates/TimeZone.h"
#include "OrvexFoundation/Core/RawRepresentable.h"
#include "Support/TestSupport.h"

using Event = ondrix::CalendarManagerEvent;
using EventProperty = ondrix::CalendarManagerEventProperty;

namespace ondrix {
inline void PrintTo(const CalendarManagerEvent &event, std::ostream *os) { *os << event.description().toStdString(); }
} // namespace ondrix

namespace {

// A new event starts at the present moment, so the start is set explicitly. Otherwise two calls
// could give events that differ and sort by when they were made.
Event meeting(const QString &identifier = "E-1", const QString &title = "Meeting") {
    Event event;
    event.setIdentifier(identifier);
    event.setTitle(title);
    event.setStartDate(modeltests::thursdayMorning());
    return event;
}

} // namespace

TEST(CalendarManagerEventTests, TheStoredDictionaryReadsAndIsWrittenBackUnchanged) {
    modeltests::expectStoredDictionaryReadsAndWritesBackUnchanged<Event>(QStringLiteral("CalendarManagerEvent"));
}

TEST(CalendarManagerEventTests, NewEventsStartNowWithTheDefaultTitle) {
    // This must come before the events are built, since their start date is read from the clock
    // during construction.
    modeltests::PinnedWorld world(modeltests::thursdayMorning());
    const Event a;
    const Event b;
    EXPECT_NE(a.identifier(), b.identifier());
    EXPECT_EQ(a.identifier().size(), 36);
    EXPECT_EQ(a.title(), Event::defaultTitle());
    EXPECT_NE(Event::defaultTitle(), "calendarManager.calendarEventDefaultTitle");
    EXPECT_EQ(a.startDate(), modeltests::thursdayMorning());
    EXPECT_FALSE(a.endDate() || a.timeZoneIdentifier() || a.calendarIdentifier() || a.calendarProperties());
}

TEST(CalendarManagerEventTests, DictionaryRoundTripsToAnEqualEvent) {
    // One event leaves its optional fields absent and the other fills them, so the loop sends both
    // nil and real values through the dictionary.
    Event allDay = meeting();
    allDay.setIsAllDay(true);

    Event full = meeting();
    full.setCalendarIdentifier("CAL");
    full.setExternalIdentifier("EXT");
    full.setDeviceIdentifier("DEV");
    full.setEndDate(modeltests::thursdayMorning().addingTimeInterval(3600));
    full.setTimeZoneIdentifier("Europe/Berlin");
    full.setIsRecurrent(true);
    full.setCalendarProperties(QVariantMap{{"identifier", "CAL"}, {"title", "Work"}});

    for (const Event &event : {allDay, full}) {
        const QVariantMap dictionary = event.propertyDictionary();
        // The size is 11 for both events: absent fields are written as nil entries and not left
        // out.
        EXPECT_EQ(dictionary.size(), 11);
        const Event read = Event::withPropertyDictionary(dictionary);
        // Separate storage makes sure that the equality below compares the fields and is not
        // settled by both sides sharing one block.
        EXPECT_FALSE(read.sharesStorage(event));
        EXPECT_EQ(read, event);
    }
    EXPECT_TRUE(orvex::valueRepresentsNil(allDay.propertyDictionary().value("endDate")));
}

TEST(CalendarManagerEventTests, RecurrenceIdentifierIsTheSeriesBeforeASingleMarker) {
    // The marker "[R]" has to occur exactly once. With none or two there is no series, while a
    // lone "[R]" gives a series that is present but empty.
    const struct {
        const char *identifier;
        std::optional<QString> expected;
    } cases[] = {
        {"SERIES[R]1a2b3c", "SERIES"},
        {"SERIES", std::nullopt},
        {"A[R]B[R]C", std::nullopt},
        {"[R]", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Event::recurrenceIdentifier(QString::fromUtf8(c.identifier)), c.expected) << c.identifier;
    EXPECT_EQ(meeting("S[R]X").recurrenceIdentifier(), "S");
}

TEST(CalendarManagerEventTests, TimeZoneFollowsItsIdentifier) {
    Event event = meeting();
    EXPECT_EQ(event.timeZone(), std::nullopt);
    // An unknown identifier is accepted by the setter; only the lookup in timeZone() comes back
    // empty.
    event.setTimeZoneIdentifier("Nowhere/Atlantis");
    EXPECT_EQ(event.timeZone(), std::nullopt);
    event.setTimeZone(platform::TimeZone::withIdentifier("Asia/Tokyo"));
    EXPECT_EQ(event.timeZoneIdentifier(), "Asia/Tokyo");
    event.setTimeZone(std::nullopt);
    EXPECT_EQ(event.timeZoneIdentifier(), std::nullopt);
}

TEST(CalendarManagerEventTests, EqualityAndHashing) {
    const Event event = meeting();
    Event copy = event;
    EXPECT_TRUE(copy.sharesStorage(event));
    // The first write parts the copy from the shared storage, so the original keeps "Meeting".
    copy.setTitle("Other");
    EXPECT_EQ(event.title(), "Meeting");
    EXPECT_NE(copy, event);
    // The title does not enter the hash. That is allowed, since unequal events may share a hash
    // but equal ones must never differ in it.
    EXPECT_EQ(qHash(copy), qHash(event));
    Event moved = event;
    moved.setStartDate(event.startDate().addingTimeInterval(1));
    EXPECT_NE(moved, event);
}

TEST(CalendarManagerEventTests, OrderIsStartThenTitleThenIdentifier) {
    modeltests::PinnedWorld world(modeltests::thursdayMorning());
    Event early = meeting("Z", "Zebra");
    // One minute earlier is enough to win, although both the title and the identifier would sort
    // this event last.
    early.setStartDate(modeltests::thursdayMorning().addingTimeInterval(-60));
    EXPECT_TRUE(early < meeting("A", "Aardvark"));
    // Numbers inside titles compare by value, so 2 comes before 10; character by character "1"
    // would come before "2". The identifiers point the other way, which shows that the title is
    // compared first.
    EXPECT_TRUE(meeting("Z", "Item 2") < meeting("A", "Item 10"));
    EXPECT_TRUE(meeting("A", "Same") < meeting("B", "Same"));
    // The order must be strict: std::sort requires that no value is less than its equal.
    EXPECT_FALSE(meeting() < meeting());
    // The end date plays no part.
    Event longer = meeting("A", "Same");
    longer.setEndDate(modeltests::thursdayMorning().addingTimeInterval(7200));
    EXPECT_TRUE(longer < meeting("B", "Same"));
}

TEST(CalendarManagerEventTests, DescriptionShowsTheStartInUniversalTime) {
    EXPECT_EQ(meeting().description(), "Event - E-1: 'Meeting' - 2021-03-04 09:00:00 +0000.");
}

namespace {

/// ICU writes a narrow no-break space before "AM"/"PM"; the tests read plain spaces.
QString plain(const std::optional<QString> &text) { return text ? QString(*text).replace(QChar(0x202F), ' ') : "<none>"; }

} // namespace

TEST(CalendarManagerEventTests, DateTextsUseTheCurrentZoneAndTheDayAloneForAllDayEvents) {
    // A week later, so the days are written as dates, not as "Today".
    modeltests::PinnedWorld world(modeltests::thursdayMorning().addingTimeInterval(7 * 86400));
    Event timed = meeting();
    timed.setTimeZoneIdentifier("America/New_York");   // recorded zone: no part in the texts
    // 09:00 UTC is 10:00 in Berlin in winter. The recorded New York zone would have given 4:00 AM.
    EXPECT_EQ(plain(timed.startDateString()), "Mar 4, 2021 at 10:00 AM");
    EXPECT_FALSE(timed.endDateString());
    // 5400 seconds are an hour and a half, so the end is 10:30 UTC or 11:30 in Berlin.
    timed.setEndDate(modeltests::thursdayMorning().addingTimeInterval(5400));
    EXPECT_EQ(plain(timed.endDateString()), "Mar 4, 2021 at 11:30 AM");

    Event allDay = meeting();
    allDay.setIsAllDay(true);
    allDay.setEndDate(modeltests::thursdayMorning().addingTimeInterval(86400));
    EXPECT_EQ(plain(allDay.startDateString()), "Mar 4, 2021");
    EXPECT_EQ(plain(allDay.endDateString()), "Mar 5, 2021");
}

TEST(CalendarManagerEventTests, DayRangeFollowsTheRecordedZoneAndFallsBackToTheCurrentOne) {
    modeltests::PinnedWorld world(modeltests::thursdayMorning());   // Berlin
    Event late = meeting();
    // 23:30 UTC on Thursday: Friday in Berlin, Thursday in New York.
    late.setStartDate(modeltests::thursdayMorning().addingTimeInterval(14.5 * 3600));
    const struct {
        std::optional<QString> zone;
        orvex::Day day;
    } cases[] = {
        {"America/New_York", orvex::Day(2021, 3, 4)},
        {std::nullopt, orvex::Day(2021, 3, 5)},
        {"Nowhere/Atlantis", orvex::Day(2021, 3, 5)},
    };
    for (const auto &c : cases) {
        late.setTimeZoneIdentifier(c.zone);
        const std::optional<orvex::DayRange> range = late.dayRangeInRecordedTimeZone();
        // This stops the test if there is no range, because the next lines dereference it.
        ASSERT_TRUE(range);
        EXPECT_EQ(range->start(), c.day) << c.zone.value_or("none").toStdString();
        EXPECT_TRUE(range->isSingleDay());
        // dayRange() goes by the current zone, so it stays on 5 March whichever zone is recorded.
        EXPECT_EQ(late.dayRange().start(), orvex::Day(2021, 3, 5));
    }
}
