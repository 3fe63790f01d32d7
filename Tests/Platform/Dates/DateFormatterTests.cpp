/*
 * Checks date formatting and parsing with fixed locales and zones: styles, explicit patterns,
 * locale templates, relative day words and week numbers. Moments are given in UTC and mostly shown
 * in Berlin, so the expected text often depends on the zone's offset. Tests of words such as
 * "Today" first pin the process-wide clock through a scoped object, since those words depend on
 * now. Settings are often changed on a formatter that has already produced text, and the next call
 * must follow them.
 */
#include "Platform/Dates/DateFormatter.h"

#include "Support/TestSupport.h"

#include <QDateTime>
#include <QTimeZone>
#include <thread>
#include <vector>

using platform::Calendar;
using platform::Date;
using platform::DateFormatter;
using platform::Locale;
using platform::TimeZone;
using Style = platform::DateFormatter::Style;

namespace {

// The optional is dereferenced unchecked, so the arguments must form a real date and time.
Date formatterUtc(int year, int month, int day, int hour = 0, int minute = 0) {
    return *Date::fromQDateTime(QDateTime(QDate(year, month, day), QTime(hour, minute), QTimeZone::utc()));
}

TimeZone formatterZone(const char *identifier) {
    return *TimeZone::withIdentifier(QString::fromLatin1(identifier));
}

// Gives a formatter with a fixed locale and zone but no style or pattern; the caller has to set
// one, as the pattern is empty until then.
DateFormatter formatter(const char *zoneIdentifier = "Europe/Berlin", const char *locale = "en_US") {
    DateFormatter result;
    result.setLocale(Locale(QString::fromLatin1(locale)));
    result.setTimeZone(formatterZone(zoneIdentifier));
    return result;
}

/// ICU puts a narrow no-break space between the time and "AM"/"PM".
QString text(const char *utf8) {
    // An underscore in an expected text stands for U+202F, which is hard to tell from a plain
    // space in source. The expected texts therefore cannot contain a real underscore.
    return QString::fromUtf8(utf8).replace(QLatin1Char('_'), QChar(0x202F));
}

// Holds the clock at one moment for as long as it lives. The destructor removes the provider even
// when a failed ASSERT leaves the test early, so later tests do not inherit it. It does not bring
// back an earlier provider, so these objects must not be nested.
struct PinnedNow {
    explicit PinnedNow(Date now) { Date::setNowProvider([now] { return now; }); }
    ~PinnedNow() { Date::setNowProvider({}); }
};

} // namespace

TEST(DateFormatterTests, StylesGiveTheLocaleTexts) {
    const Date date = formatterUtc(2026, 12, 13, 18, 40); // 19:40 in Berlin
    const struct {
        Style dateStyle;
        Style timeStyle;
        const char *locale;
        const char *expected;
    } cases[] = {
        {Style::shortStyle, Style::noStyle, "en_US", "12/13/26"},
        {Style::mediumStyle, Style::noStyle, "en_US", "Dec 13, 2026"},
        {Style::longStyle, Style::noStyle, "en_US", "December 13, 2026"},
        {Style::fullStyle, Style::noStyle, "en_US", "Sunday, December 13, 2026"},
        {Style::noStyle, Style::shortStyle, "en_US", "7:40_PM"},
        {Style::mediumStyle, Style::shortStyle, "en_US", "Dec 13, 2026, 7:40_PM"},
        {Style::noStyle, Style::noStyle, "en_US", ""},
        {Style::mediumStyle, Style::noStyle, "de_DE", "13.12.2026"},
        {Style::noStyle, Style::shortStyle, "de_DE", "19:40"},
    };
    for (const auto &c : cases) {
        // A new formatter for each row keeps a style from one row out of the next.
        DateFormatter f = formatter("Europe/Berlin", c.locale);
        f.setDateStyle(c.dateStyle);
        f.setTimeStyle(c.timeStyle);
        EXPECT_EQ(f.string(date), text(c.expected)) << c.expected;
    }
}

TEST(DateFormatterTests, TheZoneDecidesTheDayShown) {
    DateFormatter f = formatter("Pacific/Kiritimati");
    f.setDateFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
    EXPECT_EQ(f.string(formatterUtc(2026, 12, 31, 10)), QStringLiteral("2027-01-01 00:00"));
    // The pattern stays while the zone changes: the same moment is midnight on New Year's Day at
    // +14 hours and 05:00 on December 31 at -5.
    f.setTimeZone(formatterZone("America/New_York"));
    EXPECT_EQ(f.string(formatterUtc(2026, 12, 31, 10)), QStringLiteral("2026-12-31 05:00"));
}

TEST(DateFormatterTests, PatternsWinUntilAStyleIsSetAgain) {
    DateFormatter f = formatter();
    f.setDateStyle(Style::mediumStyle);
    EXPECT_EQ(f.dateFormat(), QStringLiteral("MMM d, y"));
    f.setDateFormat(QStringLiteral("EEE d.M."));
    EXPECT_EQ(f.dateFormat(), QStringLiteral("EEE d.M."));
    EXPECT_EQ(f.string(formatterUtc(2026, 12, 13, 12)), QStringLiteral("Sun 13.12."));
    // The time style already was noStyle, yet setting it again is enough to drop the explicit
    // pattern and return to the medium date style chosen earlier.
    f.setTimeStyle(Style::noStyle);
    EXPECT_EQ(f.dateFormat(), QStringLiteral("MMM d, y"));
    EXPECT_EQ(f.string(formatterUtc(2026, 12, 13, 12)), QStringLiteral("Dec 13, 2026"));
    EXPECT_EQ(DateFormatter().dateFormat(), QString());
}

TEST(DateFormatterTests, ParsesOnlyWholeTexts) {
    DateFormatter f = formatter();
    f.setDateStyle(Style::mediumStyle);
    // A text without a time means the start of that day in the formatter's zone, so December 13 in
    // Berlin is 23:00 UTC on the 12th. Text left over after the date makes the whole parse fail.
    const struct {
        const char *text;
        std::optional<Date> expected;
    } cases[] = {
        {"Dec 13, 2026", formatterUtc(2026, 12, 12, 23)},
        {"Mar 29, 2026", formatterUtc(2026, 3, 28, 23)},
        {"Dec 13, 2026 and more", std::nullopt},
        {"13 Dec 2026", std::nullopt},
        {"", std::nullopt},
        {"Feb 30, 2026", std::nullopt}, // not lenient by default
    };
    for (const auto &c : cases)
        EXPECT_EQ(f.date(QString::fromLatin1(c.text)), c.expected) << c.text;
    f.setIsLenient(true);
    // A lenient parse lets February 30 roll over to March 2, whose midnight in Berlin is 23:00 UTC
    // on March 1.
    EXPECT_EQ(f.date(QStringLiteral("Feb 30, 2026")), formatterUtc(2026, 3, 1, 23));
}

TEST(DateFormatterTests, FormattedTextsParseBackInEveryZone) {
    for (const char *identifier : {"Europe/Berlin", "America/New_York", "Pacific/Kiritimati", "UTC"}) {
        DateFormatter f = formatter(identifier);
        // The pattern writes milliseconds and the zone offset. Without the offset, the hour that
        // occurs twice in autumn could be read back as either moment.
        f.setDateFormat(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.SSS ZZZZZ"));
        // The last date lies a quarter of a second before the reference date, so its fraction has
        // to be written as .750 of the preceding second and not as a negative part.
        for (const Date date : {formatterUtc(2026, 3, 29, 0, 30), formatterUtc(2026, 3, 29, 1, 30), formatterUtc(2026, 11, 1, 5, 30),
                                formatterUtc(1999, 12, 31, 23, 59), Date::withTimeIntervalSinceReferenceDate(-0.25)}) {
            const QString written = f.string(date);
            EXPECT_EQ(f.date(written), date) << identifier << ' ' << written.toStdString();
        }
    }
}

TEST(DateFormatterTests, RelativeFormattingNamesDaysAroundThePinnedToday) {
    const PinnedNow now(formatterUtc(2029, 12, 13, 9)); // 10:00 in Berlin, years away from the real today
    DateFormatter f = formatter();
    f.setDoesRelativeDateFormatting(true);
    f.setDateStyle(Style::mediumStyle);
    // Days are counted by local midnights, not by 24 hour steps: 23:00 UTC is already December 14
    // in Berlin and reads "Tomorrow" only 14 hours after now. Two days away in either direction
    // gives a plain date again.
    const struct {
        Date date;
        Style timeStyle;
        const char *expected;
    } cases[] = {
        {formatterUtc(2029, 12, 13, 22), Style::noStyle, "Today"},
        {formatterUtc(2029, 12, 13, 23), Style::noStyle, "Tomorrow"},   // midnight in Berlin
        {formatterUtc(2029, 12, 12, 22), Style::noStyle, "Yesterday"},
        {formatterUtc(2029, 12, 15, 12), Style::noStyle, "Dec 15, 2029"},
        {formatterUtc(2029, 12, 11, 12), Style::noStyle, "Dec 11, 2029"},
        {formatterUtc(2030, 12, 14, 12), Style::noStyle, "Dec 14, 2030"}, // a year on is not tomorrow
        {formatterUtc(2029, 12, 14, 14), Style::shortStyle, "Tomorrow, 3:00_PM"},
        {formatterUtc(2029, 12, 20, 14), Style::shortStyle, "Dec 20, 2029, 3:00_PM"},
    };
    for (const auto &c : cases) {
        f.setTimeStyle(c.timeStyle);
        EXPECT_EQ(f.string(c.date), text(c.expected)) << c.expected;
    }
    // "Today" is the day of now in the formatter's own zone.
    DateFormatter kiritimati = formatter("Pacific/Kiritimati");
    kiritimati.setDoesRelativeDateFormatting(true);
    kiritimati.setDateStyle(Style::shortStyle);
    // The pinned 09:00 UTC is 23:00 on December 13 in this zone, so two hours later it is already
    // tomorrow.
    EXPECT_EQ(kiritimati.string(formatterUtc(2029, 12, 13, 9)), QStringLiteral("Today"));
    EXPECT_EQ(kiritimati.string(formatterUtc(2029, 12, 13, 11)), QStringLiteral("Tomorrow"));
}

TEST(DateFormatterTests, ContextDecidesHowDayWordsAreCapitalised) {
    const PinnedNow now(formatterUtc(2029, 12, 13, 9));
    DateFormatter f = formatter();
    f.setDoesRelativeDateFormatting(true);
    f.setDateStyle(Style::mediumStyle);
    // Only the day word changes with the context; a month name keeps its capital in the middle of
    // a sentence too.
    const struct {
        DateFormatter::Context context;
        const char *today;
        const char *later;
    } cases[] = {
        {DateFormatter::Context::dynamic, "Today", "Dec 20, 2029"},
        {DateFormatter::Context::beginningOfSentence, "Today", "Dec 20, 2029"},
        {DateFormatter::Context::middleOfSentence, "today", "Dec 20, 2029"},
    };
    for (const auto &c : cases) {
        f.setFormattingContext(c.context);
        EXPECT_EQ(f.string(formatterUtc(2029, 12, 13, 12)), QString::fromLatin1(c.today)) << int(c.context);
        EXPECT_EQ(f.string(formatterUtc(2029, 12, 20, 12)), QString::fromLatin1(c.later)) << int(c.context);
        // The two spellings must parse to the same result in each context, whichever one the
        // formatter itself would write.
        EXPECT_EQ(f.date(QStringLiteral("today")), f.date(QStringLiteral("Today")));
    }
}

TEST(DateFormatterTests, TemplatesGiveTheLocalePattern) {
    // A template names the wanted fields, and the locale decides their order and punctuation. The
    // letter j asks for the locale's usual hour form, which gives h with a day period in en_US and
    // HH in de_DE.
    const struct {
        const char *templ;
        const char *locale;
        const char *expected;
    } cases[] = {
        {"yMMMdEEE", "en_US", "EEE, MMM d, y"},
        {"yyMdEEE", "en_US", "EEE, M/d/yy"},
        {"yMMMdEEE", "de_DE", "EEE, d. MMM y"},
        {"jm", "en_US", "h:mm\u202Fa"},
        {"jm", "de_DE", "HH:mm"},
        {"", "en_US", ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(DateFormatter::dateFormat(QString::fromLatin1(c.templ), Locale(QString::fromLatin1(c.locale))),
                  QString::fromUtf8(c.expected).replace(QStringLiteral("\\u202F"), QString(QChar(0x202F))))
            << c.templ << ' ' << c.locale;
    }
}

TEST(DateFormatterTests, RelativeWordsParseBackToThePinnedDays) {
    const PinnedNow now(formatterUtc(2030, 6, 15, 9));
    DateFormatter f = formatter("UTC");
    f.setDoesRelativeDateFormatting(true);
    f.setDateStyle(Style::mediumStyle);
    // Reduces a parsed moment to its day, so the test fixes only the day a word stands for and not
    // the time of day that comes with it.
    const Calendar calendar = [] {
        Calendar c;
        c.setTimeZone(formatterZone("UTC"));
        return c;
    }();
    const struct {
        const char *text;
        Date day;
    } cases[] = {{"Today", formatterUtc(2030, 6, 15)}, {"Tomorrow", formatterUtc(2030, 6, 16)}, {"Yesterday", formatterUtc(2030, 6, 14)},
                 {"Jun 20, 2030", formatterUtc(2030, 6, 20)}};
    for (const auto &c : cases) {
        const auto parsed = f.date(QString::fromLatin1(c.text));
        ASSERT_TRUE(parsed) << c.text;
        EXPECT_EQ(calendar.startOfDay(*parsed), c.day) << c.text;
    }
}

TEST(DateFormatterTests, CalendarSettingsShapeWeekNumbers) {
    DateFormatter f = formatter("UTC");
    // Y is the year the week belongs to, which can differ from the calendar year. Friday, January
    // 1, 2027 is in week 1 of 2027 by the en_US rules but in week 53 of 2026 by the ISO ones.
    f.setDateFormat(QStringLiteral("Y-'W'ww"));
    EXPECT_EQ(f.string(formatterUtc(2027, 1, 1, 12)), QStringLiteral("2027-W01"));
    Calendar iso(Calendar::Identifier::iso8601);
    f.setCalendar(iso);
    EXPECT_EQ(f.string(formatterUtc(2027, 1, 1, 12)), QStringLiteral("2026-W53"));
    // A locale brings its own week rules to a Gregorian calendar.
    DateFormatter german = formatter("UTC", "de_DE");
    german.setDateFormat(QStringLiteral("Y-'W'ww"));
    EXPECT_EQ(german.string(formatterUtc(2027, 1, 1, 12)), QStringLiteral("2026-W53"));
    // A new locale replaces the week rules while the explicit pattern stays in force.
    german.setLocale(Locale(QStringLiteral("en_US")));
    EXPECT_EQ(german.string(formatterUtc(2027, 1, 1, 12)), QStringLiteral("2027-W01"));
}

TEST(DateFormatterTests, CopiesAreIndependent) {
    DateFormatter a = formatter();
    a.setDateStyle(Style::shortStyle);
    // The copy then gets another style and zone. At +14 hours noon UTC is already December 14 for
    // it, while the original must keep its short style and Berlin's date.
    DateFormatter b = a;
    b.setDateStyle(Style::longStyle);
    b.setTimeZone(formatterZone("Pacific/Kiritimati"));
    EXPECT_EQ(a.string(formatterUtc(2026, 12, 13, 12)), QStringLiteral("12/13/26"));
    EXPECT_EQ(b.string(formatterUtc(2026, 12, 13, 12)), QStringLiteral("December 14, 2026"));
}

TEST(DateFormatterTests, FormattersWithEqualSettingsAreSafeAcrossThreads) {
    std::vector<std::thread> threads;
    // Sized before the threads start and never resized, so each thread can count in its own
    // element without a lock; the counts are read only after all threads have been joined.
    std::vector<int> failures(6, 0);
    for (int index = 0; index < 6; ++index) {
        // The index is captured by value because the loop variable goes on changing while the
        // thread runs.
        threads.emplace_back([index, &failures] {
            // Alternating between two zones leaves three threads with equal settings in each
            // group, formatting and parsing at the same time.
            DateFormatter f = formatter(index % 2 ? "Europe/Berlin" : "America/New_York");
            f.setDateFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
            for (int day = 0; day < 300; ++day) {
                // Noon UTC falls in the morning in New York and early afternoon in Berlin, far
                // from the repeated hour, so a pattern without an offset still parses back to the
                // same moment on all 300 days.
                const Date date = formatterUtc(2026, 1, 1, 12).addingTimeInterval(day * 86400.0);
                if (f.date(f.string(date)) != date)
                    ++failures[index];
            }
        });
    }
    for (auto &thread : threads)
        thread.join();
    for (int index = 0; index < 6; ++index)
        EXPECT_EQ(failures[index], 0) << index;
}
