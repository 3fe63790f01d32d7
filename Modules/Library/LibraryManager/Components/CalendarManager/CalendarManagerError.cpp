/*
 * Builds the calendar manager's errors and turns them into text. Each factory fixes the case and
 * attaches the one object the error is about; description() later picks the wording by case and
 * adds that object's own description, or "nil" if none was attached.
 */
#include "LibraryManager/Components/CalendarManager/CalendarManagerError.h"

#include "Models/Section.h"

namespace ondrix {

// The base error receives the case as its integer code, so reordering the cases changes the codes.
CalendarManagerError::CalendarManagerError(Case errorCase)
    : Error(QStringLiteral("CalendarManagerError"), static_cast<int>(errorCase)), m_case(errorCase) {}

// The calendar may be absent, for a failure where none was known; the text then ends in "nil".
CalendarManagerError CalendarManagerError::eventKitCalendarNotFound(const std::optional<CalendarManagerCalendar> &calendar) {
    CalendarManagerError error(Case::eventKitCalendarNotFound);
    error.m_calendar = calendar;
    return error;
}

CalendarManagerError CalendarManagerError::eventKitEventNotFound(const CalendarManagerEvent &event) {
    CalendarManagerError error(Case::eventKitEventNotFound);
    error.m_event = event;
    return error;
}

CalendarManagerError CalendarManagerError::eventKitReminderNotFound(const CalendarManagerReminder &reminder) {
    CalendarManagerError error(Case::eventKitReminderNotFound);
    error.m_reminder = reminder;
    return error;
}

CalendarManagerError CalendarManagerError::documentNotFound(const Section &section) {
    CalendarManagerError error(Case::documentNotFound);
    // The section is copied into a shared constant object, so copies of the error share it and
    // later changes to the caller's section do not show.
    error.m_section = std::make_shared<const Section>(section);
    return error;
}

QString CalendarManagerError::description() const {
    switch (m_case) {
    case Case::eventKitCalendarNotFound:
        return QStringLiteral("No calendar in the calendar store for ") +
               (m_calendar ? m_calendar->description() : QStringLiteral("nil"));
    case Case::eventKitCalendarNotEditable:
        return QStringLiteral("The calendar cannot be changed: ") +
               (m_calendar ? m_calendar->description() : QStringLiteral("nil"));
    case Case::eventKitEventNotFound:
        return QStringLiteral("No event in the calendar store for ") +
               (m_event ? m_event->description() : QStringLiteral("nil"));
    case Case::eventKitReminderNotFound:
        return QStringLiteral("No reminder in the calendar store for ") +
               (m_reminder ? m_reminder->description() : QStringLiteral("nil"));
    case Case::documentNotFound:
        return QStringLiteral("No project holds ") + (m_section ? m_section->description() : QStringLiteral("nil"));
    case Case::paragraphNotFound: return QStringLiteral("No paragraph holds the tag");
    case Case::calendarsNotSetup: return QStringLiteral("The calendars are not set up");
    }
    // Reached only by a value outside the cases above.
    return {};
}

} // namespace ondrix
