/*
 * Writes days and spans of days in the current locale and calendar through the platform's
 * formatters. A day is handed to a formatter as its noon in the same zone the formatter uses,
 * which keeps the moment well inside that day. The public helpers share dayFormatter for single
 * days and styleTemplate for layouts that a plain date style can't express, and they answer
 * noStyle with no text.
 */
#include "OrvexFoundation/Dates/DayTexts.h"

#include "Platform/Dates/DateIntervalFormatter.h"

namespace orvex::detail {

using platform::DateFormatter;

namespace {

DateFormatter dayFormatter(const platform::TimeZone &in, bool lowercase) {
    DateFormatter formatter = Day::dateFormatter(std::nullopt, in, Day::currentCalendarIdentifier(), platform::Locale::current());
    formatter.setFormattingContext(lowercase ? DateFormatter::Context::middleOfSentence : DateFormatter::Context::dynamic);
    return formatter;
}

} // namespace

QString styleTemplate(Day::Style style, bool includeWeekDay) {
    if (style == Day::Style::noStyle)
        return {};
    // Only the pattern is read and no date is formatted, so the zone has no bearing on the result.
    DateFormatter formatter = dayFormatter(platform::TimeZone::gmt(), false);
    formatter.setDateStyle(style);
    const QString pattern = formatter.dateFormat();
    QString letters;
    bool quoted = false;
    // Keeps field letters and drops spacing, punctuation and quoted literals: "d 'de' MMM y" gives
    // "dMMMy". A doubled quote flips the flag twice and so changes nothing.
    for (const QChar character : pattern) {
        if (character == QLatin1Char('\''))
            quoted = !quoted;
        else if (!quoted && character.isLetter())
            letters.append(character);
    }
    // A style whose pattern already has a weekday, such as the full one, must not get a second.
    if (includeWeekDay && !letters.contains(QLatin1Char('E')))
        letters += style == Day::Style::longStyle ? QStringLiteral("EEEE") : QStringLiteral("EEE");
    return letters;
}

std::optional<QString> relativeDayWord(const Day &day, Day::Style style, const platform::TimeZone &in, bool lowercase) {
    if (style == Day::Style::noStyle)
        return std::nullopt;
    // Only days near today can have a word; most calls end here cheaply.
    const int offset = day.days(Day::today(in));
    if (offset < -2 || offset > 2)
        return std::nullopt;
    DateFormatter formatter = dayFormatter(in, lowercase);
    formatter.setDateStyle(style);
    const platform::Date noon = day.noon(in);
    const QString plain = formatter.string(noon);
    formatter.setDoesRelativeDateFormatting(true);
    const QString relative = formatter.string(noon);
    // The formatter doesn't say whether it used a word, so the day is written twice, without and
    // with relative formatting. Equal texts mean the locale has no word for this day.
    if (relative == plain)
        return std::nullopt;
    return relative;
}

QString dayText(const Day &day, Day::Style style, const platform::TimeZone &in, bool includeWeekDay, bool lowercase) {
    if (style == Day::Style::noStyle)
        return {};
    DateFormatter formatter = dayFormatter(in, lowercase);
    // The full style brings its own weekday; the others need a pattern built from the template.
    if (includeWeekDay && style != Day::Style::fullStyle)
        formatter.setDateFormat(DateFormatter::dateFormat(styleTemplate(style, true), platform::Locale::current()));
    else
        formatter.setDateStyle(style);
    return formatter.string(day.noon(in));
}

QString dayIntervalText(const Day &first, const Day &last, Day::Style style, const platform::TimeZone &in,
                        bool includeWeekDay) {
    if (style == Day::Style::noStyle)
        return {};
    platform::DateIntervalFormatter formatter;
    formatter.setLocale(platform::Locale::current());
    formatter.setTimeZone(in);
    formatter.setCalendarIdentifier(Day::currentCalendarIdentifier());
    formatter.setDateTemplate(styleTemplate(style, includeWeekDay));
    return formatter.string(first.noon(in), last.noon(in));
}

} // namespace orvex::detail
