/*
 * Checks CalendarEvent values: their defaults, time zone handling, copying, dictionary round trip,
 * order, day ranges and description. Dates are built from plain second counts through a small
 * helper, so expected moments are exact. Two tests change process-wide state, the clock and the
 * default time zone, and clear it again so that later tests are not affected.
 */
#include "LibraryManager/Models/SystemParts/CalendarEvent.h"

#include <gtest/gtest.h>
#include <QUrl>
#include "Core/FoundationBundle.h"
#include "OrvexFoundation/Dates/DayRange.h"
#include "OrvexFoundation/Text/Localization.h"
#include "Platform/Dates/TimeZone.h"
#include "Support/TestSupport.h"
#include "Modules/Library/LibraryManager/Models/EnglishLocale.h"

using namespace ondrix;

namespace {

// Counts from 2001-01-01 00:00:00 UTC, so date(0) is that moment, as the description test at the
// end shows.
platform::Date date(double seconds) {
    return platform::Date::withTimeIntervalSinceReferenceDate(seconds);
}

// Dereferences the lookup result, so it may be given only identifiers the platform knows.
platform::TimeZone zone(const char *identifier) {
    return *platform::TimeZone::withIdentifier(QString::fromUtf8(identifier));
}

// Sets the default time zone for the lifetime of a scope. The destructor clears the default
// instead of bringing back an earlier one, so two of these should not be nested.
class CurrentZone {
public:
    explicit CurrentZone(const char *identifier) { platform::TimeZone::setDefault(zone(identifier)); }
    ~CurrentZone() { platform::TimeZone::setDefault(std::nullopt); }
};

} // namespace

TEST(CalendarEventTests, NewEventStartsNowWithTheDefaultTitle) {
    // A fixed clock gives both events the same start and lets startDate be compared exactly,
    // fraction included.
    platform::Date::setNowProvider([] { return date(600000000.123456); });
    const CalendarEvent a;
    const CalendarEvent b;
    platform::Date::setNowProvider({});
    EXPECT_EQ(a.storeIdentifier(), QStringLiteral("System"));
    EXPECT_EQ(a.title(), CalendarEvent::defaultTitle());
    EXPECT_EQ(CalendarEvent::defaultTitle(),
              orvex::localized(QStringLiteral("calendarManager.calendarEventDefaultTitle"), foundationBundle()));
    EXPECT_EQ(a.startDate(), date(600000000.123456));
    EXPECT_EQ(a.endDate(), std::nullopt);
    EXPECT_EQ(a.timeZoneIdentifier(), std::nullopt);
    EXPECT_FALSE(a.isAllDay() || a.isRecurrent() || a.markedDeleted() || a.isHidden());
    EXPECT_NE(a.identifier(), b.identifier());
    // Start and title are equal, so the differing identifiers decide, and exactly one of the two
    // comparisons must hold.
    EXPECT_NE(a < b, b < a);
}

TEST(CalendarEventTests, FullInitialiserStoresTheZoneIdentifierWhenGiven) {
    const CalendarEvent zoned(QStringLiteral("E"), QStringLiteral("Talk"), date(100), date(200), zone("Europe/Berlin"));
    EXPECT_EQ(zoned.identifier(), QStringLiteral("E"));
    EXPECT_EQ(zoned.timeZoneIdentifier(), QStringLiteral("Europe/Berlin"));
    EXPECT_EQ(zoned.timeZone(), zone("Europe/Berlin"));
    EXPECT_EQ(zoned.endDate(), date(200));
    const CalendarEvent plain(std::nullopt, QStringLiteral("Talk"), date(100), date(200), std::nullopt);
    EXPECT_EQ(plain.timeZoneIdentifier(), std::nullopt);
    EXPECT_EQ(plain.endDate(), date(200));
}

TEST(CalendarEventTests, TimeZoneOfUnknownIdentifierIsAbsentAndClearingWorks) {
    CalendarEvent event;
    // An unknown name causes no failure when set; it shows as an absent zone on reading.
    event.setTimeZoneIdentifier(QStringLiteral("Mars/Olympus"));
    EXPECT_EQ(event.timeZone(), std::nullopt);
    event.setTimeZone(zone("Asia/Tokyo"));
    EXPECT_EQ(event.timeZoneIdentifier(), QStringLiteral("Asia/Tokyo"));
    // Clearing the zone also clears the identifier, because setTimeZone writes through to it.
    event.setTimeZone(std::nullopt);
    EXPECT_EQ(event.timeZoneIdentifier(), std::nullopt);
}

TEST(CalendarEventTests, WritingACopyLeavesTheOriginal) {
    const CalendarEvent original(QStringLiteral("E"), QStringLiteral("Talk"), date(100), date(200), std::nullopt);
    CalendarEvent copy = original;
    // A copy shares its storage until the first write, when setTitle gives the copy storage of its
    // own and leaves the original alone.
    EXPECT_TRUE(copy.sharesStorage(original));
    copy.setTitle(QStringLiteral("Changed"));
    EXPECT_FALSE(copy.sharesStorage(original));
    EXPECT_EQ(original.title(), QStringLiteral("Talk"));
}

TEST(CalendarEventTests, RoundTripsThroughItsPropertyDictionary) {
    CalendarEvent event(QStringLiteral("E"), QStringLiteral("Talk"), date(100.5), date(200), zone("Europe/Berlin"));
    event.setCalendarIdentifier(QStringLiteral("C"));
    event.setDeviceIdentifier(QStringLiteral("D"));
    event.setLocalIdentifier(QStringLiteral("L"));
    event.setExternalIdentifier(QStringLiteral("X"));
    event.setIsAllDay(true);
    event.setIsRecurrent(true);
    event.setLocation(QStringLiteral("Room 1"));
    event.setUrl(QUrl(QStringLiteral("https://example.org/a b")));
    event.setMarkedDeleted(true);
    event.setIsHidden(true);
    // A new event starts at a moment finer than the dictionary's
    // milliseconds; it must still equal itself read back.
    for (const CalendarEvent &e : {CalendarEvent(), event}) {
        const QVariantMap dictionary = e.propertyDictionary();
        // The count is the same for the default and the filled event, so unset values keep their
        // key in the dictionary.
        EXPECT_EQ(dictionary.size(), 16);
        const CalendarEvent read = CalendarEvent::withPropertyDictionary(dictionary);
        EXPECT_EQ(read, e) << e.debugDescription().toStdString();
    }
    CalendarEvent fresh;
    fresh.setPropertyValues({{QStringLiteral("calendarIdentifier"), QStringLiteral("C")}});
    EXPECT_EQ(fresh.calendarIdentifier(), QStringLiteral("C"));
}

TEST(CalendarEventTests, OrdersByStartThenTitleThenIdentifier) {
    const testsupport::EnglishLocale english;
    // Later keys contradict earlier ones on purpose. In the first row start 1 beats start 5
    // although title and identifier say otherwise, and in the second "Talk 2" precedes "Talk 10"
    // by number. The third is decided by identifier alone, and in the last the events are equal,
    // so neither comes first.
    const struct {
        CalendarEvent a;
        CalendarEvent b;
        bool aFirst;
    } cases[] = {
        {CalendarEvent(QStringLiteral("z"), QStringLiteral("Z"), date(1), date(2), std::nullopt),
         CalendarEvent(QStringLiteral("a"), QStringLiteral("A"), date(5), date(6), std::nullopt), true},
        {CalendarEvent(QStringLiteral("z"), QStringLiteral("Talk 2"), date(1), date(2), std::nullopt),
         CalendarEvent(QStringLiteral("a"), QStringLiteral("Talk 10"), date(1), date(2), std::nullopt), true},
        {CalendarEvent(QStringLiteral("b"), QStringLiteral("Same"), date(1), date(2), std::nullopt),
         CalendarEvent(QStringLiteral("a"), QStringLiteral("Same"), date(1), date(2), std::nullopt), false},
        {CalendarEvent(QStringLiteral("a"), QStringLiteral("Same"), date(1), date(2), std::nullopt),
         CalendarEvent(QStringLiteral("a"), QStringLiteral("Same"), date(1), date(2), std::nullopt), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.a < c.b, c.aFirst) << c.a.description().toStdString() << " vs " << c.b.description().toStdString();
}

TEST(CalendarEventTests, DayRangeIsWrittenInTheEventsZoneAndReadInTheCurrentZone) {
    // The current zone differs from the event's zone, so a mix-up of the two would change the
    // results below.
    const CurrentZone current("America/New_York");
    CalendarEvent event;
    event.setTimeZone(zone("Asia/Tokyo"));
    const orvex::DayRange range(orvex::Day(2024, 3, 10), orvex::Day(2024, 3, 11));
    event.setDayRange(range);
    EXPECT_EQ(event.startDate(), range.startDate(zone("Asia/Tokyo")));
    EXPECT_EQ(event.endDate(), range.endDate(zone("Asia/Tokyo")));
    // Midnight of 10 March in Tokyo is 10:00 on 9 March in New York. The range read back is
    // therefore computed from the stored dates in the current zone and not expected to equal the
    // one written.
    EXPECT_EQ(event.dayRange(), orvex::DayRange::withDates(event.startDate(), event.endDate(), zone("America/New_York")));

    // Without a zone of its own the event is written and read in the current zone, so the range
    // survives. It includes 10 March 2024, a day of 23 hours in New York.
    CalendarEvent local;
    local.setDayRange(range);
    EXPECT_EQ(local.dayRange(), range);
}

TEST(CalendarEventTests, DescriptionWritesTheStartInUtc) {
    const CalendarEvent event(QStringLiteral("E"), QStringLiteral("Talk"), date(0), date(60), std::nullopt);
    EXPECT_EQ(event.description(), QStringLiteral("CalendarEvent - E: 'Talk' - 2001-01-01 00:00:00 +0000."));
}
