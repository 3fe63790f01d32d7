/*
 * Brings the window's stack to the overview, project or note that an automation asks for.
 * openOverview and openProject look the target up in the UI database, throw targetNotFound when
 * that yields nothing, and return the identifier they found. openProject and showNote both go
 * through showProject, which decides between the project and the trash. showNote works from the
 * outside in: sidebar item, filters, note selection, focus.
 */
#include "DataSources/Automations/AutomationNavigation.h"
#include "Core/ChangeContext.h"
#include "DataSources/Automations/AutomationTargetLookup.h"
#include "DataSources/Automations/AutomatorError.h"
#include "Filter/CompoundFilter.h"
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/Models/SettingsParts/SmartOverview.h"
#include "LibraryManager/Services/UIDatabase/DataSourceStack.h"
#include "LibraryManager/Services/UIDatabase/SectionListViewState.h"
#include "LibraryManager/Services/UIDatabase/UIDatabase.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseDocumentQueries.h"
#include "Models/Document.h"
#include "Models/Section.h"

namespace ondrix {

namespace {

ChangeContext navigationContextFrom(const std::shared_ptr<DataSourceStack> &stack) {
    return ChangeContext(std::shared_ptr<const void>(stack), {});
}

} // namespace

// A stack without a library and a library without a UI database both give null, so callers need
// one test. The open functions report it as a missing target, showProject as false.
std::shared_ptr<UIDatabase> uiDatabaseOf(DataSourceStack &stack) {
    const std::shared_ptr<LibraryManager> library = stack.libraryManager();
    return library ? library->uiDatabase() : nullptr;
}

// The stack must not be null: it is dereferenced before anything is checked.
QString openOverview(const std::shared_ptr<DataSourceStack> &stack, const Automation::Target &target) {
    const std::shared_ptr<UIDatabase> database = uiDatabaseOf(*stack);
    const std::optional<SmartOverview> overview = database ? smartOverviewFor(*database, target) : std::nullopt;
    if (!overview)
        throw AutomatorError(AutomatorError::Case::targetNotFound, QStringLiteral("Target overview was not found"));
    stack->select(QStringList{overview->identifier()}, false, navigationContextFrom(stack));
    return overview->identifier();
}

QString openProject(const std::shared_ptr<DataSourceStack> &stack, const Automation::Target &target) {
    const std::shared_ptr<UIDatabase> database = uiDatabaseOf(*stack);
    const std::optional<Document> project = database ? projectFor(*database, target) : std::nullopt;
    if (!project)
        throw AutomatorError(AutomatorError::Case::targetNotFound, QStringLiteral("Target project was not found"));
    // showProject fetches the project again by identifier. For a hidden project it selects the
    // trash, yet the identifier returned below is still the project's.
    showProject(*stack, project->identifier(), navigationContextFrom(stack));
    return project->identifier();
}

// As the window stack's showDocument, for any stack (the automator's base type has no such call).
bool showProject(DataSourceStack &stack, const QString &identifier, const Context &with) {
    const std::shared_ptr<UIDatabase> database = uiDatabaseOf(stack);
    if (!database)
        return false;
    const std::optional<Document> project = document(*database, identifier, DocumentParts::document);
    if (!project)
        return false;
    // A hidden project is reached through the trash entry, so that is selected in its place.
    return stack.select(QStringList{project->isHidden() ? AutomationSidebarItem::trash : identifier}, false, with);
}

void showNote(DataSourceStack &stack, const Section &section, const Context &with) {
    // Marked deleted, not hidden as in the window stack's show(Section): a link reaches a hidden note in its project.
    if (section.markedDeleted())
        stack.select(QStringList{AutomationSidebarItem::trash}, false, with);
    else
        showProject(stack, section.storeIdentifier().value_or(QString()), with);

    // Checked only after the sidebar selection above, since that determines which sections the
    // stack lists.
    bool shown = false;
    for (const Section &visible : stack.filteredSections()) {
        if (visible.identifier() == section.identifier()) {
            shown = true;
            break;
        }
    }
    // Both filters are cleared only when the note is not among the listed sections; a note that is
    // already visible leaves the user's filters as they are.
    if (!shown)
        stack.applyFilters(std::nullopt, std::nullopt, with);
    // The second argument picks the overload for notes, not the one used above for sidebar items,
    // and clears the stored text selection. It follows the filter step so that the note can be in
    // the list by the time it is selected and focused.
    stack.select(QStringList{section.identifier()}, orvex::Update<SectionTextSelectionState>::clear(), with);
    stack.focus(section.identifier(), with);
}

} // namespace ondrix
