#pragma once
#include "OndrixLibraryExport.h"
#include <QSharedDataPointer>
#include <QString>
#include <QVariantMap>
#include <optional>
#include <type_traits>
#include "OrvexFoundation/Core/Color.h"
#include "Platform/CalendarStore/CalendarStoreTypes.h"

namespace platform {
struct StoredCalendar;
}

namespace ondrix {

/// The keys of a calendar's property dictionary.
enum class CalendarManagerCalendarProperty {
    identifier,
    title,
    color,
    type,
    sourceTitle,
    sourceIdentifier,
    isEnabled,
    canContainEvents,
    canContainReminders,
    allowsEventModification,
    allowsReminderModification,
};
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QString rawValue(CalendarManagerCalendarProperty key);
[[nodiscard]] ONDRIX_LIBRARY_EXPORT std::optional<CalendarManagerCalendarProperty> fromRawValue(std::type_identity<CalendarManagerCalendarProperty>,
                                                                        const QString &rawValue);

/// The localised display name of a kind of calendar.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QString name(platform::StoredCalendarType type);

class CalendarManagerCalendarProperties;

/// One calendar or reminder list of the calendar store as the calendar
/// manager caches it, with the user's choice whether it is followed
/// (`isEnabled`). Copy-on-write; the property dictionary is a stored format
/// (the cache file, events' embedded calendars).
class ONDRIX_LIBRARY_EXPORT CalendarManagerCalendar {
public:
    /// A fresh identifier, local, the untitled title, enabled, allowing everything.
    CalendarManagerCalendar();
    /// The calendar as the store has it, enabled.
    explicit CalendarManagerCalendar(const platform::StoredCalendar &calendar);
    CalendarManagerCalendar(const CalendarManagerCalendar &);
    CalendarManagerCalendar(CalendarManagerCalendar &&) noexcept;
    CalendarManagerCalendar &operator=(const CalendarManagerCalendar &);
    CalendarManagerCalendar &operator=(CalendarManagerCalendar &&) noexcept;
    ~CalendarManagerCalendar();

    [[nodiscard]] static CalendarManagerCalendar withPropertyDictionary(const QVariantMap &dictionary);

    [[nodiscard]] QString identifier() const;
    void setIdentifier(const QString &identifier);
    [[nodiscard]] platform::StoredCalendarType type() const;
    void setType(platform::StoredCalendarType type);
    [[nodiscard]] QString title() const;
    void setTitle(const QString &title);
    [[nodiscard]] std::optional<QString> color() const;
    void setColor(const std::optional<QString> &color);
    [[nodiscard]] std::optional<QString> sourceTitle() const;
    void setSourceTitle(const std::optional<QString> &sourceTitle);
    [[nodiscard]] std::optional<QString> sourceIdentifier() const;
    void setSourceIdentifier(const std::optional<QString> &sourceIdentifier);
    [[nodiscard]] bool isEnabled() const;
    void setIsEnabled(bool isEnabled);
    [[nodiscard]] bool canContainEvents() const;
    void setCanContainEvents(bool canContainEvents);
    [[nodiscard]] bool canContainReminders() const;
    void setCanContainReminders(bool canContainReminders);
    [[nodiscard]] bool allowsEventModification() const;
    void setAllowsEventModification(bool allowsEventModification);
    [[nodiscard]] bool allowsReminderModification() const;
    void setAllowsReminderModification(bool allowsReminderModification);

    /// The colour `color` names; none without one or when it names none.
    [[nodiscard]] std::optional<orvex::Color> colorValue() const;

    [[nodiscard]] QVariantMap propertyDictionary() const;
    /// Takes each key present; a missing key leaves its field.
    void setPropertyValues(const QVariantMap &dictionary);

    /// "Calendar - <identifier>: '<title>'."
    [[nodiscard]] QString description() const;
    [[nodiscard]] QString debugDescription() const;

    [[nodiscard]] bool sharesStorage(const CalendarManagerCalendar &other) const { return d == other.d; }

    /// Same storage; else equal identifiers and equal property dictionaries.
    friend ONDRIX_LIBRARY_EXPORT bool operator==(const CalendarManagerCalendar &a, const CalendarManagerCalendar &b);
    /// Title by the localised standard comparison, then identifier.
    friend ONDRIX_LIBRARY_EXPORT bool operator<(const CalendarManagerCalendar &a, const CalendarManagerCalendar &b);
    friend bool operator>(const CalendarManagerCalendar &a, const CalendarManagerCalendar &b) { return b < a; }
    friend bool operator<=(const CalendarManagerCalendar &a, const CalendarManagerCalendar &b) { return !(b < a); }
    friend bool operator>=(const CalendarManagerCalendar &a, const CalendarManagerCalendar &b) { return !(a < b); }

private:
    QSharedDataPointer<CalendarManagerCalendarProperties> d;
};

/// The identifier alone.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT size_t qHash(const CalendarManagerCalendar &calendar, size_t seed = 0);

class CalendarManagerEvent;

/// The calendar embedded in an event; none when the event carries no
/// calendar properties, even when it names its calendar.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT std::optional<CalendarManagerCalendar> calendar(const CalendarManagerEvent &event);
/// Embeds the calendar in the event and names it as the event's calendar;
/// none removes the embedded calendar and keeps the name.
ONDRIX_LIBRARY_EXPORT void setCalendar(CalendarManagerEvent &event, const std::optional<CalendarManagerCalendar> &calendar);

class CalendarManagerReminder;

/// The list embedded in a reminder; none when the reminder carries no list
/// properties, even when it names its list.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT std::optional<CalendarManagerCalendar> calendar(const CalendarManagerReminder &reminder);
/// Embeds the list in the reminder and names it as the reminder's list;
/// none removes the embedded list and keeps the name.
ONDRIX_LIBRARY_EXPORT void setCalendar(CalendarManagerReminder &reminder, const std::optional<CalendarManagerCalendar> &calendar);

/// The order of store calendars: title by the localised standard comparison,
/// then calendar identifier.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT bool storedCalendarPrecedes(const platform::StoredCalendar &a, const platform::StoredCalendar &b);

} // namespace ondrix
