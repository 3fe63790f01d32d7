#pragma once
#include "OndrixListsExport.h"
#include <QString>
#include <optional>

namespace ondrix {

/// The sidebar nodes the system itself provides. Their identifiers are how
/// the application, the extensions, automation and history find them again.
enum class BuiltInSidebarItem { overviewHeader, onTheOndrix, today, scratchPad, toDo, searchAll, trash, savedHeaderItem, otherHeader };

/// The case name.
[[nodiscard]] ONDRIX_LISTS_EXPORT QString rawValue(BuiltInSidebarItem item);
/// Exactly the nine case names.
[[nodiscard]] ONDRIX_LISTS_EXPORT std::optional<BuiltInSidebarItem> builtInSidebarItemFromRawValue(const QString &rawValue);
/// The raw value followed by "ItemIdentifier" (so "savedHeaderItemItemIdentifier").
[[nodiscard]] ONDRIX_LISTS_EXPORT QString identifier(BuiltInSidebarItem item);

} // namespace ondrix
