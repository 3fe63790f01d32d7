#pragma once
#include "OndrixLibraryExport.h"
#include <QString>
#include <QtGlobal>
#include <optional>
#include <type_traits>

namespace ondrix {

/// The kind of a library component. Each component class reports its own;
/// every library service reports `service`. The raw values are not stored
/// anywhere. `ioComponent`, `manifest` and `service` describe objects that
/// others create: a library manager cannot be asked to create them.
enum class LibraryComponentType : qint16 {
    storeManager,
    changeSetManager,
    ioManager,
    ioComponent,
    revisionManager,
    calendarManager,
    contactsManager,
    manifest,
    service,
};

[[nodiscard]] ONDRIX_LIBRARY_EXPORT qint16 rawValue(LibraryComponentType type);
[[nodiscard]] ONDRIX_LIBRARY_EXPORT std::optional<LibraryComponentType> fromRawValue(std::type_identity<LibraryComponentType>, qint16 rawValue);
/// The case name ("storeManager").
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QString name(LibraryComponentType type);

[[nodiscard]] inline size_t qHash(LibraryComponentType type, size_t seed = 0) {
    return ::qHash(static_cast<qint16>(type), seed);
}

} // namespace ondrix
