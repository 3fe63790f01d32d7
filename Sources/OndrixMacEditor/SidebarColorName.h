#pragma once
#include <QString>
#include <optional>
#include "OrvexFoundation/Core/Color.h"

namespace ondrix {

/// The colour names a sidebar item's colour text may hold; any other text is
/// read as a hex colour.
enum class SidebarColorName { orange, red, green, blue, purple, darkText, iCalRed, calendarBlue, accentColor, marineBlue };

[[nodiscard]] std::optional<SidebarColorName> sidebarColorNameFromRawValue(const QString &rawValue);
[[nodiscard]] orvex::Color color(SidebarColorName name);
/// A colour name's colour, else the hex colour; none when the text is neither.
[[nodiscard]] std::optional<orvex::Color> sidebarColor(const QString &text);

} // namespace ondrix
