#pragma once
#include "OndrixMacEditorExport.h"
#include <QString>
#include <optional>
#include "OrvexFoundation/Core/Color.h"

namespace ondrix {

/// The colour names a sidebar item's colour text may hold; any other text is
/// read as a hex colour.
enum class SidebarColorName { orange, red, green, blue, purple, darkText, iCalRed, calendarBlue, accentColor, marineBlue };

[[nodiscard]] ONDRIX_MAC_EDITOR_EXPORT std::optional<SidebarColorName> sidebarColorNameFromRawValue(const QString &rawValue);
[[nodiscard]] ONDRIX_MAC_EDITOR_EXPORT orvex::Color color(SidebarColorName name);
/// A colour name's colour, else the hex colour; none when the text is neither.
[[nodiscard]] ONDRIX_MAC_EDITOR_EXPORT std::optional<orvex::Color> sidebarColor(const QString &text);

} // namespace ondrix
