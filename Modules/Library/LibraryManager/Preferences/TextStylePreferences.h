#pragma once
#include "OndrixLibraryExport.h"
#include <QString>
#include <optional>
#include <type_traits>

namespace ondrix {

// Three choices about how note text looks, shared by the main application
// and the share extension through shared preferences: the look of the text
// tokens, the symbol of bulleted list items and the look of checked items.
// Each is stored as its raw value under its own shared key
// (PreferenceKey::tokenStyle, listStyle, checkedStyle).

enum class TokenStylePreference { default_, light };
enum class ListStylePreference { dash, bullet };
enum class CheckedStylePreference { default_, strikethrough, grayedout };

/// The stored texts: "default", "light"; "dash", "bullet"; "default",
/// "strikethrough", "grayedout". Only these exact texts make a case.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QString rawValue(TokenStylePreference style);
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QString rawValue(ListStylePreference style);
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QString rawValue(CheckedStylePreference style);
[[nodiscard]] ONDRIX_LIBRARY_EXPORT std::optional<TokenStylePreference> fromRawValue(std::type_identity<TokenStylePreference>, const QString &rawValue);
[[nodiscard]] ONDRIX_LIBRARY_EXPORT std::optional<ListStylePreference> fromRawValue(std::type_identity<ListStylePreference>, const QString &rawValue);
[[nodiscard]] ONDRIX_LIBRARY_EXPORT std::optional<CheckedStylePreference> fromRawValue(std::type_identity<CheckedStylePreference>, const QString &rawValue);

/// The case's position, for menu items.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT int tag(TokenStylePreference style);
[[nodiscard]] ONDRIX_LIBRARY_EXPORT int tag(ListStylePreference style);
[[nodiscard]] ONDRIX_LIBRARY_EXPORT int tag(CheckedStylePreference style);

/// The localised title ("tokenStyle.default" and so on in the framework's
/// texts).
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QString title(TokenStylePreference style);
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QString title(ListStylePreference style);
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QString title(CheckedStylePreference style);

/// The one character shown before a list item in the editor: the en dash or
/// the bullet.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QString symbol(ListStylePreference style);
/// The character written for a list item in Markdown: "-" or "*".
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QString markdownSymbol(ListStylePreference style);

/// Stores the choice in the shared suite (not synchronised).
ONDRIX_LIBRARY_EXPORT void save(TokenStylePreference style);
ONDRIX_LIBRARY_EXPORT void save(ListStylePreference style);
ONDRIX_LIBRARY_EXPORT void save(CheckedStylePreference style);

/// The stored choice, read through Preferences::value (suite, own
/// defaults, registered default). Nothing stored, or no text: the first
/// case. A text that is no raw value: `default_`, `bullet`, `default_`.
template <typename Style>
[[nodiscard]] ONDRIX_LIBRARY_EXPORT Style retrieve();
template <>
[[nodiscard]] ONDRIX_LIBRARY_EXPORT TokenStylePreference retrieve<TokenStylePreference>();
template <>
[[nodiscard]] ONDRIX_LIBRARY_EXPORT ListStylePreference retrieve<ListStylePreference>();
template <>
[[nodiscard]] ONDRIX_LIBRARY_EXPORT CheckedStylePreference retrieve<CheckedStylePreference>();

} // namespace ondrix
