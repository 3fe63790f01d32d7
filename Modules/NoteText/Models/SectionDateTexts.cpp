/*
 * Builds the display texts of a note's schedule from its day range in the current time zone, its
 * start and end instants and the localised texts. The relative text splits into an all-day path,
 * which compares whole days with today, and a timed path, which compares instants with now. The
 * other three texts share one formatter routine and differ by the FormattedText they pass to it.
 * Where the start or end instant is missing, the timed and formatted paths fall back to naming
 * days alone.
 */
#include "Models/SectionDateTexts.h"

#include <QVariantList>
#include "Core/FoundationBundle.h"
#include "Models/Section.h"
#include "OrvexFoundation/Dates/DateFunctions.h"
#include "OrvexFoundation/Dates/Day.h"
#include "OrvexFoundation/Dates/DayRange.h"
#include "OrvexFoundation/Text/Localization.h"
#include "Platform/Dates/DateFormatter.h"
#include "Platform/Core/Locale.h"
#include "Platform/Dates/TimeZone.h"

namespace ondrix {

using orvex::Day;
using orvex::DayRange;
using platform::Date;
using platform::TimeZone;
using Style = platform::DateFormatter::Style;

namespace {

QString text(const char *key) {
    return orvex::localized(QString::fromLatin1(key), foundationBundle());
}

QString text(const char *key, const QVariantList &arguments) {
    return orvex::localized(QString::fromLatin1(key), arguments, foundationBundle());
}

// The zone the schedule was recorded in; the current one when the note names
// none or a zone the system does not know.
TimeZone recordedTimeZone(const Section &section) {
    if (const std::optional<QString> identifier = section.timeZoneIdentifier()) {
        if (std::optional<TimeZone> zone = TimeZone::withIdentifier(*identifier))
            return *zone;
    }
    return TimeZone::current();
}

QString lastDayInWords(const DayRange &range, const TimeZone &current) {
    return range.end().naturalLanguageStringValue(Style::mediumStyle, current, false, true);
}

QString rangeTextWithWeekday(const DayRange &range, const TimeZone &current) {
    return range.rangeString(Style::mediumStyle, current, true, false);
}

// Outside the range the days are named as recorded; inside it the text depends on where today
// falls. For 3 to 5 May, the 3rd gives the first-day text, the 4th the ongoing one and the 5th the
// one for ending today. The end is tested before the start, so a single day never reaches the last
// return.
QString relativeAllDayString(const Section &section, const DayRange &range, const Day &today, const TimeZone &current) {
    if (!range.contains(today))
        return section.dayRangeInRecordedTimeZone().value_or(range).rangeString(Style::mediumStyle, current, true, false);
    if (range.end() == today)
        return range.isSingleDay() ? text("models.todayRelativeDate") : text("models.endsTodayRelativeDate");
    return text(range.start() == today ? "models.todayEndsAtTimeRelativeDate" : "models.ongoingEndsAtTimeRelativeDate",
                {lastDayInWords(range, current)});
}

// The cases run ended, under way, not yet started, and each relies on the earlier ones having
// returned.
QString relativeTimedString(const DayRange &range, Date start, Date end, const Day &today, const TimeZone &current) {
    if (end < Date::now()) {
        // Intervals to past instants are negative: an end 45 seconds ago gives -45 and counts as
        // just ended, while one 90 seconds ago gives -90 and goes on to the next test.
        if (end.timeIntervalSinceNow() > -60)
            return text("models.justEndedRelativeDate");
        if (today.contains(end, current))
            return text("models.endedEarlierTodayRelativeDate", {orvex::timeIntervalSinceNowString(end)});
        if (range.isSingleDay())
            return text("models.dayRangeStartTimeRelativeDate",
                        {rangeTextWithWeekday(range, current), orvex::timeString(start)});
        return range.rangeString(Style::mediumStyle, current, false, false);
    }
    if (start < Date::now()) {
        // Tested before the day of the end, so a note that ends in half a minute, just past
        // midnight, is about to end rather than ending on another day.
        if (end.timeIntervalSinceNow() < 60)
            return text("models.aboutToEndRelativeDate");
        if (today.contains(end, current))
            return text("models.onNowEndingSoonRelativeDate", {orvex::timeIntervalSinceNowString(end)});
        return text("models.onNowEndingAnotherDayRelativeDate", {lastDayInWords(range, current), orvex::timeString(end)});
    }
    const double untilStart = start.timeIntervalSinceNow();
    if (untilStart < 60)
        return text("models.aboutToStartRelativeDate");
    // At 08:00, a start at 18:00 is 36000 seconds away and shown as a clock time; a start at 16:30
    // is 30600 seconds away and shown as the time left.
    if (today.contains(start, current)) {
        // Nine hours, although the texts speak of eight.
        if (untilStart >= 32400)
            return text("models.longerThanEightHoursRelativeDate", {orvex::timeString(start)});
        return text("models.withinEightHoursRelativeDate", {orvex::timeIntervalSinceNowString(start)});
    }
    if (range.isSingleDay())
        return text("models.singleDayRelativeDate", {rangeTextWithWeekday(range, current), orvex::timeString(start)});
    return range.rangeString(Style::mediumStyle, current, false, false);
}

enum class FormattedText { compact, absolute, full };

QString formattedDateString(const Section &section, FormattedText kind) {
    const std::optional<DayRange> range = section.dayRangeInCurrentTimeZone();
    if (!range)
        return {};
    const Style style = kind == FormattedText::compact    ? Style::shortStyle
                        : kind == FormattedText::absolute ? Style::mediumStyle
                                                          : Style::fullStyle;
    const TimeZone current = TimeZone::current();
    const bool isAllDay = section.isAllDay();
    if (kind == FormattedText::compact && isAllDay && range->contains(Day::today(current)) && range->isSingleDay())
        return text("models.todayDate");
    const std::optional<Date> start = section.startDate();
    const std::optional<Date> end = section.endDate();
    if (!start || !end)
        return range->absoluteRangeString(style, current, false);

    platform::DateFormatter formatter =
        Day::dateFormatter(std::nullopt, current, Day::currentCalendarIdentifier(), platform::Locale::current());
    formatter.setDateStyle(style);
    formatter.setTimeStyle(Style::noStyle);
    if (*start == *end)
        return formatter.string(*start);
    // Several days are written as a range without times. For an all-day note they are the days of
    // the recorded zone, or those of the current zone when the recorded ones are not available.
    if (!range->isSingleDay()) {
        const DayRange shown = isAllDay ? section.dayRangeInRecordedTimeZone().value_or(*range) : *range;
        return kind == FormattedText::absolute ? shown.absoluteRangeString(style, current, false)
                                               : shown.rangeString(style, current, false, false);
    }
    formatter.setDateStyle(style);
    QString single;
    if (!isAllDay) {
        formatter.setTimeStyle(Style::shortStyle);
        const QString startText = formatter.string(*start);
        // The same formatter wrote the date and start time just before; dropping the date style
        // now leaves the end as a time only, so the day is not named twice.
        formatter.setDateStyle(Style::noStyle);
        single = text("models.absoluteDateRange", {startText, formatter.string(*end)});
    } else {
        formatter.setTimeStyle(Style::noStyle);
        // An all-day date belongs to the zone it was recorded in: midnight on 4 May in Tokyo is
        // still 3 May in London, and the current zone would name the wrong day.
        formatter.setTimeZone(recordedTimeZone(section));
        single = formatter.string(*start);
    }
    if (kind == FormattedText::absolute)
        return range->start().weekdayAbbreviation() + QLatin1Char(' ') + single;
    return single;
}

} // namespace

QString relativeDateString(const Section &section) {
    const std::optional<DayRange> range = section.dayRangeInCurrentTimeZone();
    if (!range)
        return {};
    const TimeZone current = TimeZone::current();
    const Day today = Day::today(current);
    // The all-day path works on days alone, so it is taken before the instants are read and needs
    // neither of them.
    if (section.isAllDay())
        return relativeAllDayString(section, *range, today, current);
    const std::optional<Date> start = section.startDate();
    const std::optional<Date> end = section.endDate();
    if (!start || !end)
        return range->rangeString(Style::mediumStyle, current, false, false);
    return relativeTimedString(*range, *start, *end, today, current);
}

QString compactDateString(const Section &section) {
    return formattedDateString(section, FormattedText::compact);
}

QString absoluteDateString(const Section &section) {
    return formattedDateString(section, FormattedText::absolute);
}

QString fullDateString(const Section &section) {
    return formattedDateString(section, FormattedText::full);
}

} // namespace ondrix
