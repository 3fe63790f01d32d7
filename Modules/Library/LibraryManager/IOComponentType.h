#pragma once
#include "OndrixLibraryExport.h"
#include <QtGlobal>
#include <optional>
#include <type_traits>

namespace ondrix {

/// The format families of the IO manager. Raw values are spaced by ten.
enum class IOComponentType : qint16 { ondrix = 0, simplenote = 10, markdown = 20, appleNotes = 30, evernote = 40 };

[[nodiscard]] ONDRIX_LIBRARY_EXPORT qint16 rawValue(IOComponentType type);
[[nodiscard]] ONDRIX_LIBRARY_EXPORT std::optional<IOComponentType> fromRawValue(std::type_identity<IOComponentType>, qint16 rawValue);

} // namespace ondrix
