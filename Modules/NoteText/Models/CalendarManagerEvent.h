#pragma once
#include "OndrixNoteTextExport.h"
#include <QSharedDataPointer>
#include <QString>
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

// The calendar manager's event value (`CalendarManager::Event`) and its keys.
// Notes, tags and inline metadata hold them, so they live beside those
// records rather than inside the component.

/// The keys of an event's property dictionary, in key order.
enum class CalendarManagerEventProperty {
    identifier,
    calendarIdentifier,
    externalIdentifier,
    deviceIdentifier,
    title,
    startDate,
    endDate,
    timeZoneIdentifier,
    isAllDay,
    isRecurrent,
    calendarProperties,
};
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT QString rawValue(CalendarManagerEventProperty key);
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT std::optional<CalendarManagerEventProperty> fromRawValue(std::type_identity<CalendarManagerEventProperty>, const QString &rawValue);


/// One event of the user's calendars as the calendar manager mirrors it. A
/// note that is linked to an event keeps the event's property dictionary, so
/// its keys and value kinds are a stored format.
class CalendarManagerEventProperties;

class ONDRIX_NOTE_TEXT_EXPORT CalendarManagerEvent {
public:
    /// A fresh identifier, the default title and the present moment as start.
    CalendarManagerEvent();
    CalendarManagerEvent(const CalendarManagerEvent &);
    CalendarManagerEvent(CalendarManagerEvent &&) noexcept;
    CalendarManagerEvent &operator=(const CalendarManagerEvent &);
    CalendarManagerEvent &operator=(CalendarManagerEvent &&) noexcept;
    ~CalendarManagerEvent();

    [[nodiscard]] static CalendarManagerEvent withPropertyDictionary(const QVariantMap &dictionary);

    /// The localised default title, looked up once.
    [[nodiscard]] static QString defaultTitle();

    [[nodiscard]] QString identifier() const;
    void setIdentifier(const QString &identifier);
    [[nodiscard]] std::optional<QString> calendarIdentifier() const;
    void setCalendarIdentifier(const std::optional<QString> &calendarIdentifier);
    [[nodiscard]] std::optional<QString> externalIdentifier() const;
    void setExternalIdentifier(const std::optional<QString> &externalIdentifier);
    [[nodiscard]] std::optional<QString> deviceIdentifier() const;
    void setDeviceIdentifier(const std::optional<QString> &deviceIdentifier);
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
    /// The property dictionary of the event's calendar, embedded so that the
    /// calendar can be shown without the event store.
    [[nodiscard]] std::optional<QVariantMap> calendarProperties() const;
    void setCalendarProperties(const std::optional<QVariantMap> &calendarProperties);

    /// The zone `timeZoneIdentifier` names; none without an identifier or
    /// when it names no zone.
    [[nodiscard]] std::optional<platform::TimeZone> timeZone() const;
    void setTimeZone(const std::optional<platform::TimeZone> &timeZone);

    /// The start for display: the day in the medium style (current zone),
    /// and for a timed event the short time after it ("<day> at <time>").
    /// The recorded zone plays no part. Never none.
    [[nodiscard]] std::optional<QString> startDateString() const;
    /// The end in the same form; none without an end.
    [[nodiscard]] std::optional<QString> endDateString() const;
    /// The days the event covers in the zone it was recorded in, or in the
    /// current zone when it names none or an unknown one. Always present.
    [[nodiscard]] std::optional<orvex::DayRange> dayRangeInRecordedTimeZone() const;
    /// The days the event covers in the current zone.
    [[nodiscard]] orvex::DayRange dayRange() const;

    /// The identifier of the recurring series an occurrence belongs to: the
    /// part before "[R]" when the identifier holds exactly one "[R]".
    [[nodiscard]] std::optional<QString> recurrenceIdentifier() const;
    [[nodiscard]] static std::optional<QString> recurrenceIdentifier(const QString &forIdentifier);

    [[nodiscard]] QVariantMap propertyDictionary() const;
    void setPropertyValues(const QVariantMap &dictionary);

    /// "Event - <identifier>: '<title>' - <start in UTC>."
    [[nodiscard]] QString description() const;
    [[nodiscard]] QString debugDescription() const;

    /// Same storage; else identifiers, start dates, then whole dictionaries.
    friend ONDRIX_NOTE_TEXT_EXPORT bool operator==(const CalendarManagerEvent &a, const CalendarManagerEvent &b);
    /// Start date, then title (localised standard comparison), then identifier.
    friend ONDRIX_NOTE_TEXT_EXPORT bool operator<(const CalendarManagerEvent &a, const CalendarManagerEvent &b);
    friend bool operator>(const CalendarManagerEvent &a, const CalendarManagerEvent &b) { return b < a; }
    friend bool operator<=(const CalendarManagerEvent &a, const CalendarManagerEvent &b) { return !(b < a); }
    friend bool operator>=(const CalendarManagerEvent &a, const CalendarManagerEvent &b) { return !(a < b); }

    /// Whether two events share one storage object (copies not yet written).
    [[nodiscard]] bool sharesStorage(const CalendarManagerEvent &other) const { return d == other.d; }

private:
    QSharedDataPointer<CalendarManagerEventProperties> d;
};

/// The identifier alone, so equal events hash alike.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT size_t qHash(const CalendarManagerEvent &event, size_t seed = 0);

} // namespace ondrix
