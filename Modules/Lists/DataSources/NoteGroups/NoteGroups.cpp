/*
 * Builds the groups of a note list from notes that have already been filtered. groupedSections
 * sorts the notes into lists by store identifier, and sectionIdentifierGroups takes that result,
 * reads the matching documents and the categories from the database, and walks the sidebar tree to
 * put the groups in order. The link between the two sides is the identifier: a sidebar item gets a
 * group when its identifier is a key of the grouped notes. The selected sidebar items decide
 * whether archived and hidden projects are appended.
 */
#include "DataSources/NoteGroups/NoteGroups.h"
#include "Core/FoundationBundle.h"
#include "DataSources/SectionOrdering.h"
#include "DataSources/Sidebar/SidebarItem.h"
#include "LibraryManager/Services/UIDatabase/UIDatabase.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseDocumentQueries.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseSettingsParts.h"
#include "Models/Document.h"
#include "Models/Section.h"
#include "OrvexFoundation/ObjectStore/Predicate.h"
#include "OrvexFoundation/Text/Localization.h"
#include "DataSources/Sidebar/BuiltInSidebarItem.h"

namespace ondrix::NoteGroups {

namespace {

const QString generalIdentifier = QStringLiteral("General");
const QString searchAllIdentifier = identifier(BuiltInSidebarItem::searchAll);
const QString trashIdentifier = identifier(BuiltInSidebarItem::trash);

// Accepts null, which lets isDocumentInArchive pass on the parent of an item that has none.
bool isKind(const std::shared_ptr<SidebarItem> &item, SidebarItemType::Kind kind) {
    return item && item->type().kind() == kind;
}

bool isDocumentInArchive(const std::shared_ptr<SidebarItem> &item) {
    return isKind(item, SidebarItemType::Kind::document) && isKind(item->parent(), SidebarItemType::Kind::archive);
}

/// The item itself when it is a category, else the nearest category above.
std::shared_ptr<SidebarItem> categoryItem(const std::shared_ptr<SidebarItem> &item) {
    // The item must not be null, because its ancestors are read next. The first category found is
    // returned, so "nearest" rests on ancestors() going upwards from the item.
    if (isKind(item, SidebarItemType::Kind::category))
        return item;
    for (const std::shared_ptr<SidebarItem> &ancestor : item->ancestors()) {
        if (isKind(ancestor, SidebarItemType::Kind::category))
            return ancestor;
    }
    return nullptr;
}

} // namespace

QHash<QString, QList<Section>> groupedSections(const QList<Section> &filteredSections) {
    QHash<QString, QList<Section>> result;
    for (const Section &section : filteredSections) {
        // A list is created together with its first note, so no key in the result has an empty
        // list.
        if (const std::optional<QString> store = section.storeIdentifier())
            result[*store].append(section);
    }
    return result;
}

QStringList identifiersInDisplayOrder(const QList<Section> &sections, const QHash<QString, Document> &documentsByIdentifier) {
    QList<Section> ordered = sections;
    if (!sections.isEmpty()) {
        // The first note speaks for the whole list. That holds for lists from groupedSections,
        // where all notes share one store; a mixed list would be sorted by the first note's
        // project.
        const std::optional<QString> store = sections.front().storeIdentifier();
        // The end iterator stands for both a note without a store and a project that was not read,
        // so one test below covers the two cases.
        const auto project = store ? documentsByIdentifier.constFind(*store) : documentsByIdentifier.cend();
        if (project != documentsByIdentifier.cend())
            ordered = sorted(sections, project->displaySortOrder());
    }
    QStringList identifiers;
    identifiers.reserve(ordered.size());
    for (const Section &section : ordered)
        identifiers.append(section.identifier());
    return identifiers;
}

std::optional<SectionIdentifierGroup> sectionIdentifierGroup(const std::shared_ptr<SidebarItem> &sidebarItem,
                                                             const QHash<QString, QList<Section>> &groupedSections,
                                                             const QHash<QString, QList<Category>> &categoriesByIdentifier,
                                                             const QHash<QString, Document> &documentsByIdentifier) {
    // The sidebar item must not be null. No entry means no notes for this item, and so no group.
    const auto notes = groupedSections.constFind(sidebarItem->identifier());
    if (notes == groupedSections.cend())
        return std::nullopt;
    const QString name = sidebarItem->title().value_or(
        orvex::localized(QStringLiteral("documentContent.untitledGroup"), foundationBundle()));
    std::optional<Category> category;
    // The category is optional: an item outside any category, or one whose category was not read,
    // still gets its group.
    if (const std::shared_ptr<SidebarItem> filedUnder = categoryItem(sidebarItem)) {
        const auto categories = categoriesByIdentifier.constFind(filedUnder->identifier());
        if (categories != categoriesByIdentifier.cend() && !categories->isEmpty())
            category = categories->front();
    }
    return SectionIdentifierGroup(sidebarItem->identifier(), name, category, sidebarItem->isArchived(),
                                  sidebarItem->isHidden(), identifiersInDisplayOrder(*notes, documentsByIdentifier));
}

QList<SectionIdentifierGroup> sectionIdentifierGroups(const QHash<QString, QList<Section>> &groupedSections,
                                                      const QList<std::shared_ptr<SidebarItem>> &selectedSidebarItems,
                                                      const QList<std::shared_ptr<SidebarItem>> &categorySidebarItems,
                                                      UIDatabase &database) {
    QList<SectionIdentifierGroup> result;
    // Returns before any database read when there is nothing to show.
    if (groupedSections.isEmpty())
        return result;
    const QHash<QString, Document> documentsByIdentifier =
        documents(database, QStringList(groupedSections.keyBegin(), groupedSections.keyEnd()), DocumentParts::document);

    // Handled apart from the sidebar walk and before it, so this group leads the list whatever is
    // selected. It has an empty name and no category.
    if (const auto general = groupedSections.constFind(generalIdentifier); general != groupedSections.cend()) {
        result.append(SectionIdentifierGroup(generalIdentifier, QString(), std::nullopt, false, false,
                                             identifiersInDisplayOrder(*general, documentsByIdentifier)));
    }

    // Holds a list for each identifier, in the order the database gives, and
    // sectionIdentifierGroup uses the first entry.
    QHash<QString, QList<Category>> categoriesByIdentifier;
    for (const Category &category : categories(database, std::optional<orvex::Predicate>()))
        categoriesByIdentifier[category.identifier()].append(category);

    // Collected separately so that archived and hidden groups follow all the others, while each of
    // the three lists keeps sidebar order.
    QList<SectionIdentifierGroup> visible;
    QList<SectionIdentifierGroup> archived;
    QList<SectionIdentifierGroup> trashed;
    const auto place = [&](const std::shared_ptr<SidebarItem> &item) {
        std::optional<SectionIdentifierGroup> group =
            sectionIdentifierGroup(item, groupedSections, categoriesByIdentifier, documentsByIdentifier);
        if (!group)
            return;
        // Hidden is tested first, so a hidden project inside the archive counts as trashed and
        // needs the trash to be selected.
        if (item->isHidden())
            trashed.append(std::move(*group));
        else if (isDocumentInArchive(item))
            archived.append(std::move(*group));
        else
            visible.append(std::move(*group));
    };
    // Entries must not be null, and none should lie below another: place does not look for
    // duplicates, so an item reached twice gives two groups. A project that no entry leads to gets
    // no group, even if it has notes.
    for (const std::shared_ptr<SidebarItem> &categoryItem : categorySidebarItems) {
        place(categoryItem);
        for (const std::shared_ptr<SidebarItem> &descendant : categoryItem->descendants())
            place(descendant);
    }

    bool showsArchived = false;
    bool showsTrashed = false;
    for (const std::shared_ptr<SidebarItem> &selected : selectedSidebarItems) {
        if (!selected)
            continue;
        // The trash sets both flags. Selecting it gives visible, archived and trashed groups,
        // search all gives visible and archived, and an ordinary project gives the visible ones
        // alone.
        if (isDocumentInArchive(selected) || selected->identifier() == searchAllIdentifier ||
            selected->identifier() == trashIdentifier)
            showsArchived = true;
        if (selected->identifier() == trashIdentifier)
            showsTrashed = true;
    }
    // Visible groups need no check against the selection, because a project without notes in the
    // filtered input has produced no group.
    result.append(visible);
    if (showsArchived)
        result.append(archived);
    if (showsTrashed)
        result.append(trashed);
    return result;
}

} // namespace ondrix::NoteGroups
