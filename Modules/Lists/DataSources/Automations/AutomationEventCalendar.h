#pragma once
#include "OndrixListsExport.h"
#include <QList>
#include <memory>

namespace platform {
class Date;
}

namespace ondrix {

class CalendarManagerEvent;
class LibraryManager;
class Section;

/// What linking a note to a calendar event needs of the library's calendar
/// manager: the events of a span and the two link writes. Each call blocks
/// until the manager's queues have done the work.
class ONDRIX_LISTS_EXPORT AutomationEventCalendar {
public:
    virtual ~AutomationEventCalendar();

    /// The events in [between, and) of every enabled calendar, in the
    /// manager's default order (all-day first, then start ascending, end
    /// descending, title); none without calendar access or when the fetch
    /// fails (the manager logs why).
    [[nodiscard]] virtual QList<CalendarManagerEvent> events(platform::Date between, platform::Date and_) = 0;
    /// Writes the note's link into the event in the system calendar and
    /// saves the event, on the manager's event-store queue; throws.
    virtual void insertLinkInCalendar(const Section &to, const CalendarManagerEvent &forEvent) = 0;
    /// Removes the note's link from the event, on the same queue; throws.
    virtual void removeLinkInCalendar(const Section &to, const CalendarManagerEvent &forEvent) = 0;
};

/// The event calendar of a library, over its calendar manager; none when
/// the library has no calendar manager.
[[nodiscard]] ONDRIX_LISTS_EXPORT std::shared_ptr<AutomationEventCalendar> automationEventCalendar(LibraryManager &library);

} // namespace ondrix
