#pragma once
#include "OndrixLibraryExport.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>
#include <type_traits>
#include "LibraryManager/Manifest/ManifestKeyProperty.h"
#include "Platform/Dates/Date.h"

namespace ondrix {

class CalendarManagerReminder;

/// The keys of an event's manifest entry: property-dictionary keys and
/// manifest column names at once.
enum class CalendarManagerReminderManifestEntryProperty {
    identifier,
    calendarIdentifier,
    externalIdentifier,
    startDate,
    endDate,
    isAllDay,
    isCompleted,
    title,
    properties,
};
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QString rawValue(CalendarManagerReminderManifestEntryProperty property);
[[nodiscard]] ONDRIX_LIBRARY_EXPORT std::optional<CalendarManagerReminderManifestEntryProperty>
ONDRIX_LIBRARY_EXPORT fromRawValue(std::type_identity<CalendarManagerReminderManifestEntryProperty>, const QString &rawValue);

/// One row of the reminder mirror ("Reminders.db"): the columns the
/// calendar views filter and sort on, and the reminder's whole property
/// dictionary so that the reminder can be rebuilt from the row alone.
class ONDRIX_LIBRARY_EXPORT CalendarManagerReminderManifestEntry {
public:
    using Property = CalendarManagerReminderManifestEntryProperty;

    /// Empty texts, not all-day, no dates, not completed, no properties.
    CalendarManagerReminderManifestEntry();
    explicit CalendarManagerReminderManifestEntry(const CalendarManagerReminder &event);
    [[nodiscard]] static CalendarManagerReminderManifestEntry withPropertyDictionary(const QVariantMap &dictionary);

    QString identifier;
    QString calendarIdentifier;
    std::optional<QString> externalIdentifier;
    bool isAllDay = false;
    std::optional<platform::Date> startDate;
    /// The due date, else the completion date.
    std::optional<platform::Date> endDate;
    bool isCompleted = false;
    QString title;
    QVariantMap properties;

    [[nodiscard]] QVariantMap propertyDictionary() const;
    void setPropertyValues(const QVariantMap &dictionary);
    [[nodiscard]] QString debugDescription() const;

    static QList<ManifestKeyProperty> keyProperties();
    static QStringList primaryKeyProperties();

    /// Entries are one when their identifiers are.
    friend bool operator==(const CalendarManagerReminderManifestEntry &a, const CalendarManagerReminderManifestEntry &b) {
        return a.identifier == b.identifier;
    }
};

[[nodiscard]] ONDRIX_LIBRARY_EXPORT size_t qHash(const CalendarManagerReminderManifestEntry &entry, size_t seed = 0);

} // namespace ondrix
