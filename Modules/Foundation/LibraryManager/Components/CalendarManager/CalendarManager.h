#pragma once
#include <QtGlobal>
#include "LibraryManager/LibraryComponent.h"

namespace ondrix {

enum class CalendarManagerEventProperty;
class CalendarManagerEvent;
enum class CalendarManagerReminderProperty;
enum class CalendarManagerReminderPriority : qint64;
class CalendarManagerReminder;

/// The component that mirrors the system's calendar events and reminders
/// (kind `calendarManager`). It keeps "CalendarEvents.db", "Reminders.db"
/// and "Calendars.plist" in the library folder "CachedInfo".
class CalendarManager : public LibraryComponent {
public:
    // The values the manager mirrors; notes, tags and inline metadata hold
    // them, so they are defined beside those records
    // (Models/CalendarManagerEvent.h, Models/CalendarManagerReminder.h).
    using EventProperty = CalendarManagerEventProperty;
    using Event = CalendarManagerEvent;
    using ReminderProperty = CalendarManagerReminderProperty;
    using ReminderPriority = CalendarManagerReminderPriority;
    using Reminder = CalendarManagerReminder;

    static constexpr LibraryComponentType componentType = LibraryComponentType::calendarManager;

    ~CalendarManager() override;

    [[nodiscard]] LibraryComponentType libraryComponentType() const override { return componentType; }

protected:
    CalendarManager() = default;
};

} // namespace ondrix
