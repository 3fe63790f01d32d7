#pragma once
#include "OndrixListsExport.h"
#include <QString>
#include <memory>
#include "Automation/Automation.h"
#include "DataSources/Sidebar/BuiltInSidebarItem.h"

namespace ondrix {

class Context;
class DataSourceStack;
class Section;
class UIDatabase;

// The steps with which an automation opens things in a window: each
// changes the window's selection through its data-source stack. Contexts
// whose source is the stack let the window recognise changes it caused.

/// The identifiers of the fixed sidebar items an automation selects.
namespace AutomationSidebarItem {
inline const QString searchAll = identifier(BuiltInSidebarItem::searchAll);
inline const QString onTheOndrix = identifier(BuiltInSidebarItem::onTheOndrix);
inline const QString today = identifier(BuiltInSidebarItem::today);
inline const QString trash = identifier(BuiltInSidebarItem::trash);
} // namespace AutomationSidebarItem

/// The UI database of the window's library; none without either.
[[nodiscard]] ONDRIX_LISTS_EXPORT std::shared_ptr<UIDatabase> uiDatabaseOf(DataSourceStack &stack);

/// Selects the smart overview the target names; its identifier. Throws
/// `AutomatorError::targetNotFound` when there is none (or no database).
ONDRIX_LISTS_EXPORT QString openOverview(const std::shared_ptr<DataSourceStack> &stack, const Automation::Target &target);
/// Shows the project the target names; its identifier. Throws as `openOverview`.
ONDRIX_LISTS_EXPORT QString openProject(const std::shared_ptr<DataSourceStack> &stack, const Automation::Target &target);
/// Selects the project's sidebar item, or the trash for a hidden project;
/// false, with nothing changed, when the project is not in the database.
ONDRIX_LISTS_EXPORT bool showProject(DataSourceStack &stack, const QString &identifier, const Context &with);
/// Shows the note's project (the trash for a deleted note), clears the
/// window's filters when they hide the note, selects it and focuses it.
ONDRIX_LISTS_EXPORT void showNote(DataSourceStack &stack, const Section &section, const Context &with);

} // namespace ondrix
