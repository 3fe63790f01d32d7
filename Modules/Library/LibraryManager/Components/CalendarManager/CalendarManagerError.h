#pragma once
#include "OndrixLibraryExport.h"
#include <memory>
#include <optional>
#include "LibraryManager/Components/CalendarManager/CalendarManagerCalendar.h"
#include "Models/CalendarManagerEvent.h"
#include "Models/CalendarManagerReminder.h"
#include "Platform/Core/Error.h"

namespace ondrix {

class Section;

/// Why the calendar manager could not link, change or look up an item.
/// Each case carries what it could not find.
class ONDRIX_LIBRARY_EXPORT CalendarManagerError : public platform::Error {
public:
    enum class Case {
        eventKitCalendarNotFound,
        eventKitCalendarNotEditable,
        eventKitEventNotFound,
        eventKitReminderNotFound,
        documentNotFound,
        paragraphNotFound,
        calendarsNotSetup,
    };

    /// The cached calendar that has no store calendar, when there is one.
    [[nodiscard]] static CalendarManagerError eventKitCalendarNotFound(const std::optional<CalendarManagerCalendar> &calendar);
    [[nodiscard]] static CalendarManagerError eventKitEventNotFound(const CalendarManagerEvent &event);
    [[nodiscard]] static CalendarManagerError eventKitReminderNotFound(const CalendarManagerReminder &reminder);
    /// The note whose project, or whose place in it, cannot be found.
    [[nodiscard]] static CalendarManagerError documentNotFound(const Section &section);

    [[nodiscard]] Case errorCase() const { return m_case; }
    [[nodiscard]] const std::optional<CalendarManagerCalendar> &calendar() const { return m_calendar; }
    [[nodiscard]] const std::optional<CalendarManagerEvent> &event() const { return m_event; }
    [[nodiscard]] const std::optional<CalendarManagerReminder> &reminder() const { return m_reminder; }
    [[nodiscard]] const std::shared_ptr<const Section> &section() const { return m_section; }
    [[nodiscard]] QString description() const override;

private:
    explicit CalendarManagerError(Case errorCase);

    Case m_case;
    std::optional<CalendarManagerCalendar> m_calendar;
    std::optional<CalendarManagerEvent> m_event;
    std::optional<CalendarManagerReminder> m_reminder;
    std::shared_ptr<const Section> m_section;
};

} // namespace ondrix
