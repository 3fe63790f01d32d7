#include "DataSources/Automations/AutomationEventCalendar.h"
#include "LibraryManager/Components/CalendarManager/CalendarManager.h"
#include "LibraryManager/LibraryManager.h"
#include "Platform/Dates/Date.h"

namespace ondrix {

AutomationEventCalendar::~AutomationEventCalendar() = default;

namespace {

/// The calendar manager's mirror for the search, its store writes for the
/// links; the manager blocks until its queues have done the work.
class CalendarManagerEventCalendar final : public AutomationEventCalendar {
public:
    explicit CalendarManagerEventCalendar(std::shared_ptr<CalendarManager> manager) : m_manager(std::move(manager)) {}

    QList<CalendarManagerEvent> events(platform::Date between, platform::Date and_) override {
        // The mirror is kept by the passes of a program that stays open; one
        // opened for this link alone has made none, so the store's calendars
        // and the searched days are brought into the mirror first.
        m_manager->syncCalendarsWithEventStore();
        m_manager->syncEventsWithEventStore(between, and_, false);
        m_manager->waitForPasses();
        return m_manager->eventsBetween(between, and_);
    }
    void insertLinkInCalendar(const Section &to, const CalendarManagerEvent &forEvent) override {
        m_manager->insertLinkInCalendar(to, forEvent);
    }
    void removeLinkInCalendar(const Section &to, const CalendarManagerEvent &forEvent) override {
        m_manager->removeLinkInCalendar(to, forEvent);
    }

private:
    std::shared_ptr<CalendarManager> m_manager;
};

} // namespace

std::shared_ptr<AutomationEventCalendar> automationEventCalendar(LibraryManager &library) {
    // The registry's entry counts only when it is a calendar manager.
    auto manager = library.component<CalendarManager>();
    if (!manager)
        return nullptr;
    return std::make_shared<CalendarManagerEventCalendar>(std::move(manager));
}

} // namespace ondrix
