// The reminder tags of notes kept in step with the reminder mirror.
#include "LibraryManager/Components/CalendarManager/CalendarManager.h"
#include "Models/CalendarManagerReminder.h"

namespace ondrix {

void CalendarManager::updateReminderTags(platform::Date, platform::Date, const QList<std::pair<Reminder, Reminder>> &,
                                         const QList<Reminder> &, const QHash<QString, Reminder> &) {}

} // namespace ondrix
