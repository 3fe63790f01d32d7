#pragma once
#include "OndrixNoteTextExport.h"
#include <QString>
#include <optional>
#include "Models/CalendarManagerReminder.h"

namespace ondrix {

/// Where note text finds reminder lists and has reminders scheduled. The
/// style sheets pass these requests on to the calendar code of their host;
/// a style sheet without one answers nothing.
class ONDRIX_NOTE_TEXT_EXPORT CalendarRepository {
public:
    virtual ~CalendarRepository();
    /// The identifier of the reminder list with that name, or none.
    [[nodiscard]] virtual std::optional<QString> reminderList(const QString &withName) = 0;
    /// The reminder as scheduled for its place in the text, or none when it
    /// could not be scheduled.
    [[nodiscard]] virtual std::optional<CalendarManagerReminder> scheduledReminder(
        const CalendarManagerReminder &reminder, const QString &forTagIdentifier) = 0;
    virtual void addLinkToReminder(const CalendarManagerReminder &reminder, const QString &forTagIdentifier) = 0;
};

} // namespace ondrix
