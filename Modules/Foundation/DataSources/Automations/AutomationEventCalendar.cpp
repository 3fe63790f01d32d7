/*
 * Hands out an event calendar for automations through a maker function installed at run time. The
 * result is null when the library has no calendar manager or no maker is set.
 */
#include "DataSources/Automations/AutomationEventCalendar.h"
#include <atomic>
#include "LibraryManager/Components/CalendarManager/CalendarManager.h"
#include "LibraryManager/LibraryManager.h"

namespace ondrix {

AutomationEventCalendar::~AutomationEventCalendar() = default;

namespace {
std::atomic<AutomationEventCalendarMaker> installedMaker{nullptr};
} // namespace

void setAutomationEventCalendarMaker(AutomationEventCalendarMaker maker) { installedMaker.store(maker); }

std::shared_ptr<AutomationEventCalendar> automationEventCalendar(LibraryManager &library) {
    // The registry's entry counts only when it is a calendar manager.
    if (!library.component<CalendarManager>())
        return nullptr;
    // Loaded once, so the pointer tested is the one called even if another thread installs a
    // different maker meanwhile.
    const AutomationEventCalendarMaker maker = installedMaker.load();
    return maker ? maker(library) : nullptr;
}

} // namespace ondrix
