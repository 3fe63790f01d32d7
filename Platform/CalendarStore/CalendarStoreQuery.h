#pragma once
#include "OndrixCalendarStoreExport.h"
#include <QStringList>
#include <optional>
#include "Platform/Dates/Date.h"

namespace platform {

/// Events (occurrences expanded) overlapping [startDate, endDate) in the given
/// calendars; none given means every calendar. An event of no length counts
/// when it starts inside the range.
struct ONDRIX_CALENDAR_STORE_EXPORT EventRangeQuery {
    Date startDate;
    Date endDate;
    std::optional<QStringList> calendarIdentifiers;
};

/// Reminders in the given calendars: the incomplete ones whose due date lies
/// in [startDate, endDate), or the completed ones whose completion date does.
/// An open end takes everything on that side; with both ends open, the
/// incomplete query also answers reminders without a due date.
struct ONDRIX_CALENDAR_STORE_EXPORT ReminderQuery {
    enum class Kind { incomplete, completed };
    Kind kind = Kind::incomplete;
    std::optional<Date> startDate;
    std::optional<Date> endDate;
    std::optional<QStringList> calendarIdentifiers;
};

} // namespace platform
