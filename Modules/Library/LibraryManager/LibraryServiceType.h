#pragma once
#include "OndrixLibraryExport.h"
#include <QString>
#include <QtGlobal>
#include <optional>
#include <type_traits>

namespace ondrix {

/// The kind of a library service. The raw values are stored (the revision
/// manager keys its bookkeeping by them), so they never change. `none` names
/// no service and cannot be created.
enum class LibraryServiceType : qint16 {
    none = -1,
    uiDatabase = 0,
    mirrorService = 10,
    cloudKitService = 20,
    fullTextSearchService = 30,
    undoService = 40,
    dropboxService = 50,
};

[[nodiscard]] ONDRIX_LIBRARY_EXPORT qint16 rawValue(LibraryServiceType type);
[[nodiscard]] ONDRIX_LIBRARY_EXPORT std::optional<LibraryServiceType> fromRawValue(std::type_identity<LibraryServiceType>, qint16 rawValue);
/// The case name ("uiDatabase").
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QString name(LibraryServiceType type);

[[nodiscard]] inline size_t qHash(LibraryServiceType type, size_t seed = 0) {
    return ::qHash(static_cast<qint16>(type), seed);
}

} // namespace ondrix
