/*
 * Checks the calendar day type: building it from numbers, ISO texts, moments and natural language,
 * and turning it back into moments and display texts. A day is a plain date without a zone; a zone
 * matters only when it meets a moment or the question of what today is. Most text tests run inside
 * a PinnedWorld, since words, weekday names and formats depend on now and the locale. Several
 * tests write a value and read it back, so a change to the writing side usually needs a matching
 * change to the reading side.
 */
#include "OrvexFoundation/Dates/Day.h"

#include "DatesTestSupport.h"
#include "Support/TestSupport.h"

using datestest::PinnedWorld;
using datestest::icuText;
using datestest::utc;
using datestest::zone;
using orvex::Day;
using platform::Date;
using Style = orvex::Day::Style;

namespace {

// Sunday, 13 December 2026, 10:30 UTC: already Monday in Kiritimati (+14).
const Date dayPinnedNow = utc(2026, 12, 13, 10, 30);

} // namespace

TEST(DayTests, ComponentsOutOfRangeRollOverLikeACalendar) {
    // The month is carried into the year, and the day counts on from there. Month 0 is the
    // December before, so month -11 of 2026 is January 2025; day 0 is the last day of the previous
    // month, so 3/-1 is 27 February. February 30 of 2026 runs two days past the 28th, to 2 March.
    // 1900 is no leap year but 2000 is.
    const struct {
        int year, month, day;
        const char *expected;
    } cases[] = {
        {2026, 12, 13, "2026-12-13"}, {2026, 2, 30, "2026-03-02"}, {2028, 2, 29, "2028-02-29"},
        {2026, 13, 1, "2027-01-01"},  {2026, 0, 1, "2025-12-01"},  {2026, 1, 0, "2025-12-31"},
        {2026, -11, 1, "2025-01-01"}, {2026, 3, -1, "2026-02-27"}, {2000, 2, 29, "2000-02-29"},
        {1900, 2, 29, "1900-03-01"},  {1, 1, 1, "0001-01-01"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Day(c.year, c.month, c.day).stringValue(), QString::fromLatin1(c.expected)) << c.expected;
    // A default day is the date of the reference moment, not an invalid or empty value, so it
    // can't be used to tell that a day is missing.
    EXPECT_EQ(Day(), Day(2001, 1, 1));
}

TEST(DayTests, IsoTextsRoundTripAndRejectWhatNamesNoDay) {
    // Unlike the constructor, the text reader never rolls over: "2026-02-30" names no day and is
    // refused. The form is strict too, with zero padding required and no trimming, so a trailing
    // space or an added time is enough to fail.
    const struct {
        const char *text;
        std::optional<Day> expected;
    } cases[] = {
        {"2026-12-13", Day(2026, 12, 13)}, {"2028-02-29", Day(2028, 2, 29)}, {"0001-01-01", Day(1, 1, 1)},
        {"2026-02-30", std::nullopt},      {"2026-13-01", std::nullopt},     {"2026-2-3", std::nullopt},
        {"2026-12-13 ", std::nullopt},     {"20261213", std::nullopt},       {"", std::nullopt},
        {"2026-12-13T00:00", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Day::withStringValue(QString::fromLatin1(c.text)), c.expected) << c.text;
    // Every day has a text that reads back, also beyond four-digit years.
    const struct {
        // The writer pads the year to four digits but doesn't cut it, and puts the sign before the
        // padding. Year 0 exists and lies between -1 and 1, so the reader has to accept a sign and
        // five digits.
        Day day;
        const char *text;
    } extremes[] = {{Day(20126, 12, 24), "20126-12-24"}, {Day(0, 1, 1), "0000-01-01"}, {Day(-1, 12, 31), "-0001-12-31"}};
    for (const auto &c : extremes) {
        EXPECT_EQ(c.day.stringValue(), QString::fromLatin1(c.text));
        EXPECT_EQ(Day::withStringValue(c.day.stringValue()), c.day) << c.text;
    }
    for (const Day day : {Day(2026, 12, 13), Day(1999, 1, 1), Day(2400, 2, 29)})
        EXPECT_EQ(Day::withStringValue(day.stringValue()), day);
}

TEST(DayTests, TheDayOfAMomentDependsOnTheZone) {
    // The rows sit on both sides of local midnight: at +14, 09:59 UTC is 23:59 on the 31st and
    // 10:30 UTC is 00:30 on New Year's Day. In New York, 04:59 UTC is still 23:59 of the day
    // before.
    const struct {
        Date date;
        const char *zone;
        Day expected;
    } cases[] = {
        {utc(2026, 12, 31, 10, 30), "Pacific/Kiritimati", Day(2027, 1, 1)},
        {utc(2026, 12, 31, 9, 59), "Pacific/Kiritimati", Day(2026, 12, 31)},
        {utc(2026, 12, 31, 10, 30), "Europe/Berlin", Day(2026, 12, 31)},
        {utc(2026, 12, 31, 23, 0), "Europe/Berlin", Day(2027, 1, 1)},
        {utc(2026, 12, 31, 4, 59), "America/New_York", Day(2026, 12, 30)},
        {utc(2026, 3, 28, 23, 0), "Europe/Berlin", Day(2026, 3, 29)},   // the short day's first moment
        {utc(2026, 3, 28, 22, 59), "Europe/Berlin", Day(2026, 3, 28)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Day::forDate(c.date, zone(c.zone)), c.expected) << c.zone << ' ' << c.date.description().toStdString();
}

TEST(DayTests, StartNoonAndEndInZonesWithDaylightSavingChanges) {
    // Noon is 12:00 on the wall clock, not start plus twelve hours: in Berlin it comes 11 hours
    // after the start on 29 March and 13 hours after it on 25 October. In Sao Paulo the clocks
    // skipped midnight on 4 November 2018, so that day starts at 01:00, which is 03:00 UTC.
    const struct {
        Day day;
        const char *zone;
        Date start, noon, end;
    } cases[] = {
        {Day(2026, 3, 29), "Europe/Berlin", utc(2026, 3, 28, 23), utc(2026, 3, 29, 10), utc(2026, 3, 29, 22)},
        {Day(2026, 10, 25), "Europe/Berlin", utc(2026, 10, 24, 22), utc(2026, 10, 25, 11), utc(2026, 10, 25, 23)},
        {Day(2026, 3, 8), "America/New_York", utc(2026, 3, 8, 5), utc(2026, 3, 8, 16), utc(2026, 3, 9, 4)},
        {Day(2026, 11, 1), "America/New_York", utc(2026, 11, 1, 4), utc(2026, 11, 1, 17), utc(2026, 11, 2, 5)},
        {Day(2026, 1, 1), "Pacific/Kiritimati", utc(2025, 12, 31, 10), utc(2025, 12, 31, 22), utc(2026, 1, 1, 10)},
        {Day(2018, 11, 4), "America/Sao_Paulo", utc(2018, 11, 4, 3), utc(2018, 11, 4, 14), utc(2018, 11, 5, 2)},
    };
    for (const auto &c : cases) {
        const auto z = zone(c.zone);
        EXPECT_EQ(c.day.start(z), c.start) << c.zone;
        EXPECT_EQ(c.day.noon(z), c.noon) << c.zone;
        EXPECT_EQ(c.day.end(z), c.end) << c.zone;
        // A day holds its start but not its end, which is already the first moment of the next
        // day. One millisecond on either side shows that neighbouring days leave no gap and share
        // no moment.
        EXPECT_TRUE(c.day.contains(c.start, z));
        EXPECT_TRUE(c.day.contains(c.end.addingTimeInterval(-0.001), z));
        EXPECT_FALSE(c.day.contains(c.end, z));
        EXPECT_FALSE(c.day.contains(c.start.addingTimeInterval(-0.001), z));
    }
}

TEST(DayTests, StartAndEndReadBackAsTheSameDayEverywhere) {
    // Lord Howe shifts its clocks by half an hour and Kolkata sits at +05:30, so code that assumes
    // whole hours fails here.
    for (const char *identifier : {"Europe/Berlin", "America/New_York", "Pacific/Kiritimati", "America/Sao_Paulo",
                                   "Australia/Lord_Howe", "Asia/Kolkata"}) {
        const auto z = zone(identifier);
        // Walks 366 days, through New Year's Day 2027, so the year's clock changes and the turn of
        // the year are covered. The assertions stop at the first bad day instead of reporting
        // hundreds.
        for (Day day(2026, 1, 1); day <= Day(2027, 1, 1); day = day.addingDays(1)) {
            ASSERT_EQ(Day::forDate(day.start(z), z), day) << identifier << ' ' << day.stringValue().toStdString();
            ASSERT_EQ(Day::forDate(day.end(z).addingTimeInterval(-0.001), z), day) << identifier;
            ASSERT_EQ(Day::forDate(day.noon(z), z), day) << identifier;
        }
    }
}

TEST(DayTests, WeekdaysAndDayArithmetic) {
    // Weekdays run from 1 for Sunday to 7 for Saturday. 31 December 1969 lies before the Unix
    // epoch, where a remainder of a negative day count would leave that range.
    const struct {
        Day day;
        int weekday;
    } cases[] = {{Day(2026, 12, 13), 1}, {Day(1970, 1, 1), 5}, {Day(2000, 2, 29), 3}, {Day(1969, 12, 31), 4}, {Day(2027, 1, 2), 7}};
    for (const auto &c : cases)
        EXPECT_EQ(c.day.weekday(), c.weekday) << c.day.stringValue().toStdString();
    EXPECT_EQ(Day(2026, 12, 31).addingDays(1), Day(2027, 1, 1));
    EXPECT_EQ(Day(2028, 3, 1).addingDays(-1), Day(2028, 2, 29));
    EXPECT_EQ(Day(2026, 12, 13).adding(-365, zone("UTC")), Day(2025, 12, 13));
    // The result is this day minus the argument, so it is positive when the argument is earlier:
    // 18 days from the 13th to the 31st, plus one.
    EXPECT_EQ(Day(2027, 1, 1).days(Day(2026, 12, 13)), 19);
    EXPECT_EQ(Day(2026, 12, 13).days(Day(2027, 1, 1)), -19);
    // The zone makes no difference here, because the day is already fixed and no moment is
    // converted.
    EXPECT_EQ(Day(2026, 12, 13).dayInMonth(zone("Pacific/Kiritimati")), 13);
    EXPECT_LT(Day(2026, 12, 31), Day(2027, 1, 1));
    // The 43rd of November is 13 days past the 30th, 13 December. Both spellings must hash alike,
    // since they are the same day after rolling over.
    EXPECT_EQ(qHash(Day(2026, 12, 13)), qHash(Day(2026, 11, 43)));
}

TEST(DayTests, TodayIsThatOfTheZone) {
    const PinnedWorld world(dayPinnedNow, "America/New_York");
    // One moment, three dates: 00:30 on the 14th at +14, 05:30 on the 13th in New York, and 23:30
    // on the 12th at -11 in Pago Pago.
    EXPECT_EQ(Day::today(zone("Pacific/Kiritimati")), Day(2026, 12, 14));
    EXPECT_EQ(Day::today(zone("America/New_York")), Day(2026, 12, 13));
    EXPECT_EQ(Day::today(zone("Pacific/Pago_Pago")), Day(2026, 12, 12));
    EXPECT_EQ(Day::relativeDaysFromToday(-2), Day(2026, 12, 11)); // the current zone: New York
}

TEST(DayTests, WeekdayAbbreviationsFollowTheLocale) {
    const PinnedWorld english(dayPinnedNow);
    EXPECT_EQ(Day(2026, 12, 13).weekdayAbbreviation(), QStringLiteral("Sun"));
    EXPECT_EQ(Day(2026, 12, 17).weekdayAbbreviation(), QStringLiteral("Thu"));
    // Switching the locale after English names were already produced shows that they are not kept
    // for the next locale. The destructor of the pinned world also clears this later setting.
    platform::Locale::setCurrent(platform::Locale(QStringLiteral("de_DE")));
    EXPECT_EQ(Day(2026, 12, 13).weekdayAbbreviation(), QStringLiteral("So."));
}

TEST(DayTests, DisplayTextsInEachStyle) {
    const PinnedWorld world(dayPinnedNow);
    const auto berlin = zone("Europe/Berlin");
    // Eleven days after the pinned today, so no word such as "Tomorrow" can replace the date and
    // the styles show through.
    const Day day(2026, 12, 24);
    // The weekday is short before the short and medium styles and spelled out before the long one.
    // The full style contains it already and must not repeat it, and no style gives no text even
    // when a weekday is asked for. Lowercase leaves dates untouched.
    const struct {
        Style style;
        const char *plain;
        const char *withWeekday;
    } cases[] = {
        {Style::shortStyle, "12/24/26", "Thu, 12/24/26"},
        {Style::mediumStyle, "Dec 24, 2026", "Thu, Dec 24, 2026"},
        {Style::longStyle, "December 24, 2026", "Thursday, December 24, 2026"},
        {Style::fullStyle, "Thursday, December 24, 2026", "Thursday, December 24, 2026"},
        {Style::noStyle, "", ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(day.stringValue(c.style, berlin), QString::fromUtf8(c.plain));
        EXPECT_EQ(day.naturalLanguageStringValue(c.style, berlin, false, false), QString::fromUtf8(c.plain));
        EXPECT_EQ(day.naturalLanguageStringValue(c.style, berlin, true, false), QString::fromUtf8(c.withWeekday));
        EXPECT_EQ(day.naturalLanguageStringValue(c.style, berlin, true, true), QString::fromUtf8(c.withWeekday));
    }
}

TEST(DayTests, DaysNextToTodayAreWords) {
    const PinnedWorld world(dayPinnedNow);
    const auto berlin = zone("Europe/Berlin");
    // Words reach one day either way; two days off, the date comes back. The weekday is requested
    // in each row but not added to a word, and lowercase doesn't touch "Fri, Dec 11, 2026".
    const struct {
        int offset;
        bool lowercase;
        const char *expected;
    } cases[] = {
        {0, false, "Today"},     {0, true, "today"},      {1, false, "Tomorrow"},      {1, true, "tomorrow"},
        {-1, false, "Yesterday"}, {-1, true, "yesterday"}, {2, false, "Tue, Dec 15, 2026"}, {-2, true, "Fri, Dec 11, 2026"},
    };
    for (const auto &c : cases) {
        const Day day = Day(2026, 12, 13).addingDays(c.offset);
        EXPECT_EQ(day.naturalLanguageStringValue(Style::mediumStyle, berlin, true, c.lowercase), QString::fromUtf8(c.expected))
            << c.expected;
    }
    // Today is Monday in Kiritimati already: Sunday is yesterday there.
    EXPECT_EQ(Day(2026, 12, 13).naturalLanguageStringValue(Style::mediumStyle, zone("Pacific/Kiritimati"), false, false),
              QStringLiteral("Yesterday"));
    // A stored day text never changes with the day it is read.
    EXPECT_EQ(Day(2026, 12, 13).stringValue(Style::mediumStyle, berlin), QStringLiteral("Dec 13, 2026"));
}

TEST(DayTests, NaturalLanguageReadsWordsWeekdaysAndDates) {
    const PinnedWorld world(dayPinnedNow); // Sunday in Berlin
    const auto berlin = zone("Europe/Berlin");
    // Case and surrounding white space are ignored, and a weekday name may be shortened and end in
    // a dot. A weekday means its next occurrence with today included, so on Sunday the 13th
    // "Sunday" is the 13th and "Sat" the 19th. Bare numbers are refused rather than taken as a day
    // of the month. So are impossible dates and texts with something left over, as in "at noon".
    const struct {
        const char *text;
        std::optional<Day> expected;
    } cases[] = {
        {"today", Day(2026, 12, 13)},
        {"TODAY", Day(2026, 12, 13)},
        {"  Tomorrow\n", Day(2026, 12, 14)},
        {"yesterday", Day(2026, 12, 12)},
        {"Sunday", Day(2026, 12, 13)},      // the next occurrence: today
        {"monday", Day(2026, 12, 14)},
        {"Sat", Day(2026, 12, 19)},
        {"thu.", Day(2026, 12, 17)},
        {"2026-12-24", Day(2026, 12, 24)},
        {"Dec 24, 2026", Day(2026, 12, 24)},
        {"12/24/26", Day(2026, 12, 24)},
        {"December 24, 2026", Day(2026, 12, 24)},
        {"Thursday, December 24, 2026", Day(2026, 12, 24)},
        {"Thu, Dec 24, 2026", Day(2026, 12, 24)},
        {"2.5", std::nullopt},
        {"12", std::nullopt},
        {"-3", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"next week", std::nullopt},
        {"2026-02-30", std::nullopt},
        {"Dec 32, 2026", std::nullopt},
        {"Dec 24, 2026 at noon", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Day::withNaturalLanguage(QString::fromUtf8(c.text), berlin), c.expected) << c.text;
}

TEST(DayTests, EveryWrittenDayTextReadsBackInEveryZone) {
    const PinnedWorld world(dayPinnedNow);
    for (const char *identifier : {"Europe/Berlin", "America/New_York", "Pacific/Kiritimati", "UTC"}) {
        const auto z = zone(identifier);
        const Day today = Day::today(z);
        QList<Day> days;
        // From three days back to nine ahead, so the days written as words and more than a full
        // week are covered. Nine days ahead in Berlin is Tuesday the 22nd: its text "Tue, Dec 22,
        // 2026" must be read by its date, as the weekday alone would give the 15th.
        for (int offset = -3; offset <= 9; ++offset)
            days.append(today.addingDays(offset));
        // Adds the days on which Berlin or New York changes its clocks, and a date in 2030 whose
        // short text has only two digits for the year.
        days.append({Day(2026, 3, 29), Day(2026, 10, 25), Day(2026, 3, 8), Day(2026, 11, 1), Day(2030, 1, 1)});
        for (const Day &day : days) {
            // The empty style is left out because it writes an empty text, which names no day.
            for (const Style style : {Style::shortStyle, Style::mediumStyle, Style::longStyle, Style::fullStyle}) {
                EXPECT_EQ(Day::withNaturalLanguage(day.stringValue(style, z), z), day) << identifier;
                for (const bool weekday : {false, true}) {
                    for (const bool lowercase : {false, true}) {
                        // Whatever mix of words, weekday and case the writer produces, the reader
                        // must accept it in the same zone. A new form of output therefore needs
                        // support in withNaturalLanguage as well.
                        const QString text = day.naturalLanguageStringValue(style, z, weekday, lowercase);
                        EXPECT_EQ(Day::withNaturalLanguage(text, z), day) << identifier << " \"" << text.toStdString() << '"';
                    }
                }
            }
        }
    }
}

TEST(DayTests, GermanDayTextsReadBackToo) {
    const PinnedWorld world(dayPinnedNow, "Europe/Berlin", "de_DE");
    const auto berlin = zone("Europe/Berlin");
    EXPECT_EQ(Day(2026, 12, 14).naturalLanguageStringValue(Style::mediumStyle, berlin, false, false), QStringLiteral("Morgen"));
    EXPECT_EQ(Day(2026, 12, 24).stringValue(Style::mediumStyle, berlin), QStringLiteral("24.12.2026"));
    // The loop checks only that each text is understood. English "monday" has to work under a
    // German locale too, next to the local names and their dotted short forms.
    for (const char *text : {"morgen", "Heute", "übermorgen", "Montag", "Mo.", "24.12.2026", "Do., 24.12.2026", "monday"})
        EXPECT_TRUE(Day::withNaturalLanguage(QString::fromUtf8(text), berlin)) << text;
    EXPECT_EQ(Day::withNaturalLanguage(QStringLiteral("übermorgen"), berlin), Day(2026, 12, 15));
    // German dates put dots between day and month, yet a text that could be a decimal number is
    // still refused, as under the English locale.
    EXPECT_EQ(Day::withNaturalLanguage(QStringLiteral("2.5"), berlin), std::nullopt);
}

TEST(DayTests, FirstWeekDayShapesTheFrameworkCalendars) {
    const PinnedWorld world(dayPinnedNow);
    EXPECT_EQ(Day::firstWeekDay(), 1); // en_US
    // This setting outlives the test: PinnedWorld restores now, the zone and the locale, but not
    // the first weekday. The calendar below is built for en_US, which starts on Sunday, so the 2
    // shows that the setting wins over the locale.
    Day::setFirstWeekDay(2);
    EXPECT_EQ(Day::firstWeekDay(), 2);
    EXPECT_EQ(Day::calendar(platform::Calendar::Identifier::gregorian, zone("UTC"), platform::Locale(QStringLiteral("en_US")))
                  .firstWeekday(),
              2);
    // Zero drops the override and the locale decides again. Keep this call at the end of the test,
    // or later tests in the same process would start their weeks on Monday. The checks before it
    // are expectations, which don't leave the test when they fail, so it is still reached.
    Day::setFirstWeekDay(0);
    EXPECT_EQ(Day::firstWeekDay(), 1);
    EXPECT_EQ(Day::calendar(platform::Calendar::Identifier::gregorian, zone("UTC"), platform::Locale(QStringLiteral("en_US")))
                  .firstWeekday(),
              1);
    EXPECT_EQ(Day::currentCalendarIdentifier(), platform::Calendar::Identifier::gregorian);
}

TEST(DayTests, CachedFormattersAreHandedOutAsIndependentCopies) {
    const auto berlin = zone("Europe/Berlin");
    const platform::Locale english(QStringLiteral("en_US"));
    auto first = Day::dateFormatter(std::nullopt, berlin, platform::Calendar::Identifier::gregorian, english);
    // Changing the first formatter must not show in the second, which is requested with the same
    // arguments. If both shared their state, the second would report the long style instead of
    // none.
    first.setDateStyle(Style::longStyle);
    const auto second = Day::dateFormatter(std::nullopt, berlin, platform::Calendar::Identifier::gregorian, english);
    EXPECT_EQ(second.dateStyle(), Style::noStyle);
    EXPECT_EQ(second.timeZone(), berlin);
    EXPECT_EQ(second.locale(), english);
    const auto patterned = Day::dateFormatter(QStringLiteral("yyyy-MM-dd HH:mm"), berlin,
                                              platform::Calendar::Identifier::gregorian, english);
    // 01:00 UTC is the very moment Berlin's clocks jump from 02:00 to 03:00, so the pattern must
    // print 03:00. An offset taken from just before the change would print 02:00.
    EXPECT_EQ(patterned.string(utc(2026, 3, 29, 1)), QStringLiteral("2026-03-29 03:00"));
    (void)icuText;
}
