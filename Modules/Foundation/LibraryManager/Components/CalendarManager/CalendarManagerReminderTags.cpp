// The reminder tags of notes kept in step with the reminder mirror.
#include "LibraryManager/Components/CalendarManager/CalendarManager.h"
#include "LibraryManager/Components/CalendarManager/CalendarItemMatching.h"
#include "Models/CalendarManagerReminder.h"

namespace ondrix {

// The comparing is left to matchCalendarItem(); this method adds only the way to find a calendar
// by its identifier. The result is empty when there is no match.
std::optional<CalendarManager::Reminder> CalendarManager::match(const Reminder &reminder,
                                                                const QList<Reminder> &candidates) const {
    // The callback captures this, so it may be used only while the manager exists.
    return matchCalendarItem(reminder, candidates, [this](const QString &identifier) { return calendar(identifier); });
}

void CalendarManager::updateReminderTags(platform::Date, platform::Date, const QList<std::pair<Reminder, Reminder>> &,
                                         const QList<Reminder> &, const QHash<QString, Reminder> &) {}

} // namespace ondrix
