/*
 * Gives calendar events their starting values and converts between a time zone and its identifier,
 * which is the only form kept.
 */
#include "Models/CalendarEventFields.h"

#include "Models/CalendarManagerEvent.h"
#include "Models/DocumentPart.h"
#include "Platform/Dates/TimeZone.h"

namespace ondrix {

CalendarEventFields::CalendarEventFields()
    : identifier(newRecordIdentifier()), title(CalendarManagerEvent::defaultTitle()), startDate(platform::Date::now()) {}

std::optional<platform::TimeZone> CalendarEventFields::timeZone() const {
    if (!timeZoneIdentifier)
        return std::nullopt;
    return platform::TimeZone::withIdentifier(*timeZoneIdentifier);
}

void CalendarEventFields::setTimeZone(const std::optional<platform::TimeZone> &timeZone) {
    // An absent zone clears the identifier, so timeZone() then returns none.
    timeZoneIdentifier = timeZone ? std::optional<QString>(timeZone->identifier()) : std::nullopt;
}

} // namespace ondrix
