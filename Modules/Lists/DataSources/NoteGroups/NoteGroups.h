#pragma once
#include "OndrixListsExport.h"
#include <QHash>
#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include "DataSources/SectionList/SectionIdentifierGroup.h"

namespace ondrix {

class Document;
class Section;
class SidebarItem;
class UIDatabase;

/// Turning a window's filtered notes into the groups of its note list: one
/// group per project, in sidebar order, each project's notes in its display
/// order. The document content data source caches what these give.
namespace NoteGroups {

/// The notes by the identifier of the project (store) they belong to, each
/// list in the order given; notes without a store identifier are left out.
[[nodiscard]] ONDRIX_LISTS_EXPORT QHash<QString, QList<Section>> groupedSections(const QList<Section> &filteredSections);

/// The groups of the list: "General" first when it has notes, then the
/// projects found under the category sidebar items (each item and its
/// descendants, in order); archived projects only when a selected item is an
/// archived project, search all or the trash; hidden projects last and only
/// when the trash is selected. Reads the projects and categories it needs.
[[nodiscard]] ONDRIX_LISTS_EXPORT QList<SectionIdentifierGroup>
ONDRIX_LISTS_EXPORT sectionIdentifierGroups(const QHash<QString, QList<Section>> &groupedSections,
                        const QList<std::shared_ptr<SidebarItem>> &selectedSidebarItems,
                        const QList<std::shared_ptr<SidebarItem>> &categorySidebarItems, UIDatabase &database);

/// The group of one sidebar item; none when it has no notes among them.
[[nodiscard]] ONDRIX_LISTS_EXPORT std::optional<SectionIdentifierGroup>
ONDRIX_LISTS_EXPORT sectionIdentifierGroup(const std::shared_ptr<SidebarItem> &sidebarItem, const QHash<QString, QList<Section>> &groupedSections,
                       const QHash<QString, QList<Category>> &categoriesByIdentifier,
                       const QHash<QString, Document> &documentsByIdentifier);

/// The note identifiers in the display order of their project (the project
/// of the first note); in the given order when that project is unknown.
[[nodiscard]] ONDRIX_LISTS_EXPORT QStringList identifiersInDisplayOrder(const QList<Section> &sections,
                                                    const QHash<QString, Document> &documentsByIdentifier);

} // namespace NoteGroups

} // namespace ondrix
