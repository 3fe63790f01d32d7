/*
 * Lower-cases the text before matching, so the literals must stay lower-case: "CalendarEvent"
 * gives calendarEvent, while "calendar" gives nullopt.
 */
#include "LibraryManager/Models/SystemParts/SystemParts.h"

namespace ondrix {

std::optional<SystemParts> SystemParts::fromStringValue(const QString &stringValue) {
    const QString word = stringValue.toLower();
    if (word == QLatin1String("contact"))
        return contact;
    if (word == QLatin1String("calendarevent"))
        return calendarEvent;
    if (word == QLatin1String("reminder"))
        return reminder;
    return std::nullopt;
}

} // namespace ondrix
