// Building a sidebar tree from the UI database, and repairing the
// relationships of projects that more than one category lists.
#include "DataSources/Sidebar/SidebarDataSource.h"

#include <algorithm>
#include "Core/FoundationBundle.h"
#include "DataSources/Sidebar/SidebarItem.h"
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/Models/SettingsParts/Category.h"
#include "LibraryManager/Models/SettingsParts/CategoryRelationship.h"
#include "LibraryManager/Models/SettingsParts/SmartOverview.h"
#include "LibraryManager/Services/UIDatabase/SaveContext.h"
#include "LibraryManager/Services/UIDatabase/UIDatabase.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseCategories.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseDocumentQueries.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseSettingsParts.h"
#include "Models/Document.h"
#include "OrvexFoundation/Core/FatalError.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "OrvexFoundation/Text/Localization.h"
#include "Platform/Text/StringComparison.h"

namespace ondrix {

namespace {

/// The project no sidebar shows.
const QString sidebarTreeGeneralIdentifier = QStringLiteral("General");

} // namespace

// Working state of one build, made fresh in sidebarItems and passed down through the category
// recursion. categoryItems fills the fetched hashes before the first category is built; item then
// moves projects from unplacedDocuments to placedIn or records a duplicate, and the repair reads
// duplicates and placedIn afterwards.
struct SidebarDataSource::TreeBuild {
    /// Projects not yet placed, by identifier; every placement removes one,
    /// so an earlier category takes precedence over later ones.
    QHash<QString, Document> unplacedDocuments;
    /// Project identifier → the category the tree shows it in.
    QHash<QString, QString> placedIn;
    // Parent identifier → its direct subcategories in fetch order; item sorts a list when it
    // reaches the parent.
    QHash<QString, QList<Category>> categoriesByParentIdentifier;
    /// Every project, and every category's relationships, fetched once.
    QHash<QString, Document> allDocuments;
    QHash<QString, QList<CategoryRelationship>> relationshipsByCategoryIdentifier;
    // One entry for each listing that met a project already placed or never shown: a project
    // listed by A, B and C and shown in A leaves two.
    QList<DuplicateRelationship> duplicates;
};

// Stops the process when there is no library or the library has no database, so callers need no
// check. The reference keeps nothing alive: it is good only as long as the library manager holds
// its database.
UIDatabase &SidebarDataSource::uiDatabase() const {
    const std::shared_ptr<UIDatabase> database = m_libraryManager ? m_libraryManager->uiDatabase() : nullptr;
    if (!database)
        orvex::fatalError(QStringLiteral("The sidebar needs the library's UI database"));
    return *database;
}

QList<std::shared_ptr<SidebarItem>> SidebarDataSource::sidebarItems() {
    if (m_builtItems)
        return *m_builtItems;
    TreeBuild build;
    // Read before the first query. With 4 here and 5 after the build, a drop came in between and
    // m_builtItems stays empty.
    const quint64 invalidationsBefore = m_invalidations;
    const QList<SidebarItemPtr> roots = buildSidebarItems(build);
    // A drop while building means the tree may already be out of date: it
    // is handed out, but the next read builds again.
    if (m_invalidations == invalidationsBefore)
        m_builtItems = roots;
    // After the build, so the repair's save never meets a half-built tree.
    repairDuplicateRelationships(build);
    // The local list, not m_builtItems: the repair's save can drop the kept tree, and the optional
    // would then be empty.
    return roots;
}

// Refreshes the smart overview nodes first, then hangs them under one of two headers. The headers
// are kept between builds, and setChildren replaces the list they held before.
QList<std::shared_ptr<SidebarItem>> SidebarDataSource::buildSidebarItems(TreeBuild &build) {
    UIDatabase &database = uiDatabase();
    QList<SmartOverview> overviews = smartOverviews(database, std::nullopt);
    // Lower priority first, then name, then identifier, so overviews with equal priority and name
    // do not change places with the order the database returns.
    std::stable_sort(overviews.begin(), overviews.end(), [](const SmartOverview &a, const SmartOverview &b) {
        if (a.priority() != b.priority())
            return a.priority() < b.priority();
        switch (platform::localizedStandardCompare(a.name(), b.name())) {
        case platform::ComparisonResult::orderedAscending: return true;
        case platform::ComparisonResult::orderedDescending: return false;
        case platform::ComparisonResult::orderedSame: break;
        }
        return a.identifier() < b.identifier();
    });
    QList<SidebarItemPtr> overviewItems;
    overviewItems.reserve(overviews.size());
    for (const SmartOverview &overview : std::as_const(overviews))
        overviewItems.append(sidebarItem(overview, overview.identifier()));

    QList<SidebarItemPtr> roots;
    const SidebarItemPtr overviewHeader = overviewHeaderItem();
    roots.append(overviewHeader);
    // With 5 overviews they sit among the built-in nodes and there is no saved header; with 6 the
    // overview header gets the built-in nodes alone and the saved header follows as the second
    // root.
    if (overviewItems.size() < 6) {
        overviewHeader->setChildren(builtInItems(overviewItems));
    } else {
        overviewHeader->setChildren(builtInItems({}));
        const SidebarItemPtr savedHeader = savedHeaderItem();
        savedHeader->setChildren(overviewItems);
        roots.append(savedHeader);
    }
    roots.append(categoryItems(build));
    return roots;
}

// The categories must be built before the other projects are listed: what remains in
// unplacedDocuments after the recursion is exactly what goes under the last header.
QList<std::shared_ptr<SidebarItem>> SidebarDataSource::categoryItems(TreeBuild &build) {
    UIDatabase &database = uiDatabase();
    // The sections are fetched as well because a project node counts its notes and looks for one
    // on the Ondrix list.
    for (const Document &document :
         documents(database, std::nullopt, {}, 0, DocumentParts{DocumentParts::document, DocumentParts::sections}))
        build.allDocuments.insert(document.identifier(), document);
    build.unplacedDocuments = build.allDocuments;
    // It stays in allDocuments, so a category that lists it still meets it in item, does not find
    // it unplaced and records a duplicate; the repair then removes its relationships.
    build.unplacedDocuments.remove(sidebarTreeGeneralIdentifier);
    for (const CategoryRelationship &relationship : categoryRelationships(database, std::optional<orvex::Predicate>())) {
        if (const auto category = relationship.categoryIdentifier())
            build.relationshipsByCategoryIdentifier[*category].append(relationship);
    }

    const QList<Category> allCategories = categories(database, std::optional<orvex::Predicate>());
    QList<Category> topLevel;
    for (const Category &category : allCategories) {
        if (const auto parent = category.parentIdentifier())
            build.categoriesByParentIdentifier[*parent].append(category);
        else
            topLevel.append(category);
    }
    // This order also decides precedence: the first category to list a project gets it.
    std::stable_sort(topLevel.begin(), topLevel.end());
    QList<SidebarItemPtr> result;
    for (const Category &category : std::as_const(topLevel))
        result.append(item(category, build));

    const SidebarItemPtr otherHeader = otherHeaderItem();
    // Set on every build because the header node is kept: it would go on showing the old title
    // after the first category is added or the last one is removed.
    otherHeader->setTitle(orvex::localized(allCategories.isEmpty() ? QStringLiteral("sidebar.projectsHeaderName")
                                                                   : QStringLiteral("sidebar.otherProjectsHeaderName"),
                                           foundationBundle()));
    // The hash returns its values in no fixed order. Comparing identifiers when titles are equal
    // keeps such projects from changing places between builds.
    QList<Document> unplaced = build.unplacedDocuments.values();
    std::sort(unplaced.begin(), unplaced.end(), [](const Document &a, const Document &b) {
        switch (platform::localizedStandardCompare(a.title(), b.title())) {
        case platform::ComparisonResult::orderedAscending: return true;
        case platform::ComparisonResult::orderedDescending: return false;
        case platform::ComparisonResult::orderedSame: break;
        }
        return a.identifier() < b.identifier();
    });
    QList<SidebarItemPtr> others;
    QList<SidebarItemPtr> archived;
    for (const Document &document : std::as_const(unplaced)) {
        const SidebarItemPtr node = sidebarItem(document, document.identifier());
        (document.status() == DocumentStatus::archived ? archived : others).append(node);
    }
    if (!archived.isEmpty()) {
        // A new object on each build, unlike the project nodes, but with the same identifier each
        // time.
        const SidebarItemPtr archive = SidebarItem::archiveForCategory(nullptr);
        archive->setChildren(archived);
        others.append(archive);
    }
    otherHeader->setChildren(others);
    // One visible node is enough to show the header, and hidden ones stay among its children. When
    // all are hidden, or there are none, the header is left out of the roots.
    if (std::any_of(others.begin(), others.end(), [](const SidebarItemPtr &node) { return !node->isHidden(); }))
        result.append(otherHeader);
    return result;
}

// Looks projects up in allDocuments and not in unplacedDocuments, so those placed elsewhere come
// back too and item can record them as duplicates. A category without relationships gives an empty
// list of them.
QList<Document> SidebarDataSource::documentsOf(const Category &category, const TreeBuild &build) {
    // The order the UI database gives a category's projects, from what the
    // build fetched already instead of one query per category.
    QList<CategoryRelationship> relationships = build.relationshipsByCategoryIdentifier.value(category.identifier());
    std::stable_sort(relationships.begin(), relationships.end());
    return documentsInCategoryOrder(relationships, build.allDocuments);
}

// Builds a category depth first: its own projects in category order, then its archive, then its
// subcategories. Precedence follows the same path: with A before B and A1 below A, a project
// listed by both A1 and B is shown in A1, and one listed by both A and A1 is shown in A.
std::shared_ptr<SidebarItem> SidebarDataSource::item(const Category &category, TreeBuild &build) {
    const SidebarItemPtr node = sidebarItem(category, category.identifier());
    QList<SidebarItemPtr> children;
    QList<SidebarItemPtr> archived;
    for (const Document &document : documentsOf(category, build)) {
        const auto unplaced = build.unplacedDocuments.constFind(document.identifier());
        if (unplaced == build.unplacedDocuments.cend()) {
            build.duplicates.append({document.identifier(), document.title(), document.description(), category.name(),
                                     category.description()});
            continue;
        }
        const SidebarItemPtr projectNode = sidebarItem(document, document.identifier());
        (document.status() == DocumentStatus::archived ? archived : children).append(projectNode);
        build.placedIn.insert(document.identifier(), category.identifier());
        // The iterator found above is used here, so nothing between the lookup and this line may
        // change unplacedDocuments.
        build.unplacedDocuments.erase(unplaced);
    }
    if (!archived.isEmpty()) {
        const SidebarItemPtr archive = SidebarItem::archiveForCategory(&category);
        archive->setChildren(archived);
        children.append(archive);
    }
    QList<Category> subcategories = build.categoriesByParentIdentifier.value(category.identifier());
    std::stable_sort(subcategories.begin(), subcategories.end());
    for (const Category &subcategory : std::as_const(subcategories))
        children.append(item(subcategory, build));
    // setChildren links new children but does not unlink old ones, so a category that moved to the
    // top level would keep its former parent and a wrong level. For a subcategory, the caller's
    // setChildren sets the parent again afterwards.
    node->setParent(nullptr);
    node->setChildren(children);
    return node;
}

// Handles each duplicate with its own save, so a failure is logged and the next one is still
// tried.
void SidebarDataSource::repairDuplicateRelationships(const TreeBuild &build) {
    if (build.duplicates.isEmpty())
        return;
    UIDatabase &database = uiDatabase();
    for (const DuplicateRelationship &duplicate : build.duplicates) {
        orvex::Log().warning([&] {
            return QStringLiteral("Encountered a duplicate relationship from ") + duplicate.documentTitle +
                   QStringLiteral(" (") + duplicate.documentIdentifier + QStringLiteral(") to ") + duplicate.categoryName +
                   QStringLiteral(", repairing...");
        });
        // Only what the tree did not use goes: the project stays under the
        // category it is shown in (none for a project that is never shown).
        const std::optional<QString> kept = build.placedIn.contains(duplicate.documentIdentifier)
                                                ? std::optional<QString>(build.placedIn.value(duplicate.documentIdentifier))
                                                : std::nullopt;
        try {
            QList<CategoryRelationship> surplus;
            for (const CategoryRelationship &relationship :
                 categoryRelationshipsOfDocument(database, duplicate.documentIdentifier)) {
                // A relationship without a category differs from the kept one and goes too. With
                // nothing kept, all of the project's relationships go.
                if (!kept || relationship.categoryIdentifier() != kept)
                    surplus.append(relationship);
            }
            // Normal for a project with several entries: if it is shown in A and also listed by B
            // and C, the first entry removes both surplus relationships and the second finds none.
            if (surplus.isEmpty())
                continue;
            for (const CategoryRelationship &relationship : std::as_const(surplus)) {
                // Noted before the save, because the save handler needs the identifiers to tell
                // this repair from a change that must drop the tree.
                m_repairedRelationshipIdentifiers.insert(relationship.identifier());
                deleteValue(database, relationship);
            }
            // Empties the set when the block is left, whether the save returns or throws, so a
            // later save is not taken for the repair's own.
            struct Clear {
                QSet<QString> &identifiers;
                ~Clear() { identifiers.clear(); }
            } clear{m_repairedRelationshipIdentifiers};
            // Locking the weak pointer gives null when no shared pointer owns this object, where
            // shared_from_this would throw.
            database.save(SaveContext(weak_from_this().lock(), {}, ContextFlags()));
        } catch (const std::exception &error) {
            // Also covers an exception from the delete loop, which comes before the guard exists.
            m_repairedRelationshipIdentifiers.clear();
            orvex::Log().error([&] {
                return QStringLiteral("Failed to repair duplicate relationship from ") + duplicate.documentDescription +
                       QStringLiteral(" to ") + duplicate.categoryDescription + QStringLiteral(" due to ") +
                       QString::fromUtf8(error.what());
            });
        }
    }
}

} // namespace ondrix
