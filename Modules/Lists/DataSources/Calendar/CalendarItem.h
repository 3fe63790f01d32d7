#pragma once
#include "OndrixListsExport.h"
#include <QString>
#include <optional>
#include <variant>
#include "Models/CalendarManagerEvent.h"
#include "Models/CalendarManagerReminder.h"

namespace ondrix {

/// One item of the calendar list: an event or a reminder of the calendar
/// manager's mirror. Equal when both are the same kind and equal values;
/// hashed by identifier, as the two values are.
class ONDRIX_LISTS_EXPORT CalendarItem {
public:
    CalendarItem(const CalendarManagerEvent &event) : m_value(event) {}           // NOLINT(google-explicit-constructor)
    CalendarItem(const CalendarManagerReminder &reminder) : m_value(reminder) {}  // NOLINT(google-explicit-constructor)

    [[nodiscard]] bool isEvent() const { return std::holds_alternative<CalendarManagerEvent>(m_value); }
    [[nodiscard]] bool isReminder() const { return std::holds_alternative<CalendarManagerReminder>(m_value); }
    [[nodiscard]] const CalendarManagerEvent *event() const { return std::get_if<CalendarManagerEvent>(&m_value); }
    [[nodiscard]] const CalendarManagerReminder *reminder() const {
        return std::get_if<CalendarManagerReminder>(&m_value);
    }
    [[nodiscard]] QString identifier() const;

    friend bool operator==(const CalendarItem &a, const CalendarItem &b) { return a.m_value == b.m_value; }

private:
    std::variant<CalendarManagerEvent, CalendarManagerReminder> m_value;
};

[[nodiscard]] ONDRIX_LISTS_EXPORT size_t qHash(const CalendarItem &item, size_t seed = 0);

} // namespace ondrix
