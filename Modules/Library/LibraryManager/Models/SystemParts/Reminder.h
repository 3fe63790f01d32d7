#pragma once
#include "OndrixLibraryExport.h"
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <optional>
#include <type_traits>
#include "Platform/Dates/Date.h"

namespace platform {
class TimeZone;
}

namespace ondrix {

/// The keys of a reminder's property dictionary, in key order. The priority
/// has no key.
enum class ReminderProperty {
    identifier,
    storeIdentifier,
    calendarIdentifier,
    deviceIdentifier,
    localIdentifier,
    externalIdentifier,
    title,
    startDate,
    dueDate,
    completionDate,
    timeZoneIdentifier,
    location,
    url,
    isHidden,
    markedDeleted,
};
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QString rawValue(ReminderProperty key);
[[nodiscard]] ONDRIX_LIBRARY_EXPORT std::optional<ReminderProperty> fromRawValue(std::type_identity<ReminderProperty>, const QString &rawValue);

/// One reminder of a device's reminder store as that device saw it; not the
/// calendar manager's reminder value that notes link to. A plain value.
class ONDRIX_LIBRARY_EXPORT Reminder {
public:
    /// A fresh identifier, store "System" and the localised default title.
    Reminder();
    /// `init(withIdentifier:title:)`: the given identifier when there is one.
    Reminder(const std::optional<QString> &identifier, const QString &title);

    [[nodiscard]] static Reminder withPropertyDictionary(const QVariantMap &dictionary);

    [[nodiscard]] QString identifier() const { return m_identifier; }
    void setIdentifier(const QString &identifier) { m_identifier = identifier; }
    [[nodiscard]] QString storeIdentifier() const { return m_storeIdentifier; }
    void setStoreIdentifier(const QString &storeIdentifier) { m_storeIdentifier = storeIdentifier; }
    [[nodiscard]] std::optional<QString> calendarIdentifier() const { return m_calendarIdentifier; }
    void setCalendarIdentifier(const std::optional<QString> &calendarIdentifier) {
        m_calendarIdentifier = calendarIdentifier;
    }
    [[nodiscard]] std::optional<QString> deviceIdentifier() const { return m_deviceIdentifier; }
    void setDeviceIdentifier(const std::optional<QString> &deviceIdentifier) { m_deviceIdentifier = deviceIdentifier; }
    [[nodiscard]] std::optional<QString> localIdentifier() const { return m_localIdentifier; }
    void setLocalIdentifier(const std::optional<QString> &localIdentifier) { m_localIdentifier = localIdentifier; }
    [[nodiscard]] std::optional<QString> externalIdentifier() const { return m_externalIdentifier; }
    void setExternalIdentifier(const std::optional<QString> &externalIdentifier) {
        m_externalIdentifier = externalIdentifier;
    }
    [[nodiscard]] QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }
    [[nodiscard]] std::optional<platform::Date> startDate() const { return m_startDate; }
    void setStartDate(const std::optional<platform::Date> &startDate) { m_startDate = startDate; }
    [[nodiscard]] std::optional<platform::Date> dueDate() const { return m_dueDate; }
    void setDueDate(const std::optional<platform::Date> &dueDate) { m_dueDate = dueDate; }
    [[nodiscard]] std::optional<platform::Date> completionDate() const { return m_completionDate; }
    void setCompletionDate(const std::optional<platform::Date> &completionDate) { m_completionDate = completionDate; }
    [[nodiscard]] std::optional<QString> timeZoneIdentifier() const { return m_timeZoneIdentifier; }
    void setTimeZoneIdentifier(const std::optional<QString> &timeZoneIdentifier) {
        m_timeZoneIdentifier = timeZoneIdentifier;
    }
    [[nodiscard]] std::optional<QString> location() const { return m_location; }
    void setLocation(const std::optional<QString> &location) { m_location = location; }
    [[nodiscard]] std::optional<QUrl> url() const { return m_url; }
    void setUrl(const std::optional<QUrl> &url) { m_url = url; }
    /// Held by the value only: not stored, not read and not compared.
    [[nodiscard]] qint64 priority() const { return m_priority; }
    void setPriority(qint64 priority) { m_priority = priority; }
    [[nodiscard]] bool markedDeleted() const { return m_markedDeleted; }
    void setMarkedDeleted(bool markedDeleted) { m_markedDeleted = markedDeleted; }
    [[nodiscard]] bool isHidden() const { return m_isHidden; }
    void setIsHidden(bool isHidden) { m_isHidden = isHidden; }

    /// Whether a completion date is present.
    [[nodiscard]] bool isCompleted() const { return m_completionDate.has_value(); }

    /// The zone `timeZoneIdentifier` names; none without one or when it names
    /// no zone. Setting none clears the identifier.
    [[nodiscard]] std::optional<platform::TimeZone> timeZone() const;
    void setTimeZone(const std::optional<platform::TimeZone> &timeZone);

    [[nodiscard]] QVariantMap propertyDictionary() const;
    void setPropertyValues(const QVariantMap &dictionary);

    /// "Reminder - <identifier>: '<title>' - completed." or "… - open."
    [[nodiscard]] QString description() const;
    [[nodiscard]] QString debugDescription() const;

    /// Identifiers, then whole dictionaries (so the priority takes no part).
    friend ONDRIX_LIBRARY_EXPORT bool operator==(const Reminder &a, const Reminder &b);
    /// Title (numbers by value), then identifier.
    friend ONDRIX_LIBRARY_EXPORT bool operator<(const Reminder &a, const Reminder &b);
    friend bool operator>(const Reminder &a, const Reminder &b) { return b < a; }
    friend bool operator<=(const Reminder &a, const Reminder &b) { return !(b < a); }
    friend bool operator>=(const Reminder &a, const Reminder &b) { return !(a < b); }

private:
    QString m_identifier;
    QString m_storeIdentifier;
    std::optional<QString> m_calendarIdentifier;
    std::optional<QString> m_deviceIdentifier;
    std::optional<QString> m_localIdentifier;
    std::optional<QString> m_externalIdentifier;
    QString m_title;
    std::optional<platform::Date> m_startDate;
    std::optional<platform::Date> m_dueDate;
    std::optional<platform::Date> m_completionDate;
    std::optional<QString> m_timeZoneIdentifier;
    std::optional<QString> m_location;
    std::optional<QUrl> m_url;
    qint64 m_priority = 0;
    bool m_markedDeleted = false;
    bool m_isHidden = false;
};

[[nodiscard]] ONDRIX_LIBRARY_EXPORT size_t qHash(const Reminder &reminder, size_t seed = 0);

} // namespace ondrix
