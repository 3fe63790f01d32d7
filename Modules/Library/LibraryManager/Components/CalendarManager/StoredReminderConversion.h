#pragma once
#include "OndrixLibraryExport.h"
#include <QString>
#include <QStringList>
#include <optional>
#include "Platform/Dates/Date.h"

class QRegularExpression;

namespace platform {
struct DateComponents;
struct StoredCalendar;
struct StoredReminder;
class TimeZone;
} // namespace platform

namespace ondrix {

class CalendarManagerReminder;
enum class CalendarManagerReminderPriority : qint64;

/// The calendar manager's value of a store reminder: its identifiers, list,
/// title, dates, recorded zone, priority and flags. The device and the
/// embedded list only go into copies that reminder tags keep.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT CalendarManagerReminder reminderWithStoredReminder(const platform::StoredReminder &reminder,
                                                                 const std::optional<QString> &deviceIdentifier = std::nullopt,
                                                                 const platform::StoredCalendar *embeddedCalendar = nullptr);

/// Writes the reminder's values into a store item: title, priority (not
/// `hidden`, which leaves the item's), start and due fields in the
/// reminder's zone (whole days: year, month and day only; else to the
/// second with the zone, which also becomes the item's zone), one alarm at
/// a timed due date (none without a due date; a whole-day one keeps the
/// item's), and the completion date. List, notes, URL and the rest stay.
ONDRIX_LIBRARY_EXPORT void applyReminderValues(const CalendarManagerReminder &reminder, platform::StoredReminder &item);

/// The moment calendar fields stand for, read in their own zone, else in the
/// current one (Gregorian calendar); none without fields or when they make
/// no date.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT std::optional<platform::Date> dateOfComponents(const std::optional<platform::DateComponents> &components);
/// The zone the reminder's dates were recorded in: that of the due fields,
/// of the start fields, the item's own, else the current zone.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT platform::TimeZone recordedTimeZone(const platform::StoredReminder &reminder);
/// Whole days: the due fields (else the start fields) carry no hour, minute
/// or second; false without either.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT bool isAllDay(const platform::StoredReminder &reminder);
/// The order of store reminders: start (when both have one), then title
/// (localised standard comparison, when both have one), then identifier.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT bool storedReminderPrecedes(const platform::StoredReminder &a, const platform::StoredReminder &b);

/// The priority a stored iCalendar PRIORITY stands for: 1 to 4 high, 5
/// medium, 6 to 9 low, 0 none; a number outside 0 to 9 reads as none.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT CalendarManagerReminderPriority reminderPriority(int storedPriority);
/// The iCalendar PRIORITY written for a priority: high 1, medium 5, low 9,
/// none 0; none for `hidden`, which leaves the stored value as it was.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT std::optional<int> storedPriority(CalendarManagerReminderPriority priority);

/// The link to a reminder tag written into the reminder it scheduled:
/// "ondrix://reminder/" and the tag's identifier.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QString reminderLink(const QString &tagIdentifier);
/// Finds reminder links; capture 1 runs from the tag identifier to the last
/// word boundary of its line (greedy), so for a link that ends its line it
/// is the identifier. Made once.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT const QRegularExpression &reminderLinkExpression();
/// The tag identifiers that reminder links carry in the first 250 UTF-16
/// units of the notes (in order, repeats kept), then those of the URL that
/// the notes did not already give.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QStringList linkedTagIdentifiers(const std::optional<QString> &notes, const std::optional<QString> &url);
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QStringList linkedTagIdentifiers(const platform::StoredReminder &reminder);

} // namespace ondrix
