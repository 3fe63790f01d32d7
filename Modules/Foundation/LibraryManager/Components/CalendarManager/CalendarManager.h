#pragma once
#include "LibraryManager/LibraryComponent.h"

namespace ondrix {

/// The component that mirrors the system's calendar events and reminders
/// (kind `calendarManager`). It keeps "CalendarEvents.db", "Reminders.db"
/// and "Calendars.plist" in the library folder "CachedInfo".
class CalendarManager : public LibraryComponent {
public:
    static constexpr LibraryComponentType componentType = LibraryComponentType::calendarManager;

    ~CalendarManager() override;

    [[nodiscard]] LibraryComponentType libraryComponentType() const override { return componentType; }

protected:
    CalendarManager() = default;
};

} // namespace ondrix
