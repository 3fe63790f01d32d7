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

class CalendarManagerEvent;

/// The keys of an event's manifest entry: property-dictionary keys and
/// manifest column names at once.
enum class CalendarManagerEventManifestEntryProperty {
    identifier,
    calendarIdentifier,
    externalIdentifier,
    isAllDay,
    startDate,
    endDate,
    title,
    properties,
};
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QString rawValue(CalendarManagerEventManifestEntryProperty property);
[[nodiscard]] ONDRIX_LIBRARY_EXPORT std::optional<CalendarManagerEventManifestEntryProperty>
ONDRIX_LIBRARY_EXPORT fromRawValue(std::type_identity<CalendarManagerEventManifestEntryProperty>, const QString &rawValue);

/// One row of the event mirror ("CalendarEvents.db"): the columns the
/// calendar views filter and sort on, and the event's whole property
/// dictionary so that the event can be rebuilt from the row alone.
class ONDRIX_LIBRARY_EXPORT CalendarManagerEventManifestEntry {
public:
    using Property = CalendarManagerEventManifestEntryProperty;

    /// Empty texts, not all-day, starting now, no end, no properties.
    CalendarManagerEventManifestEntry();
    explicit CalendarManagerEventManifestEntry(const CalendarManagerEvent &event);
    [[nodiscard]] static CalendarManagerEventManifestEntry withPropertyDictionary(const QVariantMap &dictionary);

    QString identifier;
    QString calendarIdentifier;
    std::optional<QString> externalIdentifier;
    bool isAllDay = false;
    platform::Date startDate;
    std::optional<platform::Date> endDate;
    QString title;
    QVariantMap properties;

    [[nodiscard]] QVariantMap propertyDictionary() const;
    void setPropertyValues(const QVariantMap &dictionary);
    [[nodiscard]] QString debugDescription() const;

    static QList<ManifestKeyProperty> keyProperties();
    static QStringList primaryKeyProperties();

    /// Entries are one when their identifiers are.
    friend bool operator==(const CalendarManagerEventManifestEntry &a, const CalendarManagerEventManifestEntry &b) {
        return a.identifier == b.identifier;
    }
};

[[nodiscard]] ONDRIX_LIBRARY_EXPORT size_t qHash(const CalendarManagerEventManifestEntry &entry, size_t seed = 0);

} // namespace ondrix
