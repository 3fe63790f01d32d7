/*
 * Reads and writes a calendar field picked at run time: one switch turns the unit into a pointer
 * to member, and both accessors go through it, so they cannot disagree on the field.
 */
#include "Platform/Dates/DateComponents.h"

namespace platform {

namespace {

std::optional<int> DateComponents::*member(CalendarComponent component) {
    switch (component) {
    case CalendarComponent::era: return &DateComponents::era;
    case CalendarComponent::year: return &DateComponents::year;
    case CalendarComponent::month: return &DateComponents::month;
    case CalendarComponent::day: return &DateComponents::day;
    case CalendarComponent::hour: return &DateComponents::hour;
    case CalendarComponent::minute: return &DateComponents::minute;
    case CalendarComponent::second: return &DateComponents::second;
    case CalendarComponent::nanosecond: return &DateComponents::nanosecond;
    case CalendarComponent::weekday: return &DateComponents::weekday;
    case CalendarComponent::weekdayOrdinal: return &DateComponents::weekdayOrdinal;
    case CalendarComponent::quarter: return &DateComponents::quarter;
    case CalendarComponent::weekOfMonth: return &DateComponents::weekOfMonth;
    case CalendarComponent::weekOfYear: return &DateComponents::weekOfYear;
    case CalendarComponent::yearForWeekOfYear: return &DateComponents::yearForWeekOfYear;
    // Holds a TimeZone rather than an int, so this pointer type cannot refer to it.
    case CalendarComponent::timeZone: return nullptr;
    }
    // Reached by a value that equals no single enumerator, such as year and month combined (4 | 8
    // = 12).
    return nullptr;
}

} // namespace

std::optional<int> DateComponents::value(CalendarComponent component) const {
    const auto field = member(component);
    // Empty means either an unset field or a unit without an int field.
    return field ? this->*field : std::nullopt;
}

void DateComponents::setValue(std::optional<int> value, CalendarComponent component) {
    // An empty value clears the field; a unit without an int field changes nothing.
    if (const auto field = member(component))
        this->*field = value;
}

} // namespace platform
