/*
 * Finds the first date or time phrase in English text and returns it as a list of at most one
 * moment. The text is lowercased and cut into words, and readPhrase is tried from each word in
 * turn until one position gives a result. It builds on readDay and readTime, which share a
 * contract: they move the word index past what they read, and leave it alone when they fail, so
 * that another reading can start from the same place. What they find meets in a Parsed, which
 * detectedNaturalLanguageDates turns into a moment. Text without such a phrase goes to
 * Day::withNaturalLanguage.
 */
#include "OrvexFoundation/Dates/NaturalLanguageDates.h"

#include <QRegularExpression>
#include <QStringList>
#include <optional>
#include "OrvexFoundation/Dates/Day.h"
#include "Platform/Dates/Calendar.h"
#include "Platform/Dates/DateComponents.h"

namespace orvex {

using platform::Date;
using platform::TimeZone;

namespace {

// A 24-hour clock time; readTime lets through only hours 0 to 23 and minutes 0 to 59.
struct TimeOfDay {
    int hour = 12;
    int minute = 0;
};

// What one phrase said. Either the moment is set alone, or the day, the time or both are;
// readPhrase returns nothing rather than an empty one.
struct Parsed {
    std::optional<Day> day;
    std::optional<TimeOfDay> time;
    std::optional<Date> moment; // an exact moment ("in 2 hours")
};

// The order matters: monthNamed turns a position into a month number, January being 1. The names
// are lower case to match the output of wordsOf.
const QStringList &monthNames() {
    static const QStringList names{QStringLiteral("january"), QStringLiteral("february"), QStringLiteral("march"),
                                   QStringLiteral("april"),   QStringLiteral("may"),      QStringLiteral("june"),
                                   QStringLiteral("july"),    QStringLiteral("august"),   QStringLiteral("september"),
                                   QStringLiteral("october"), QStringLiteral("november"), QStringLiteral("december")};
    return names;
}

// Starts with Sunday so that position plus one, Sunday 1 to Saturday 7, can be compared with
// Day::weekday() in readDay.
const QStringList &weekdayNames() {
    static const QStringList names{QStringLiteral("sunday"),   QStringLiteral("monday"), QStringLiteral("tuesday"),
                                   QStringLiteral("wednesday"), QStringLiteral("thursday"), QStringLiteral("friday"),
                                   QStringLiteral("saturday")};
    return names;
}

// "dec", "december", "sept": a prefix of at least three letters.
std::optional<int> monthNamed(const QString &word) {
    if (word.size() < 3)
        return std::nullopt;
    QString stripped = word;
    if (stripped.endsWith(QLatin1Char('.')))
        stripped.chop(1);
    for (int index = 0; index < 12; ++index) {
        if (monthNames().at(index).startsWith(stripped))
            return index + 1;
    }
    return std::nullopt;
}

// Takes full names and their beginnings, with or without a dot: "fri", "fri." and "friday" all
// give 6. The empty text that readDay passes for a word past the end is too short and gives none.
std::optional<int> weekdayNamed(const QString &word) {
    if (word.size() < 3)
        return std::nullopt;
    QString stripped = word;
    if (stripped.endsWith(QLatin1Char('.')))
        stripped.chop(1);
    for (int index = 0; index < 7; ++index) {
        const QString &name = weekdayNames().at(index);
        if (name == stripped || (stripped.size() <= 4 && name.startsWith(stripped)) ||
            (stripped.size() > 4 && name.startsWith(stripped)))
            return index + 1;
    }
    return std::nullopt;
}

// Checks a day against the Gregorian month lengths, for years 1 to 9999. February gets its 29th in
// 2024 and 2000 but not in 1900. The month is tested first because it indexes the table.
bool isValidDay(int year, int month, int day) {
    if (month < 1 || month > 12 || day < 1 || year < 1 || year > 9999)
        return false;
    static const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= lengths[month - 1] + (month == 2 && leap ? 1 : 0);
}

// Reads a count as a word or as digits, with "a" and "an" standing for one, as in "in an hour".
std::optional<int> numberIn(const QString &word) {
    if (word == QLatin1String("a") || word == QLatin1String("an") || word == QLatin1String("one"))
        return 1;
    static const QStringList small{QStringLiteral("zero"), QStringLiteral("one"), QStringLiteral("two"),
                                   QStringLiteral("three"), QStringLiteral("four"), QStringLiteral("five"),
                                   QStringLiteral("six"), QStringLiteral("seven"), QStringLiteral("eight"),
                                   QStringLiteral("nine"), QStringLiteral("ten")};
    // The position in the list is the value, so the words must stay in counting order from zero.
    if (const qsizetype index = small.indexOf(word); index >= 0)
        return int(index);
    bool ok = false;
    const int value = word.toInt(&ok);
    // The upper limit also keeps the later sums within an int: 100000 weeks are 700000 days.
    if (!ok || value < 0 || value > 100000)
        return std::nullopt;
    return value;
}

// Reads a time of day from the words at `index`; advances past them.
std::optional<TimeOfDay> readTime(const QStringList &words, qsizetype &index) {
    if (index >= words.size())
        return std::nullopt;
    const QString &word = words.at(index);
    // Parts of the day stand for fixed hours, so "tomorrow morning" means 9:00 tomorrow.
    static const QList<std::pair<QString, TimeOfDay>> named{
        {QStringLiteral("noon"), {12, 0}},     {QStringLiteral("midday"), {12, 0}},
        {QStringLiteral("midnight"), {0, 0}},  {QStringLiteral("morning"), {9, 0}},
        {QStringLiteral("afternoon"), {15, 0}}, {QStringLiteral("evening"), {18, 0}},
        {QStringLiteral("night"), {20, 0}}};
    for (const auto &[name, time] : named) {
        if (word == name) {
            ++index;
            return time;
        }
    }
    // Matches "5", "5pm", "5:30pm", "17.30" and "17h" as one word. Being this loose, it needs the
    // checks below to turn down a bare number and hours or minutes out of range.
    static const QRegularExpression clock(QStringLiteral(R"(^(\d{1,2})(?:[:.](\d{2}))?(am|pm|a\.m\.|p\.m\.|h)?$)"));
    const QRegularExpressionMatch match = clock.match(word);
    if (!match.hasMatch())
        return std::nullopt;
    int hour = match.captured(1).toInt();
    const int minute = match.captured(2).isEmpty() ? 0 : match.captured(2).toInt();
    QString suffix = match.captured(3);
    qsizetype used = 1;
    // The suffix may be a word of its own: "5 pm" uses two words, "5pm" one.
    if (suffix.isEmpty() && index + 1 < words.size()) {
        const QString &next = words.at(index + 1);
        if (next == QLatin1String("am") || next == QLatin1String("pm") || next == QLatin1String("a.m.") ||
            next == QLatin1String("p.m.")) {
            suffix = next;
            used = 2;
        }
    }
    // A bare number is a time only with minutes ("17:30"); "5" alone is no time.
    if (suffix.isEmpty() && match.captured(2).isEmpty())
        return std::nullopt;
    if (minute > 59)
        return std::nullopt;
    // The remainder turns 12 into 0 before the afternoon's 12 hours are added, so "12am" gives 0,
    // "12pm" gives 12 and "5pm" gives 17. With a suffix "17pm" is refused, as is "0am".
    if (suffix.startsWith(QLatin1Char('a')) || suffix.startsWith(QLatin1Char('p'))) {
        if (hour < 1 || hour > 12)
            return std::nullopt;
        hour %= 12;
        if (suffix.startsWith(QLatin1Char('p')))
            hour += 12;
    } else if (hour > 23) {
        return std::nullopt;
    }
    // Moved only now that every check has passed, so a refused word stays available to the caller.
    index += used;
    return TimeOfDay{hour, minute};
}

bool monthFirst(const platform::Locale &locale) {
    const QString identifier = locale.identifier();
    // Plain "en" is compared whole, since as a prefix it would also take in "en_GB". The answer
    // decides only how dates with a slash are read.
    return identifier.startsWith(QLatin1String("en_US")) || identifier == QLatin1String("en") ||
           identifier.startsWith(QLatin1String("en_PH")) || identifier.startsWith(QLatin1String("en_CA"));
}

// Reads a day from the words at `index`; advances past them.
std::optional<Day> readDay(const QStringList &words, qsizetype &index, const Day &today,
                           const platform::Locale &locale) {
    if (index >= words.size())
        return std::nullopt;
    const QString &word = words.at(index);
    // Gives an empty text past the end, which matches no word below, so the branches can look
    // ahead without checking bounds.
    const auto next = [&](qsizetype offset) -> QString {
        return index + offset < words.size() ? words.at(index + offset) : QString();
    };
    if (word == QLatin1String("today") || word == QLatin1String("tonight")) {
        ++index;
        return today;
    }
    if (word == QLatin1String("tomorrow") || word == QLatin1String("tmrw")) {
        ++index;
        return today.addingDays(1);
    }
    if (word == QLatin1String("yesterday")) {
        ++index;
        return today.addingDays(-1);
    }
    if (word == QLatin1String("day") && next(1) == QLatin1String("after") && next(2) == QLatin1String("tomorrow")) {
        index += 3;
        return today.addingDays(2);
    }
    if (word == QLatin1String("next") || word == QLatin1String("this")) {
        const QString unit = next(1);
        if (const std::optional<int> weekday = weekdayNamed(unit)) {
            // Weeks start on Monday: "this friday" is the Friday of this
            // week, "next friday" the Friday of the week after.
            const auto sinceMonday = [](int day) { return (day + 5) % 7; };
            // With Wednesday as today, Monday is two days back and Friday four days after that:
            // "this friday" is in 2 days, "next friday" in 9. On a Sunday, the last day of such a
            // week, "this friday" was two days ago.
            const Day monday = today.addingDays(-sinceMonday(today.weekday()));
            index += 2;
            return monday.addingDays(sinceMonday(*weekday) + (word == QLatin1String("next") ? 7 : 0));
        }
        if (word == QLatin1String("next")) {
            if (unit == QLatin1String("week")) {
                index += 2;
                return today.addingDays(7);
            }
            if (unit == QLatin1String("month")) {
                index += 2;
                // The day is capped at 28, which every month has: from January 31 "next month" is
                // February 28.
                return Day(today.year(), today.month() + 1, std::min(today.day(), 28));
            }
            if (unit == QLatin1String("year")) {
                index += 2;
                return Day(today.year() + 1, today.month(), std::min(today.day(), 28));
            }
        }
        return std::nullopt;
    }
    if (const std::optional<int> weekday = weekdayNamed(word)) {
        ++index;
        // A weekday alone is its next occurrence, counting today: on a Wednesday "monday" is (2 -
        // 4 + 7) % 7 = 5 days ahead, and "wednesday" is today.
        return today.addingDays((*weekday - today.weekday() + 7) % 7);
    }
    static const QRegularExpression iso(QStringLiteral(R"(^(\d{4})-(\d{1,2})-(\d{1,2})$)"));
    if (const QRegularExpressionMatch match = iso.match(word); match.hasMatch()) {
        const int year = match.captured(1).toInt(), month = match.captured(2).toInt(), day = match.captured(3).toInt();
        if (!isValidDay(year, month, day))
            return std::nullopt;
        ++index;
        return Day(year, month, day);
    }
    static const QRegularExpression numeric(QStringLiteral(R"(^(\d{1,2})([/.])(\d{1,2})(?:[/.](\d{2}|\d{4}))?\.?$)"));
    if (const QRegularExpressionMatch match = numeric.match(word); match.hasMatch()) {
        int first = match.captured(1).toInt(), second = match.captured(3).toInt();
        const bool slash = match.captured(2) == QLatin1String("/");
        int month = first, day = second;
        // Only a slash in a month-first locale keeps the order as written: there "12/13" is
        // December 13. With a dot, or in other locales, the day comes first, so "13.12." is
        // December 13 as well.
        if (!(slash && monthFirst(locale)))
            std::swap(month, day);
        int year = today.year();
        const bool yearGiven = !match.captured(4).isEmpty();
        if (yearGiven) {
            year = match.captured(4).toInt();
            // Two digits mean this century: "13.12.26" is in 2026.
            if (year < 100)
                year += 2000;
        }
        if (!isValidDay(year, month, day))
            return std::nullopt;
        Day found(year, month, day);
        // Without a year the date is taken as upcoming: on December 20, "13.12." means next year's
        // December 13. A date equal to today stays today.
        if (!yearGiven && found < today)
            found = Day(year + 1, month, day);
        ++index;
        return found;
    }
    // "13 december [2026]" and "december 13[,] [2026]"
    const auto yearAt = [&](qsizetype position, int &year) {
        // Leaves the year as it was unless the word is exactly four digits, so the caller's
        // default of the current year survives.
        QString text = position < words.size() ? words.at(position) : QString();
        static const QRegularExpression yearPattern(QStringLiteral(R"(^\d{4}$)"));
        if (yearPattern.match(text).hasMatch()) {
            year = text.toInt();
            return true;
        }
        return false;
    };
    // Takes "13", "13th" and the like; whether the number fits the month is left to isValidDay.
    const auto dayNumber = [](QString text) -> std::optional<int> {
        static const QRegularExpression ordinal(QStringLiteral(R"(^(\d{1,2})(?:st|nd|rd|th)?,?$)"));
        const QRegularExpressionMatch match = ordinal.match(text);
        if (!match.hasMatch())
            return std::nullopt;
        return match.captured(1).toInt();
    };
    // Shared end of both word orders. The year position is the word right after the day and month,
    // and the index moves past it only if a year stood there: "december 13 2026" uses three words,
    // "december 13 at" two.
    const auto finish = [&](int month, int day, qsizetype consumed, qsizetype yearPosition) -> std::optional<Day> {
        int year = today.year();
        const bool yearGiven = yearAt(yearPosition, year);
        if (!isValidDay(year, month, day))
            return std::nullopt;
        Day found(year, month, day);
        if (!yearGiven && found < today)
            found = Day(year + 1, month, day);
        index += consumed + (yearGiven ? 1 : 0);
        return found;
    };
    if (const std::optional<int> month = monthNamed(word)) {
        if (const std::optional<int> day = dayNumber(next(1)))
            return finish(*month, *day, 2, index + 2);
        return std::nullopt;
    }
    // A number counts as a day only with a month after it. In "5 pm" the second word is no month,
    // so nothing is read here and readPhrase can go on to try it as a time.
    if (const std::optional<int> day = dayNumber(word)) {
        QString monthWord = next(1);
        qsizetype consumed = 2;
        // "13th of december 2026" has one word more, which moves the place of the year along too.
        if (monthWord == QLatin1String("of")) {
            monthWord = next(2);
            consumed = 3;
        }
        if (const std::optional<int> month = monthNamed(monthWord))
            return finish(*month, *day, consumed, index + consumed);
    }
    return std::nullopt;
}

// Puts a day and a clock time together in the given zone; if the calendar has no date for them,
// the day's noon is used.
Date momentOf(const Day &day, const TimeOfDay &time, const TimeZone &in, const platform::Locale &locale) {
    platform::DateComponents components;
    components.year = day.year();
    components.month = day.month();
    components.day = day.day();
    components.hour = time.hour;
    components.minute = time.minute;
    const platform::Calendar calendar = Day::calendar(platform::Calendar::Identifier::gregorian, in, locale);
    return calendar.date(components).value_or(day.noon(in));
}

// One phrase starting at `index`, reading as many words as make sense.
std::optional<Parsed> readPhrase(const QStringList &words, qsizetype index, Date now, const TimeZone &in,
                                 const platform::Locale &locale, qsizetype &end) {
    const Day today = Day::forDate(now, in);
    Parsed parsed;
    static const QStringList fillers{QStringLiteral("on"), QStringLiteral("at"), QStringLiteral("by"),
                                     QStringLiteral("due"), QStringLiteral("the"), QStringLiteral("in"),
                                     QStringLiteral("this")};
    // "in N units"
    if (words.at(index) == QLatin1String("in") && index + 2 < words.size() + 0) {
        // An unknown unit isn't an error: "in 13 december" gets a count of 13 but no unit, falls
        // through, and is read below as a date with "in" skipped as a filler.
        if (const std::optional<int> count = numberIn(words.at(index + 1))) {
            QString unit = words.at(index + 2);
            // One spelling per unit is enough below, as "hours" becomes "hour" and "mins" becomes
            // "min".
            if (unit.endsWith(QLatin1Char('s')))
                unit.chop(1);
            const qint64 n = *count;
            if (unit == QLatin1String("minute") || unit == QLatin1String("min")) {
                // Minutes and hours count from now and give an exact moment; the longer units
                // count from today and give a day that can still take a time.
                parsed.moment = now.addingTimeInterval(double(n) * 60);
            } else if (unit == QLatin1String("hour") || unit == QLatin1String("hr")) {
                parsed.moment = now.addingTimeInterval(double(n) * 3600);
            } else if (unit == QLatin1String("day")) {
                parsed.day = today.addingDays(int(n));
            } else if (unit == QLatin1String("week")) {
                parsed.day = today.addingDays(int(n * 7));
            } else if (unit == QLatin1String("month")) {
                parsed.day = Day(today.year(), today.month() + int(n), std::min(today.day(), 28));
            } else if (unit == QLatin1String("year")) {
                parsed.day = Day(today.year() + int(n), today.month(), std::min(today.day(), 28));
            }
            if (parsed.moment || parsed.day) {
                index += 3;
                if (parsed.day) {
                    // Works on a copy, so that in "in 3 days at home" the "at" isn't consumed when
                    // no time follows it.
                    qsizetype position = index;
                    if (position < words.size() && words.at(position) == QLatin1String("at"))
                        ++position;
                    if (const std::optional<TimeOfDay> time = readTime(words, position)) {
                        parsed.time = time;
                        index = position;
                    }
                }
                end = index;
                return parsed;
            }
        }
    }
    qsizetype position = index;
    // "this" is skipped as in "this morning", but not before a weekday, where readDay needs it to
    // choose the week.
    while (position < words.size() && fillers.contains(words.at(position)) &&
           !(words.at(position) == QLatin1String("this") && position + 1 < words.size() &&
             weekdayNamed(words.at(position + 1))))
        ++position;
    if (position >= words.size())
        return std::nullopt;
    // Has to be noted before readDay moves the position past the word.
    const bool tonight = words.at(position) == QLatin1String("tonight");
    // The day is tried before the time because a dotted number can be either: "10.12" is read as
    // December 10, while "17.30" has no month 30, fails as a day and becomes half past five.
    if (std::optional<Day> day = readDay(words, position, today, locale)) {
        parsed.day = day;
        if (tonight)
            parsed.time = TimeOfDay{20, 0};
        qsizetype after = position;
        while (after < words.size() && (fillers.contains(words.at(after)) || words.at(after) == QLatin1String(",")))
            ++after;
        // A time given in words replaces the evening hour set for "tonight": "tonight at 9pm" is
        // 21:00. Without a time the position stays right after the day and the skipped fillers
        // aren't consumed.
        if (const std::optional<TimeOfDay> time = readTime(words, after)) {
            parsed.time = time;
            position = after;
        }
    } else if (const std::optional<TimeOfDay> time = readTime(words, position)) {
        parsed.time = time;
        qsizetype after = position;
        while (after < words.size() && fillers.contains(words.at(after)))
            ++after;
        // The other order, as in "5pm on friday". Without a day the time stands alone, and the
        // caller places it on today.
        if (std::optional<Day> day = readDay(words, after, today, locale)) {
            parsed.day = day;
            position = after;
        }
    } else {
        return std::nullopt;
    }
    end = position;
    return parsed;
}

QStringList wordsOf(const QString &text) {
    QString lowered = text.toLower();
    // Commas become spaces, so "december 13,2026" gives three words. Dots stay, as "13.12.2026"
    // and "a.m." need them.
    lowered.replace(QLatin1Char(','), QStringLiteral(" "));
    return lowered.split(QRegularExpression(QStringLiteral(R"(\s+)")), Qt::SkipEmptyParts);
}

} // namespace

QList<Date> detectedNaturalLanguageDates(const QString &text, Date now, const TimeZone &in,
                                         const platform::Locale &locale) {
    const QStringList words = wordsOf(text);
    // Goes from left to right and stops at the first phrase. This lets "day after tomorrow" be
    // read whole from "day" before "tomorrow" could match alone, and means later dates in the text
    // are ignored.
    for (qsizetype start = 0; start < words.size(); ++start) {
        qsizetype end = start;
        const std::optional<Parsed> parsed = readPhrase(words, start, now, in, locale, end);
        if (!parsed)
            continue;
        if (parsed->moment)
            return {*parsed->moment};
        // A time without a day means today, even if that hour has already passed; a day without a
        // time becomes its noon.
        const Day day = parsed->day.value_or(Day::forDate(now, in));
        if (!parsed->time)
            return {day.noon(in)};
        return {momentOf(day, *parsed->time, in, locale)};
    }
    // The locale's own day texts ("13. Dez. 2026").
    if (const std::optional<Day> day = Day::withNaturalLanguage(text, in))
        return {day->noon(in)};
    return {};
}

// Fills in the current moment, zone and locale; the longer overload takes them as arguments, so it
// can be run for a fixed moment.
QList<Date> detectedNaturalLanguageDates(const QString &text) {
    return detectedNaturalLanguageDates(text, Date::now(), TimeZone::current(), platform::Locale::current());
}

} // namespace orvex
