#pragma once
#include "OndrixLibraryExport.h"
#include <QList>
#include <QString>
#include <optional>
#include <type_traits>
#include "OrvexFoundation/Core/Color.h"

namespace ondrix {

/// The palette offered for categories. Categories store the colour as its
/// raw value, "#" and six lower-case hexadecimal digits.
enum class CategoryColor { red, brown, purple, green, magenta, gray, pink, babyBlue, lightGreen, yellow, seaGreen, darkPurple };

/// "#ff6500" for `red` (an orange), …
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QString rawValue(CategoryColor color);
/// Exactly the twelve palette texts, character for character.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT std::optional<CategoryColor> fromRawValue(std::type_identity<CategoryColor>, const QString &rawValue);

/// The twelve colours in palette order, `red` first and `darkPurple` last.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QList<CategoryColor> allCategoryColors();

/// The colour the raw value spells.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT orvex::Color colorValue(CategoryColor color);

/// The user-visible name: the localised text of "color." and the case name.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QString colorName(CategoryColor color);

} // namespace ondrix
