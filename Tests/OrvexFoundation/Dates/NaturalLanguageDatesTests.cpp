/*
 * Feeds short phrases to the natural-language date detector with a fixed present, the GMT zone and
 * a chosen locale, and compares the first date found, as text, with a table. The fixed present is
 * a Monday at noon. Weekday, relative and year-less expectations are counted from it, so moving it
 * means recomputing them.
 */
#include "OrvexFoundation/Dates/NaturalLanguageDates.h"

#include <QDateTime>
#include <QTimeZone>
#include <gtest/gtest.h>
#include "Support/TestSupport.h"

using namespace orvex;
using platform::Date;

namespace {

// Monday, 2026-12-14, 12:00 UTC.
const Date now = Date::withTimeIntervalSince1970(1797249600.0);

// Only the first date found counts; nullopt stands for a text without one.
std::optional<QString> detected(const QString &text, const QString &locale = "en_US") {
    const QList<Date> dates = detectedNaturalLanguageDates(text, now, platform::TimeZone::gmt(), platform::Locale(locale));
    if (dates.isEmpty())
        return std::nullopt;
    // Formatting in UTC matches the GMT zone given to the detector, so no offset shifts the hour.
    return QDateTime::fromSecsSinceEpoch(qint64(dates.first().timeIntervalSince1970()), Qt::UTC)
        .toString("yyyy-MM-dd HH:mm");
}

} // namespace

TEST(NaturalLanguageDatesTests, DaysWithoutATimeAreNoonAndTimesAreExact) {
    // From Monday the 14th, "friday" is the 18th and "next friday" the 25th, while "monday" is
    // today itself. "March 3" has gone by in 2026, so it lands in 2027.
    const struct {
        QString text;
        std::optional<QString> expected;
    } cases[] = {
        {"today", "2026-12-14 12:00"},
        {"tomorrow", "2026-12-15 12:00"},
        {"Tomorrow at 9:30", "2026-12-15 09:30"},
        {"tomorrow 5pm", "2026-12-15 17:00"},
        {"day after tomorrow", "2026-12-16 12:00"},
        {"yesterday", "2026-12-13 12:00"},
        {"friday", "2026-12-18 12:00"},
        {"monday", "2026-12-14 12:00"},
        {"sunday", "2026-12-20 12:00"},
        {"next sunday", "2026-12-27 12:00"},
        {"this monday", "2026-12-14 12:00"},
        {"next friday", "2026-12-25 12:00"},
        {"this friday", "2026-12-18 12:00"},
        {"next week", "2026-12-21 12:00"},
        {"in 3 days", "2026-12-17 12:00"},
        {"in 2 hours", "2026-12-14 14:00"},
        {"in an hour", "2026-12-14 13:00"},
        {"in 2 weeks", "2026-12-28 12:00"},
        {"17:30", "2026-12-14 17:30"},
        {"at noon", "2026-12-14 12:00"},
        {"tonight", "2026-12-14 20:00"},
        {"2027-01-05", "2027-01-05 12:00"},
        {"12/24", "2026-12-24 12:00"},
        {"1/2/2027", "2027-01-02 12:00"},
        {"Dec 24", "2026-12-24 12:00"},
        {"December 24, 2027 at 8am", "2027-12-24 08:00"},
        {"24 December", "2026-12-24 12:00"},
        {"March 3", "2027-03-03 12:00"},
        {"call mom tomorrow at 6 pm", "2026-12-15 18:00"},
        {"2/30", std::nullopt},
        {"25:00", std::nullopt},
        {"13pm", std::nullopt},
        {"nothing here", std::nullopt},
        {"42", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(detected(c.text), c.expected) << c.text.toStdString();
}

TEST(NaturalLanguageDatesTests, SlashedDaysFollowTheLocale) {
    // With the month first these digits are 2 January; with the day first, as in the next case, 1
    // February.
    EXPECT_EQ(detected("1/2/2027", "en_US"), QString("2027-01-02 12:00"));
    EXPECT_EQ(detected("1/2/2027", "en_GB"), QString("2027-02-01 12:00"));
    EXPECT_EQ(detected("24.12.2027", "de_DE"), QString("2027-12-24 12:00"));
}
