/*
 * Checks the text that DateIntervalFormatter gives for two moments as locale, zone, style and
 * template vary. The moments are built in UTC, so the zone set on the formatter decides which
 * calendar days they fall on. Each expected text passes through a helper that puts in the thin
 * spaces before it is compared with the result.
 */
#include "Platform/Dates/DateIntervalFormatter.h"

#include "Support/TestSupport.h"

#include <QDateTime>
#include <QTimeZone>

using platform::Date;
using platform::DateIntervalFormatter;
using platform::Locale;
using platform::TimeZone;
using Style = platform::DateIntervalFormatter::Style;

namespace {

// Dereferences the optional at once, so the arguments must form a valid date and hour.
Date intervalUtc(int year, int month, int day, int hour = 0) {
    return *Date::fromQDateTime(QDateTime(QDate(year, month, day), QTime(hour, 0), QTimeZone::utc()));
}

/// ICU writes thin spaces around the en dash; "~" stands for one here.
QString intervalText(const char *utf8) {
    return QString::fromUtf8(utf8).replace(QLatin1Char('~'), QChar(0x2009));
}

} // namespace

TEST(DateIntervalFormatterTests, SpansLeaveOutWhatBothEndsShare) {
    // The fourth row gives the ends in reverse and expects the same text as the first. The weekday
    // row shows that a template wins over the medium style. With no style and no template the text
    // is empty.
    const struct {
        Style dateStyle;
        const char *templ;
        const char *locale;
        Date from;
        Date to;
        const char *expected;
    } cases[] = {
        {Style::mediumStyle, "", "en_US", intervalUtc(2026, 12, 13, 12), intervalUtc(2026, 12, 15, 12), "Dec 13~–~15, 2026"},
        {Style::mediumStyle, "", "en_US", intervalUtc(2026, 12, 30, 12), intervalUtc(2027, 1, 2, 12), "Dec 30, 2026~–~Jan 2, 2027"},
        {Style::mediumStyle, "", "en_US", intervalUtc(2026, 12, 13, 8), intervalUtc(2026, 12, 13, 20), "Dec 13, 2026"},
        {Style::mediumStyle, "", "en_US", intervalUtc(2026, 12, 15, 12), intervalUtc(2026, 12, 13, 12), "Dec 13~–~15, 2026"},
        {Style::shortStyle, "", "en_US", intervalUtc(2026, 12, 13, 12), intervalUtc(2026, 12, 15, 12), "12/13/26~–~12/15/26"},
        {Style::mediumStyle, "yMMMdEEE", "en_US", intervalUtc(2026, 12, 13, 12), intervalUtc(2026, 12, 15, 12),
         "Sun, Dec 13~–~Tue, Dec 15, 2026"},
        {Style::mediumStyle, "", "de_DE", intervalUtc(2026, 12, 13, 12), intervalUtc(2026, 12, 15, 12), "13.–15. Dez. 2026"},
        {Style::noStyle, "", "en_US", intervalUtc(2026, 12, 13, 12), intervalUtc(2026, 12, 15, 12), ""},
    };
    for (const auto &c : cases) {
        DateIntervalFormatter formatter;
        formatter.setLocale(Locale(QString::fromLatin1(c.locale)));
        formatter.setTimeZone(*TimeZone::withIdentifier(QStringLiteral("UTC")));
        formatter.setDateStyle(c.dateStyle);
        formatter.setDateTemplate(QString::fromLatin1(c.templ));
        EXPECT_EQ(formatter.string(c.from, c.to), intervalText(c.expected)) << c.expected;
    }
}

// Kiritimati is 14 hours ahead of UTC, so 09:00 and 11:00 UTC are 23:00 on 31 December and 01:00
// on 1 January. In New York, five hours behind, they are 04:00 and 06:00 on the same day.
TEST(DateIntervalFormatterTests, TheZoneDecidesWhichDaysAreShown) {
    DateIntervalFormatter formatter;
    formatter.setLocale(Locale(QStringLiteral("en_US")));
    formatter.setTimeZone(*TimeZone::withIdentifier(QStringLiteral("Pacific/Kiritimati")));
    EXPECT_EQ(formatter.string(intervalUtc(2026, 12, 31, 9), intervalUtc(2026, 12, 31, 11)), intervalText("Dec 31, 2026~–~Jan 1, 2027"));
    // Reuses the formatter after it has produced a text, so a new zone must take effect on the
    // next call.
    formatter.setTimeZone(*TimeZone::withIdentifier(QStringLiteral("America/New_York")));
    EXPECT_EQ(formatter.string(intervalUtc(2026, 12, 31, 9), intervalUtc(2026, 12, 31, 11)), intervalText("Dec 31, 2026"));
}
