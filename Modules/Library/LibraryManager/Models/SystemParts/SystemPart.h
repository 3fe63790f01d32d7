#pragma once
#include <QString>
#include <concepts>
#include "OrvexFoundation/Core/Identifiable.h"
#include "OrvexFoundation/PropertyDictionary/PropertyDictionaryTransformable.h"

namespace ondrix {

/// A record that mirrors data of the operating system: `Contact`,
/// `SystemCalendar`, `CalendarEvent`, `Reminder` and `SystemRelationship`.
/// Each answers `storeIdentifier()` with its own stored value, "System" for a
/// new record.
template <typename T>
concept SystemPart = orvex::Identifiable<T> && orvex::PropertyDictionaryTransformable<T> &&
                     requires(const T &part) {
                         { part.storeIdentifier() } -> std::convertible_to<QString>;
                     };

/// The store that holds the system parts.
[[nodiscard]] inline QString systemStoreIdentifier() {
    return QStringLiteral("System");
}

} // namespace ondrix
