#pragma once
#include "OndrixLibraryExport.h"
#include <QSharedDataPointer>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <optional>
#include <type_traits>
#include "Platform/Dates/Date.h"

namespace platform {
class TimeZone;
}
namespace orvex {
class DayRange;
}

namespace ondrix {

/// The keys of a calendar event's property dictionary, in key order.
enum class CalendarEventProperty {
    identifier,
    storeIdentifier,
    calendarIdentifier,
    deviceIdentifier,
    localIdentifier,
    externalIdentifier,
    title,
    startDate,
    endDate,
    timeZoneIdentifier,
    isAllDay,
    isRecurrent,
    location,
    url,
    markedDeleted,
    isHidden,
};
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QString rawValue(CalendarEventProperty key);
[[nodiscard]] ONDRIX_LIBRARY_EXPORT std::optional<CalendarEventProperty> fromRawValue(std::type_identity<CalendarEventProperty>,
                                                                const QString &rawValue);

class CalendarEventProperties;

/// One event of a device's calendar store as that device saw it. Nothing
/// ties the fields together: the end may lie before the start and the time
/// zone identifier may name no zone.
class ONDRIX_LIBRARY_EXPORT CalendarEvent {
public:
    /// A fresh identifier, store "System", the default title and the present
    /// moment as start.
    CalendarEvent();
    /// `init(withIdentifier:title:startDate:endDate:timezone:)`; no zone
    /// leaves `timeZoneIdentifier` absent.
    CalendarEvent(const std::optional<QString> &identifier, const QString &title, platform::Date startDate,
                  platform::Date endDate, const std::optional<platform::TimeZone> &timezone);
    CalendarEvent(const CalendarEvent &);
    CalendarEvent(CalendarEvent &&) noexcept;
    CalendarEvent &operator=(const CalendarEvent &);
    CalendarEvent &operator=(CalendarEvent &&) noexcept;
    ~CalendarEvent();

    [[nodiscard]] static CalendarEvent withPropertyDictionary(const QVariantMap &dictionary);

    /// The localised default title, looked up once per process.
    [[nodiscard]] static QString defaultTitle();

    [[nodiscard]] QString identifier() const;
    void setIdentifier(const QString &identifier);
    [[nodiscard]] QString storeIdentifier() const;
    void setStoreIdentifier(const QString &storeIdentifier);
    [[nodiscard]] std::optional<QString> calendarIdentifier() const;
    void setCalendarIdentifier(const std::optional<QString> &calendarIdentifier);
    [[nodiscard]] std::optional<QString> deviceIdentifier() const;
    void setDeviceIdentifier(const std::optional<QString> &deviceIdentifier);
    [[nodiscard]] std::optional<QString> localIdentifier() const;
    void setLocalIdentifier(const std::optional<QString> &localIdentifier);
    [[nodiscard]] std::optional<QString> externalIdentifier() const;
    void setExternalIdentifier(const std::optional<QString> &externalIdentifier);
    [[nodiscard]] QString title() const;
    void setTitle(const QString &title);
    [[nodiscard]] platform::Date startDate() const;
    void setStartDate(platform::Date startDate);
    [[nodiscard]] std::optional<platform::Date> endDate() const;
    void setEndDate(const std::optional<platform::Date> &endDate);
    [[nodiscard]] std::optional<QString> timeZoneIdentifier() const;
    void setTimeZoneIdentifier(const std::optional<QString> &timeZoneIdentifier);
    [[nodiscard]] bool isAllDay() const;
    void setIsAllDay(bool isAllDay);
    [[nodiscard]] bool isRecurrent() const;
    void setIsRecurrent(bool isRecurrent);
    [[nodiscard]] std::optional<QString> location() const;
    void setLocation(const std::optional<QString> &location);
    [[nodiscard]] std::optional<QUrl> url() const;
    void setUrl(const std::optional<QUrl> &url);
    [[nodiscard]] bool markedDeleted() const;
    void setMarkedDeleted(bool markedDeleted);
    [[nodiscard]] bool isHidden() const;
    void setIsHidden(bool isHidden);

    /// The zone `timeZoneIdentifier` names; none without one or when it names
    /// no zone. Setting none clears the identifier.
    [[nodiscard]] std::optional<platform::TimeZone> timeZone() const;
    void setTimeZone(const std::optional<platform::TimeZone> &timeZone);

    /// The days the event covers, read in the current time zone.
    [[nodiscard]] orvex::DayRange dayRange() const;
    /// Sets the start and end to the range's first and last moments in the
    /// event's own zone (the current zone when it has none it can name); the
    /// end is present afterwards.
    void setDayRange(const orvex::DayRange &dayRange);

    [[nodiscard]] QVariantMap propertyDictionary() const;
    void setPropertyValues(const QVariantMap &dictionary);

    /// "CalendarEvent - <identifier>: '<title>' - <start in UTC>."
    [[nodiscard]] QString description() const;
    [[nodiscard]] QString debugDescription() const;

    /// Same storage; else identifiers, local and external identifiers, start
    /// dates, then whole dictionaries.
    friend ONDRIX_LIBRARY_EXPORT bool operator==(const CalendarEvent &a, const CalendarEvent &b);
    /// Start date, then title (numbers by value), then identifier.
    friend ONDRIX_LIBRARY_EXPORT bool operator<(const CalendarEvent &a, const CalendarEvent &b);
    friend bool operator>(const CalendarEvent &a, const CalendarEvent &b) { return b < a; }
    friend bool operator<=(const CalendarEvent &a, const CalendarEvent &b) { return !(b < a); }
    friend bool operator>=(const CalendarEvent &a, const CalendarEvent &b) { return !(a < b); }

    [[nodiscard]] bool sharesStorage(const CalendarEvent &other) const { return d == other.d; }

private:
    QSharedDataPointer<CalendarEventProperties> d;
};

[[nodiscard]] ONDRIX_LIBRARY_EXPORT size_t qHash(const CalendarEvent &event, size_t seed = 0);

} // namespace ondrix
