#pragma once
#include <QString>
#include <concepts>
#include "OrvexFoundation/Core/Identifiable.h"
#include "OrvexFoundation/PropertyDictionary/PropertyDictionaryTransformable.h"

namespace ondrix {

/// A record that describes how the library is organised and is shared by all
/// devices: `Category`, `CategoryRelationship`, `SmartOverview`, `Device`,
/// `Template` and `Alias`. Each answers `storeIdentifier()` with its own
/// stored value, "Settings" for a new record.
template <typename T>
concept SettingsPart = orvex::Identifiable<T> && orvex::PropertyDictionaryTransformable<T> &&
                       requires(const T &part) {
                           { part.storeIdentifier() } -> std::convertible_to<QString>;
                       };

/// The store that holds the settings parts.
[[nodiscard]] inline QString settingsStoreIdentifier() {
    return QStringLiteral("Settings");
}

} // namespace ondrix
