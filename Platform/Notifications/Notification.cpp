/*
 * Builds notifications whose object is a pointer or a value, and issues observer tokens from one
 * counter.
 */
#include "Platform/Notifications/Notification.h"

#include <atomic>

namespace platform {

Notification::Notification(QString name, NotificationObject object, QVariantMap userInfo)
    : m_name(std::move(name)), m_object(object), m_userInfo(std::move(userInfo)) {}

Notification Notification::withObjectValue(QString name, QVariant objectValue, QVariantMap userInfo) {
    Notification notification(std::move(name), nullptr, std::move(userInfo));
    notification.m_objectValue = std::move(objectValue);
    return notification;
}

NotificationToken NotificationToken::make() {
    static std::atomic<quint64> lastIdentifier{0};
    // Counting up first makes 1 the first identifier, as 0 marks an invalid token.
    return NotificationToken(++lastIdentifier);
}

} // namespace platform
