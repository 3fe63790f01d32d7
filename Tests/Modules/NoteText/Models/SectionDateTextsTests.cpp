/*
 * Checks the four date texts of a note: relative, compact, absolute and full. The fixture pins
 * time zone, locale and the present, because the results depend on all three; the tests then build
 * timed or all-day notes around that moment. Expected texts mostly come from the same formatters
 * and text table the app uses, and a few literal strings pin the actual wording. The cases lie on
 * both sides of each threshold, so a shifted comparison shows up.
 */
#include "Models/SectionDateTexts.h"

#include <gtest/gtest.h>
#include "Core/FoundationBundle.h"
#include "Models/Section.h"
#include "OrvexFoundation/Dates/DateFunctions.h"
#include "OrvexFoundation/Dates/Day.h"
#include "OrvexFoundation/Dates/DayRange.h"
#include "OrvexFoundation/Dates/Time.h"
#include "OrvexFoundation/Text/Localization.h"
#include "Platform/Dates/DateFormatter.h"
#include "Platform/Core/Locale.h"
#include "Platform/Dates/TimeZone.h"
#include "Support/TestSupport.h"

using namespace ondrix;
using orvex::Day;
using orvex::DayRange;
using orvex::Time;
using platform::Date;
using platform::TimeZone;
using Style = platform::DateFormatter::Style;

namespace {

// Looks up the same text table as the code under test. Texts without placeholders go through the
// overload that takes no arguments.
QString text(const char *key, const QVariantList &arguments = {}) {
    return arguments.isEmpty() ? orvex::localized(QString::fromLatin1(key), foundationBundle())
                               : orvex::localized(QString::fromLatin1(key), arguments, foundationBundle());
}

} // namespace

// The present is Wednesday, 12 March 2025, 10:00 in Zurich, in an American
// English locale; every test pins it and restores the system's afterwards.
class SectionDateTextsTests : public ::testing::Test {
protected:
    void SetUp() override {
        TimeZone::setDefault(zurich);
        platform::Locale::setCurrent(platform::Locale("en_US"));
        // The provider reads the member `now` whenever the time is asked for, so a test can move
        // the clock by assigning to it.
        Date::setNowProvider([this] { return now; });
    }
    // These settings are global to the process. The provider also captures this fixture, which is
    // destroyed after its test, so it must be removed before a later call could reach it.
    void TearDown() override {
        Date::setNowProvider({});
        TimeZone::setDefault(std::nullopt);
        platform::Locale::setCurrent(std::nullopt);
    }

    [[nodiscard]] Date at(const Day &day, int hour, int minute, int second = 0) const {
        return Time(hour, minute, second).date(day, zurich);
    }
    // Either end may be missing, which the tests for notes without a start or without an end rely
    // on.
    [[nodiscard]] Section timed(std::optional<Date> start, std::optional<Date> end) const {
        Section section;
        section.setStartDate(start);
        section.setEndDate(end);
        return section;
    }
    // Whole days, recorded in `zone`.
    [[nodiscard]] Section allDay(const Day &first, const Day &last, const TimeZone &zone) const {
        Section section;
        section.setTimeZoneIdentifier(zone.identifier());
        section.setDayRange(DayRange(first, last));
        return section;
    }
    [[nodiscard]] QString rangeText(const Section &section, bool weekday) const {
        return section.dayRangeInCurrentTimeZone()->rangeString(Style::mediumStyle, zurich, weekday, false);
    }

    // Members are initialized in the order they are declared: the neighbouring days need `today`,
    // and `now` needs both `today` and `zurich` through `at`. Moving one of these above its source
    // would read an unset value.
    const TimeZone zurich = *TimeZone::withIdentifier("Europe/Zurich");
    const Day today = Day(2025, 3, 12);
    const Day yesterday = today.addingDays(-1);
    const Day tomorrow = today.addingDays(1);
    // The only member that is not constant, so that a test can choose another present.
    Date now = at(today, 10, 0);
};

// The note has an end at 12:00, which shows that the start alone decides: without it all four
// texts are empty.
TEST_F(SectionDateTextsTests, NoStartDateGivesEmptyTexts) {
    const Section section = timed(std::nullopt, at(today, 12, 0));
    EXPECT_EQ(relativeDateString(section), "");
    EXPECT_EQ(compactDateString(section), "");
    EXPECT_EQ(absoluteDateString(section), "");
    EXPECT_EQ(fullDateString(section), "");
}

// The chosen text depends on where the present lies relative to the note: after its end, between
// start and end, or before its start. Notes that ended or begin on another day name the weekday
// and start time if they cover one day, and only the range of days if they cover several.
TEST_F(SectionDateTextsTests, RelativeTextsOfTimedNotesAtTheirBoundaries) {
    // The short phrases hold for less than 60 seconds: 59 still counts as just ended, about to end
    // or about to start, and 60 gives the next text. Before the start, the remaining time is shown
    // up to 32399 seconds and the clock time from 32400 on. That is 9 times 3600, so the change
    // comes at nine hours, although the keys speak of eight.
    const struct {
        const char *name;
        Section section;
        QString expected;
    } cases[] = {
        {"ended 30 s ago", timed(at(today, 9, 0), now.addingTimeInterval(-30)), text("models.justEndedRelativeDate")},
        {"ended 59 s ago", timed(at(today, 9, 0), now.addingTimeInterval(-59)), text("models.justEndedRelativeDate")},
        {"ended exactly 60 s ago", timed(at(today, 9, 0), now.addingTimeInterval(-60)),
         text("models.endedEarlierTodayRelativeDate", {orvex::timeIntervalSinceNowString(now.addingTimeInterval(-60))})},
        {"ended yesterday", timed(at(yesterday, 9, 0), at(yesterday, 11, 0)),
         text("models.dayRangeStartTimeRelativeDate",
              {DayRange(yesterday).rangeString(Style::mediumStyle, zurich, true, false),
               orvex::timeString(at(yesterday, 9, 0))})},
        {"ended over several days", timed(at(today.addingDays(-3), 9, 0), at(yesterday, 11, 0)),
         DayRange(today.addingDays(-3), yesterday).rangeString(Style::mediumStyle, zurich, false, false)},
        {"ends in 59 s", timed(at(today, 9, 0), now.addingTimeInterval(59)), text("models.aboutToEndRelativeDate")},
        {"ends in 60 s", timed(at(today, 9, 0), now.addingTimeInterval(60)),
         text("models.onNowEndingSoonRelativeDate", {orvex::timeIntervalSinceNowString(now.addingTimeInterval(60))})},
        {"ends on another day", timed(at(today, 9, 0), at(today.addingDays(2), 12, 0)),
         text("models.onNowEndingAnotherDayRelativeDate",
              {today.addingDays(2).naturalLanguageStringValue(Style::mediumStyle, zurich, false, true),
               orvex::timeString(at(today.addingDays(2), 12, 0))})},
        {"ends tomorrow", timed(at(today, 9, 0), at(tomorrow, 12, 0)),
         text("models.onNowEndingAnotherDayRelativeDate", {"tomorrow", orvex::timeString(at(tomorrow, 12, 0))})},
        {"starts now", timed(now, at(today, 11, 0)), text("models.aboutToStartRelativeDate")},
        {"starts in 59 s", timed(now.addingTimeInterval(59), at(today, 11, 0)), text("models.aboutToStartRelativeDate")},
        {"starts in exactly 60 s", timed(now.addingTimeInterval(60), at(today, 11, 0)),
         text("models.withinEightHoursRelativeDate", {orvex::timeIntervalSinceNowString(now.addingTimeInterval(60))})},
        {"starts in just under 9 h", timed(now.addingTimeInterval(32399), at(today, 20, 0)),
         text("models.withinEightHoursRelativeDate",
              {orvex::timeIntervalSinceNowString(now.addingTimeInterval(32399))})},
        {"starts in exactly 9 h", timed(now.addingTimeInterval(32400), at(today, 20, 0)),
         text("models.longerThanEightHoursRelativeDate", {orvex::timeString(now.addingTimeInterval(32400))})},
        {"starts tomorrow", timed(at(tomorrow, 9, 0), at(tomorrow, 10, 0)),
         text("models.singleDayRelativeDate", {DayRange(tomorrow).rangeString(Style::mediumStyle, zurich, true, false),
                                               orvex::timeString(at(tomorrow, 9, 0))})},
        {"starts tomorrow for several days", timed(at(tomorrow, 9, 0), at(today.addingDays(4), 10, 0)),
         DayRange(tomorrow, today.addingDays(4)).rangeString(Style::mediumStyle, zurich, false, false)},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(relativeDateString(c.section), c.expected) << c.name;
        // Expected and actual text come from the same lookup, so a key missing from the table
        // could make both sides equal. This check catches an expected text that is still the bare
        // key.
        EXPECT_FALSE(c.expected.startsWith("models.")) << c.name << ": the text table lacks the key";
    }
}

TEST_F(SectionDateTextsTests, AboutToEndHoldsAcrossMidnight) {
    // The end falls 59 seconds later, at 00:00:29 on the next day. The rule for the last minute
    // must win over the one for notes that end on another day.
    now = at(today, 23, 59, 30);
    const Section section = timed(at(today, 22, 0), now.addingTimeInterval(59));
    EXPECT_EQ(relativeDateString(section), text("models.aboutToEndRelativeDate"));
}

// Without an end the start time is not shown, only the day. A note for tomorrow that has an end,
// by contrast, shows weekday and time in its relative text.
TEST_F(SectionDateTextsTests, StartWithoutEndIsItsDay) {
    const Section section = timed(at(tomorrow, 9, 0), std::nullopt);
    EXPECT_EQ(relativeDateString(section), DayRange(tomorrow).rangeString(Style::mediumStyle, zurich, false, false));
    EXPECT_EQ(compactDateString(section), DayRange(tomorrow).absoluteRangeString(Style::shortStyle, zurich, false));
    EXPECT_EQ(absoluteDateString(section), DayRange(tomorrow).absoluteRangeString(Style::mediumStyle, zurich, false));
    EXPECT_EQ(fullDateString(section), DayRange(tomorrow).absoluteRangeString(Style::fullStyle, zurich, false));
}

TEST_F(SectionDateTextsTests, RelativeTextsOfAllDayNotes) {
    // The text depends on whether today is the only, a middle, the first or the last day of the
    // range. A range wholly outside today is written as days, here with the weekday flag set,
    // which the timed notes over several days leave off.
    const struct {
        const char *name;
        Section section;
        QString expected;
    } cases[] = {
        {"today alone", allDay(today, today, zurich), text("models.todayRelativeDate")},
        {"yesterday to tomorrow", allDay(yesterday, tomorrow, zurich),
         text("models.ongoingEndsAtTimeRelativeDate", {"tomorrow"})},
        {"today to tomorrow", allDay(today, tomorrow, zurich), text("models.todayEndsAtTimeRelativeDate", {"tomorrow"})},
        {"yesterday to today", allDay(yesterday, today, zurich), text("models.endsTodayRelativeDate")},
        {"next week", allDay(today.addingDays(7), today.addingDays(8), zurich),
         DayRange(today.addingDays(7), today.addingDays(8)).rangeString(Style::mediumStyle, zurich, true, false)},
    };
    for (const auto &c : cases) {
        // Confirms that the note takes the all-day path; as a timed note it would test other rules
        // than the ones named here.
        ASSERT_TRUE(c.section.isAllDay()) << c.name;
        EXPECT_EQ(relativeDateString(c.section), c.expected) << c.name;
    }
}

TEST_F(SectionDateTextsTests, AllDayNotesKeepTheirCalendarDaysInTheirRecordedZone) {
    // 20 March in Los Angeles runs from 08:00 on the 20th to 08:00 on the 21st in Zurich.
    const TimeZone losAngeles = *TimeZone::withIdentifier("America/Los_Angeles");
    const Day twentieth(2025, 3, 20);
    // The zones lie eight hours apart on this date, since Los Angeles is already on summer time
    // and Zurich is not yet.
    const Section section = allDay(twentieth, twentieth, losAngeles);
    ASSERT_TRUE(section.isAllDay());
    // Makes sure the case can tell the two readings apart: converted to Zurich, the note touches
    // both the 20th and the 21st. The texts must still name the 20th alone.
    ASSERT_FALSE(section.dayRangeInCurrentTimeZone()->isSingleDay());
    const QString day = DayRange(twentieth).rangeString(Style::mediumStyle, zurich, true, false);
    EXPECT_EQ(relativeDateString(section), day);
    EXPECT_EQ(fullDateString(section), DayRange(twentieth).rangeString(Style::fullStyle, zurich, false, false));
    EXPECT_EQ(absoluteDateString(section), DayRange(twentieth).absoluteRangeString(Style::mediumStyle, zurich, false));
}

TEST_F(SectionDateTextsTests, FormattedTextsOfSingleDays) {
    const Section meeting = timed(at(today, 14, 0), at(today, 15, 0));
    platform::DateFormatter formatter =
        Day::dateFormatter(std::nullopt, zurich, Day::currentCalendarIdentifier(), platform::Locale::current());
    // Builds the expected range with the date on the start only. The shared formatter is changed
    // on the way: it must still have its date style when the start is formatted and lose it before
    // the end is.
    const auto dateAndTimes = [&](Style style) {
        formatter.setDateStyle(style);
        formatter.setTimeStyle(Style::shortStyle);
        const QString start = formatter.string(at(today, 14, 0));
        formatter.setDateStyle(Style::noStyle);
        return text("models.absoluteDateRange", {start, formatter.string(at(today, 15, 0))});
    };
    EXPECT_EQ(compactDateString(meeting), dateAndTimes(Style::shortStyle));
    // Only the medium text gets the short weekday in front. The full style already contains the
    // weekday, and the compact text does without it.
    EXPECT_EQ(absoluteDateString(meeting), "Wed " + dateAndTimes(Style::mediumStyle));
    EXPECT_EQ(fullDateString(meeting), dateAndTimes(Style::fullStyle));
    EXPECT_TRUE(absoluteDateString(meeting).startsWith("Wed Mar 12, 2025")) << absoluteDateString(meeting).toStdString();

    const Section instant = timed(at(today, 14, 0), at(today, 14, 0));
    // The lambda leaves the formatter with a time style and no date style, so both have to be set
    // again.
    formatter.setTimeStyle(Style::noStyle);
    formatter.setDateStyle(Style::mediumStyle);
    EXPECT_EQ(absoluteDateString(instant), formatter.string(at(today, 14, 0)));
    EXPECT_EQ(absoluteDateString(instant), "Mar 12, 2025") << "the date alone, no time and no weekday";

    // The compact text uses a word for today only; tomorrow is written as a date.
    const Section allDayToday = allDay(today, today, zurich);
    EXPECT_EQ(compactDateString(allDayToday), text("models.todayDate"));
    EXPECT_EQ(absoluteDateString(allDayToday), "Wed Mar 12, 2025");
    EXPECT_EQ(fullDateString(allDayToday), "Wednesday, March 12, 2025");
    const Section allDayTomorrow = allDay(tomorrow, tomorrow, zurich);
    EXPECT_EQ(compactDateString(allDayTomorrow), "3/13/25");
}

// Over several days the clock times of 09:00 and 18:00 disappear from all three texts, leaving the
// days from 13 to 15 March.
TEST_F(SectionDateTextsTests, FormattedTextsOfSeveralDays) {
    const Section trip = timed(at(tomorrow, 9, 0), at(today.addingDays(3), 18, 0));
    const DayRange days(tomorrow, today.addingDays(3));
    EXPECT_EQ(compactDateString(trip), days.rangeString(Style::shortStyle, zurich, false, false));
    EXPECT_EQ(absoluteDateString(trip), days.absoluteRangeString(Style::mediumStyle, zurich, false));
    EXPECT_EQ(absoluteDateString(trip), QString::fromUtf16(u"Mar 13\u2009\u2013\u200915, 2025")) << "ICU's span, thin spaces";
    EXPECT_EQ(fullDateString(trip), days.rangeString(Style::fullStyle, zurich, false, false));
}
