#pragma once
#include "OndrixLibraryExport.h"
#include <QSet>
#include <QString>
#include <optional>
#include <type_traits>

namespace ondrix {

/// The kind of a store. Its raw value is also the path extension of the
/// store's files, so the raw values are part of the on-disk format.
enum class StoreType { document, settings, templates, system };

[[nodiscard]] ONDRIX_LIBRARY_EXPORT QString rawValue(StoreType type);
/// Exactly the four raw values, letter case included.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT std::optional<StoreType> fromRawValue(std::type_identity<StoreType>, const QString &rawValue);
[[nodiscard]] inline QString pathExtension(StoreType type) { return rawValue(type); }

/// All four kinds (a service that takes every store's changes).
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QSet<StoreType> allStoreTypes();
/// No kind at all (a service that takes no store's changes).
[[nodiscard]] inline QSet<StoreType> noStoreTypes() { return {}; }

[[nodiscard]] ONDRIX_LIBRARY_EXPORT size_t qHash(StoreType type, size_t seed = 0);

} // namespace ondrix
