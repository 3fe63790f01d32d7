#pragma once
#include "OndrixLibraryExport.h"
#include <QList>
#include <QStringList>
#include "LibraryManager/Components/CalendarManager/CalendarManagerEventManifestEntry.h"
#include "LibraryManager/Components/CalendarManager/CalendarManagerReminderManifestEntry.h"
#include "LibraryManager/Manifest/ManifestEntry.h"

namespace ondrix {

template <ManifestEntry Entry>
class Manifest;
class CalendarManagerEvent;
class CalendarManagerReminder;
class CalendarItemQuery;

using CalendarEventManifest = Manifest<CalendarManagerEventManifestEntry>;
using CalendarReminderManifest = Manifest<CalendarManagerReminderManifestEntry>;

// The four operations the calendar manager runs on its two mirrors. Each
// runs synchronously and throws what the manifest throws; the owner keeps
// every use of one manifest on that manifest's queue.

/// The stored items with these identifiers, one per identifier even when a
/// row was stored twice (the first row in store order answers).
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QList<CalendarManagerEvent> items(const CalendarEventManifest &manifest, const QStringList &identifiers);
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QList<CalendarManagerReminder> items(const CalendarReminderManifest &manifest,
                                                   const QStringList &identifiers);
/// The stored items the query selects, in its order, at most its limit.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QList<CalendarManagerEvent> items(const CalendarEventManifest &manifest, const CalendarItemQuery &query);
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QList<CalendarManagerReminder> items(const CalendarReminderManifest &manifest,
                                                   const CalendarItemQuery &query);
/// One new row per item; an item without a calendar identifier is left out.
ONDRIX_LIBRARY_EXPORT void insertItems(CalendarEventManifest &manifest, const QList<CalendarManagerEvent> &events);
ONDRIX_LIBRARY_EXPORT void insertItems(CalendarReminderManifest &manifest, const QList<CalendarManagerReminder> &reminders);
/// Removes every row whose identifier is one of these.
ONDRIX_LIBRARY_EXPORT void deleteItems(CalendarEventManifest &manifest, const QStringList &identifiers);
ONDRIX_LIBRARY_EXPORT void deleteItems(CalendarReminderManifest &manifest, const QStringList &identifiers);

} // namespace ondrix
