#pragma once
#include <QtGlobal>
#include "LibraryManager/LibraryComponent.h"

namespace ondrix {

/// The component that mirrors the system's calendar events and reminders
/// (kind `calendarManager`). It keeps "CalendarEvents.db", "Reminders.db"
/// and "Calendars.plist" in the library folder "CachedInfo".
class CalendarManager : public LibraryComponent {
public:
    // The values the manager mirrors; notes, tags and inline metadata hold
    // them, so they are defined in their own headers
    // (CalendarManagerEvent.h, CalendarManagerReminder.h).
    enum class EventProperty;
    class EventProperties;
    class Event;
    enum class ReminderProperty;
    enum class ReminderPriority : qint64;
    class ReminderProperties;
    class Reminder;

    static constexpr LibraryComponentType componentType = LibraryComponentType::calendarManager;

    ~CalendarManager() override;

    [[nodiscard]] LibraryComponentType libraryComponentType() const override { return componentType; }

protected:
    CalendarManager() = default;
};

} // namespace ondrix
