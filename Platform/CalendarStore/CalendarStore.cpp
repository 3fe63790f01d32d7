#include "Platform/CalendarStore/CalendarStore.h"
#include "Platform/Notifications/NotificationCenter.h"

namespace platform {

const QString CalendarStore::changedNotification = QStringLiteral("CalendarStoreChangedNotification");

CalendarStore::~CalendarStore() = default;

void CalendarStore::postChanged() {
    NotificationCenter::defaultCenter().post(changedNotification, this);
}

} // namespace platform
