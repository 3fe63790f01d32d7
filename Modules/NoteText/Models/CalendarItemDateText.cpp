/*
 * Turns a moment into localised display text by rendering the day and, for a timed item, fitting
 * day and time into one translated label.
 */
#include "Models/CalendarItemDateText.h"
#include <QVariantList>
#include "Core/FoundationBundle.h"
#include "OrvexFoundation/Dates/Day.h"
#include "OrvexFoundation/Dates/Time.h"
#include "OrvexFoundation/Text/Localization.h"
#include "Platform/Dates/TimeZone.h"

namespace ondrix {

QString calendarItemDateText(platform::Date date, bool isAllDay) {
    using Style = orvex::Day::Style;
    // The zone is read once so that the day and the time are worked out in the same one.
    const platform::TimeZone zone = platform::TimeZone::current();
    const QString day = orvex::Day::forDate(date, zone).naturalLanguageStringValue(Style::mediumStyle, zone, false, false);
    if (isAllDay)
        return day;
    const QString time = orvex::Time::forDate(date, zone).stringValue(Style::shortStyle, zone);
    return orvex::localized(QStringLiteral("calendarManager.dayAtTimeLabel"), QVariantList{day, time}, foundationBundle());
}

} // namespace ondrix
