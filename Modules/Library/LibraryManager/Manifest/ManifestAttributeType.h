#pragma once
#include "OndrixLibraryExport.h"
#include <QString>
#include <QtGlobal>
#include <optional>
#include <type_traits>

namespace ondrix {

/// The type of a manifest's key column, with the attribute-type numbers the
/// entry types declare. It decides which values a column takes and how they
/// are stored and compared (see ManifestValueConversion.h).
enum class ManifestAttributeType : quint16 {
    integer16 = 100,   ///< small enumerations by raw value, service types
    integer64 = 300,   ///< timestamps (their 64-bit number value)
    string = 700,      ///< identifiers and other text
    boolean = 800,     ///< flags
    date = 900,        ///< dates
};

[[nodiscard]] ONDRIX_LIBRARY_EXPORT quint16 rawValue(ManifestAttributeType type);
[[nodiscard]] ONDRIX_LIBRARY_EXPORT std::optional<ManifestAttributeType> fromRawValue(std::type_identity<ManifestAttributeType>,
                                                                quint16 rawValue);

/// "string", "16-bit integer", … for error texts.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QString description(ManifestAttributeType type);

} // namespace ondrix
