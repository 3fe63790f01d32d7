#pragma once
#include "OndrixLibraryExport.h"
#include <QString>
#include <optional>
#include <type_traits>

namespace ondrix {

/// What a template makes: a project with its first notes, a note, or
/// nothing (a tag template only carries tag descriptions).
enum class TemplateType { document, section, tag };

[[nodiscard]] ONDRIX_LIBRARY_EXPORT QString rawValue(TemplateType type);
/// "document", "section" and "tag" exactly.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT std::optional<TemplateType> fromRawValue(std::type_identity<TemplateType>, const QString &rawValue);

} // namespace ondrix
