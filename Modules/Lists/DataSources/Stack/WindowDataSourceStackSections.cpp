// The note selection of a window's stack, its focus and edited note, and
// the navigation that brings a project, note, overview, tag or link into
// view.
#include "DataSources/Stack/WindowDataSourceStack.h"

#include <QSet>
#include <algorithm>
#include "DataSources/DocumentContent/DocumentContentDataSource.h"
#include "DataSources/InternalLinkSearchFilter.h"
#include "DataSources/SectionList/SectionListDataSource.h"
#include "DataSources/Sidebar/SidebarItem.h"
#include "LibraryManager/Models/SettingsParts/SmartOverview.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseAliases.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseChildQueries.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseDocumentQueries.h"
#include "Models/Document.h"
#include "Models/InternalLink.h"
#include "Models/Tag.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "OrvexFoundation/ObjectStore/Predicate.h"
#include "DataSources/Sidebar/BuiltInSidebarItem.h"

namespace ondrix {

namespace {

// Both are computed once, when the statics are initialised, and are passed to the identifier form
// of `select`, which picks sidebar items by identifier instead of by object.
const QString trashItemIdentifier = identifier(BuiltInSidebarItem::trash);
const QString searchAllItemIdentifier = identifier(BuiltInSidebarItem::searchAll);

} // namespace

// MARK: selection

SectionListItemGroupViewModel WindowDataSourceStack::groupViewModel(const QList<Section> &forSections,
                                                                    const QString &identifier, const QString &name,
                                                                    const std::optional<Category> &category,
                                                                    bool isArchived, bool isTrashed) {
    // The rows follow the order of `forSections`, and their view models come from the note list's
    // data source by identifier. An empty list gives a group without rows.
    QList<SectionListItemViewModelPtr> items;
    items.reserve(forSections.size());
    for (const Section &section : forSections)
        items.append(m_sectionListDataSource->itemViewModel(section.identifier()));
    return SectionListItemGroupViewModel(identifier, name, category, isArchived, isTrashed, std::move(items));
}

// Walks the groups, not the selection, so the order in which notes were picked is lost. With c and
// a selected and groups [a, b] and [c, a], the result is a, c, a: a note listed in two groups
// comes twice.
QStringList WindowDataSourceStack::selectedSectionIdentifiersInDisplayOrder() {
    const QSet<QString> selected(selectedSectionIdentifiers().begin(), selectedSectionIdentifiers().end());
    QStringList result;
    for (const SectionIdentifierGroup &group : m_documentContentDataSource->sectionIdentifierGroups()) {
        for (const QString &identifier : group.identifiers()) {
            if (selected.contains(identifier))
                result.append(identifier);
        }
    }
    return result;
}

QList<SectionListItemGroupViewModel> WindowDataSourceStack::selectedGroupViewModels() {
    // With nothing selected the note list is not asked for its group view models at all.
    if (selectedSectionIdentifiers().isEmpty())
        return {};
    const QSet<QString> selected(selectedSectionIdentifiers().begin(), selectedSectionIdentifiers().end());
    QList<SectionListItemGroupViewModel> result;
    for (const SectionListItemGroupViewModel &group : m_sectionListDataSource->groupViewModels()) {
        // The row objects are shared with the full group; only the group around them is made anew,
        // with the same name, category and flags.
        QList<SectionListItemViewModelPtr> items;
        for (const SectionListItemViewModelPtr &item : group.items()) {
            if (selected.contains(item->sectionIdentifier()))
                items.append(item);
        }
        if (!items.isEmpty())
            result.append(SectionListItemGroupViewModel(group.identifier(), group.name(), group.category(),
                                                        group.isArchived(), group.isTrashed(), std::move(items)));
    }
    return result;
}

// Goes from the selection to display order and then to the database, so a selected note that is
// not listed, or no longer stored, is missing from the result.
QList<Section> WindowDataSourceStack::selectedSections(DocumentParts including) {
    if (selectedSectionIdentifiers().isEmpty())
        return {};
    return sections(selectedSectionIdentifiersInDisplayOrder(), including);
}

std::optional<Section> WindowDataSourceStack::selectedSection(DocumentParts including) {
    // The one note is the topmost selected one, not the one selected first.
    const QStringList displayed = selectedSectionIdentifiersInDisplayOrder();
    if (displayed.isEmpty())
        return std::nullopt;
    const QList<Section> found = sections(QStringList{displayed.front()}, including);
    // If the topmost note is not in the database the answer is none; the next selected note is not
    // tried.
    if (found.isEmpty())
        return std::nullopt;
    return found.front();
}

// Judges the notes that `selectedSections` returns, so selected notes that are not listed have no
// say. An empty result, or a first note without a store identifier, gives false.
bool WindowDataSourceStack::selectedSectionsAreFromSingleDocument() {
    const QList<Section> selected = selectedSections(DocumentParts::sections);
    if (selected.isEmpty() || !selected.front().storeIdentifier())
        return false;
    const std::optional<QString> store = selected.front().storeIdentifier();
    // The first note's store is known to be set here, so a later note without one compares unequal
    // and makes the answer false.
    return std::all_of(selected.begin(), selected.end(),
                       [&](const Section &section) { return section.storeIdentifier() == store; });
}

// Unlike the display-order variant this keeps the order of `selected`. With a, b and c listed, the
// input c, a, c, x comes out as c, a: x is not listed and the second c is a repeat.
QStringList WindowDataSourceStack::validatedSelectedSectionIdentifiers(const QStringList &selected) {
    QSet<QString> listed;
    for (const SectionIdentifierGroup &group : m_documentContentDataSource->sectionIdentifierGroups())
        listed.unite(QSet<QString>(group.identifiers().begin(), group.identifiers().end()));
    // Kept in the order given, each once, so that a restore comes out the
    // same way every time.
    QStringList result;
    QSet<QString> seen;
    for (const QString &identifier : selected) {
        if (listed.contains(identifier) && !seen.contains(identifier)) {
            seen.insert(identifier);
            result.append(identifier);
        }
    }
    return result;
}

// MARK: focus and editing

void WindowDataSourceStack::focus(const Section &on, const Context &with) { focus(on.identifier(), with); }

// Looks the note up in the database on each call, so the result carries its stored state and the
// requested parts, not what the list last showed.
std::optional<Section> WindowDataSourceStack::sectionInFocus(DocumentParts including) const {
    const std::optional<QString> &identifier = sectionIdentifierInFocus();
    if (!identifier)
        return std::nullopt;
    // The `ondrix::` is needed: inside the class the plain name finds the member `sections`, which
    // hides the free function.
    const QHash<QString, Section> found = ondrix::sections(uiDatabase(), QStringList{*identifier}, including);
    if (const auto section = found.constFind(*identifier); section != found.cend())
        return *section;
    return std::nullopt;
}

// Takes the focus away once the focused note has left the groups. It reads the groups of the
// document content, so it has to run after those have been updated. The identifier is held in a
// local copy, which stays valid while `focus` changes the stored one.
void WindowDataSourceStack::updateSectionInFocus(const Context &with) {
    if (const std::optional<QString> identifier = sectionIdentifierInFocus(); identifier && !sectionIsDisplayed(*identifier))
        focus(std::optional<QString>(), with);
}

// The same rule for the note being edited: when a filter or another sidebar selection takes it out
// of the groups, its editing ends.
void WindowDataSourceStack::updateEditedSection(const Context &with) {
    if (const std::optional<QString> identifier = sectionIdentifierBeingEdited(); identifier && !sectionIsDisplayed(*identifier))
        editSection(std::nullopt, with);
}

// MARK: navigation

void WindowDataSourceStack::show(const Document &document, const Context &with) {
    (void)showDocument(document.identifier(), with);
}

// The project is looked up first because its hidden flag decides which item is selected: a hidden
// project "A" leads to the bin's item, not to an item "A". The result is that of `select`, so it
// is also false when the item was already selected.
bool WindowDataSourceStack::showDocument(const QString &withIdentifier, const Context &with) {
    const std::optional<Document> found = document(uiDatabase(), withIdentifier, DocumentParts::document);
    if (!found)
        return false;
    // A project's sidebar item carries the project's identifier; hidden
    // projects are listed in the bin.
    return select(QStringList{found->isHidden() ? trashItemIdentifier : found->identifier()}, false, with);
}

// Runs in a fixed order: bring the note's project or the bin into the sidebar selection, drop the
// filters if they hide the note, then select and focus it. Each step reads or changes the notes
// that the step before put on show.
void WindowDataSourceStack::show(const Section &section, const Context &with) {
    if (section.isHidden()) {
        (void)select(QStringList{trashItemIdentifier}, false, with);
    } else if (const std::optional<QString> store = section.storeIdentifier()) {
        (void)showDocument(*store, with);
    } else {
        // Notes read from the UI database always have one; anything else
        // cannot be placed in a project.
        ORVEX_LOG_WARNING(QStringLiteral("Cannot show a note without a store identifier: ") + section.identifier());
        // Leaves before filters, note selection and focus are touched, so the window stays as it
        // was.
        return;
    }
    // Read after the sidebar selection above, so these are the notes of the new selection under
    // the filters still in force.
    const QSet<Section> &shown = m_documentContentDataSource->filteredSections();
    // Compares identifiers alone, so a note whose other content differs from the listed copy still
    // counts as shown. A search that already includes the note is therefore kept.
    const bool isShown = std::any_of(shown.begin(), shown.end(),
                                     [&](const Section &candidate) { return candidate.identifier() == section.identifier(); });
    if (!isShown)
        applyFilters(std::nullopt, std::nullopt, with);
    // This is the note selection, not the sidebar's: the second argument, an update in place of a
    // bool, picks the overload. It also clears the text selection state.
    select(QStringList{section.identifier()}, orvex::Update<SectionTextSelectionState>::clear(), with);
    focus(section, with);
}

// An identifier that resolves to no note does nothing, and the caller is not told.
void WindowDataSourceStack::showSection(const QString &withIdentifier, const Context &with) {
    if (const std::optional<Section> section = resolvedSection(uiDatabase(), withIdentifier, DocumentParts::sections))
        show(*section, with);
}

void WindowDataSourceStack::show(const SmartOverview &smartOverview, const Context &with) {
    (void)showSmartOverview(smartOverview.identifier(), with);
}

// Makes no lookup of its own; the overview's identifier is used directly as that of its sidebar
// item.
bool WindowDataSourceStack::showSmartOverview(const QString &withIdentifier, const Context &with) {
    return select(QStringList{withIdentifier}, false, with);
}

// Goes from the tag to the note that holds it and shows that note. An unknown tag, a tag without a
// note or a note that cannot be resolved ends the call with nothing changed.
void WindowDataSourceStack::showTag(const QString &withIdentifier, const Context &with) {
    const std::optional<Tag> found = tag(uiDatabase(), withIdentifier);
    if (!found)
        return;
    const std::optional<QString> note = found->sectionIdentifier();
    if (!note)
        return;
    if (const std::optional<Section> section = resolvedSection(uiDatabase(), *note, DocumentParts::sections))
        show(*section, with);
}

void WindowDataSourceStack::showAnySection(const QString &withTitle, const Context &with) {
    // The title is passed as an argument and not pasted into the format, so quotes or operators in
    // it are compared as text and cannot change the condition.
    const orvex::Predicate predicate = orvex::Predicate::withFormat(QStringLiteral("title = %@ AND storeIdentifier != %@"),
                                                                    {withTitle, templatesDocumentIdentifier});
    const QList<Section> found = ondrix::sections(uiDatabase(), predicate, {}, 1, DocumentParts::forSections);
    if (!found.isEmpty())
        show(found.front(), with);
}

// The result tells whether the text was a link of a handled kind, not whether its target was
// found: a link to a project that no longer exists changes nothing and still gives true.
bool WindowDataSourceStack::showResource(const QString &urlString, const Context &with) {
    const std::optional<InternalLink> link = InternalLink::withURLString(urlString);
    if (!link)
        return false;
    switch (link->linkCase()) {
    case InternalLink::Case::section: showSection(link->target(), with); return true;
    case InternalLink::Case::reminder: showTag(link->target(), with); return true;   // the tag that holds the reminder
    case InternalLink::Case::overview: (void)select(QStringList{link->target()}, false, with); return true;
    case InternalLink::Case::document: (void)showDocument(link->target(), with); return true;
    case InternalLink::Case::search: return false;   // searches go through showSearch
    }
    // No case above falls out of the switch, so this is reached only by a value that none of the
    // labels covers.
    return false;
}

// Selects the search-all item before applying the filter. In that order the filter goes to a
// selection that covers all projects, and `select` does not reset a search while that item is
// among the selected ones.
bool WindowDataSourceStack::showSearch(const QString &urlString, const Context &with) {
    const std::optional<InternalLink> link = InternalLink::withURLString(urlString);
    // Takes exactly the kind of link that `showResource` turns down, so a caller can try one after
    // the other.
    if (!link || link->linkCase() != InternalLink::Case::search)
        return false;
    (void)select(QStringList{searchAllItemIdentifier}, false, with);
    // An empty query searches everything without a filter.
    if (const std::optional<CompoundFilter> filter = ondrix::searchFilter(*link))
        applySearchFilter(filter, with);
    // True even when search-all was already selected, since the result speaks of the text and not
    // of a change.
    return true;
}

} // namespace ondrix
