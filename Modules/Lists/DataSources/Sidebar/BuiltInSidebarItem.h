#pragma once
#include <QString>
#include <optional>

namespace ondrix {

/// The sidebar nodes the system itself provides. Their identifiers are how
/// the application, the extensions, automation and history find them again.
enum class BuiltInSidebarItem { overviewHeader, onTheOndrix, today, scratchPad, toDo, searchAll, trash, savedHeaderItem, otherHeader };

/// The case name.
[[nodiscard]] QString rawValue(BuiltInSidebarItem item);
/// Exactly the nine case names.
[[nodiscard]] std::optional<BuiltInSidebarItem> builtInSidebarItemFromRawValue(const QString &rawValue);
/// The raw value followed by "ItemIdentifier" (so "savedHeaderItemItemIdentifier").
[[nodiscard]] QString identifier(BuiltInSidebarItem item);

} // namespace ondrix
