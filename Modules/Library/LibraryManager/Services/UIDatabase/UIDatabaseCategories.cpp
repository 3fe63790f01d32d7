/*
 * Finds categories and the documents placed in them, and changes that placement. The link between
 * the two is a relationship record holding a category identifier, a document identifier and a
 * priority, so lookups across the link fetch relationships first and then load what they name.
 * Either identifier can be absent, and such records are passed over. Placing a document removes
 * its earlier relationships before writing the new one, and that order is what keeps it in a
 * single category.
 */
#include "LibraryManager/Services/UIDatabase/UIDatabaseCategories.h"
#include <QSet>
#include <algorithm>
#include "LibraryManager/Models/SettingsParts/Category.h"
#include "LibraryManager/Models/RecordOrdering.h"
#include "LibraryManager/Models/SettingsParts/CategoryRelationship.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseCRUD.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseDocumentQueries.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseModel.h"
#include "Models/Document.h"
#include "OrvexFoundation/ObjectStore/ManagedObjectContext.h"
#include "OrvexFoundation/PropertyDictionary/PropertyValue.h"

namespace ondrix {

namespace {

// Key and value are bound as arguments rather than pasted into the format, so quotes or operators
// in a category name are not read as predicate syntax.
orvex::Predicate categoriesEqualTo(const QString &key, const QVariant &value) {
    return orvex::Predicate::withFormat(QStringLiteral("%K == %@"), {key, value});
}

QList<CategoryRelationship> sortedRelationships(QList<CategoryRelationship> relationships) {
    // The fetch asks for no order; it is applied here in memory, using the comparison that the
    // relationship type defines.
    std::stable_sort(relationships.begin(), relationships.end());
    return relationships;
}

} // namespace

QList<CategoryRelationship> categoryRelationshipsOfCategory(UIDatabase &database, const QString &withIdentifier) {
    return sortedRelationships(
        categoryRelationships(database, categoriesEqualTo(QStringLiteral("categoryIdentifier"), withIdentifier)));
}

QList<CategoryRelationship> categoryRelationshipsOfDocument(UIDatabase &database, const QString &withIdentifier) {
    return sortedRelationships(
        categoryRelationships(database, categoriesEqualTo(QStringLiteral("documentIdentifier"), withIdentifier)));
}

QList<CategoryRelationship> categoryRelationships(UIDatabase &database, const Category &of) {
    return categoryRelationshipsOfCategory(database, of.identifier());
}

QList<Category> categories(UIDatabase &database, const std::optional<QString> &withParentIdentifier) {
    // A top-level category has a nil parent, and that test needs its own format because there is
    // no value to bind.
    const orvex::Predicate predicate =
        withParentIdentifier ? categoriesEqualTo(QStringLiteral("parentIdentifier"), *withParentIdentifier)
                             : orvex::Predicate::withFormat(QStringLiteral("%K == nil"), {QStringLiteral("parentIdentifier")});
    // The predicate argument selects the overload that takes predicates, so this is not a
    // recursive call.
    QList<Category> result = categories(database, predicate);
    std::stable_sort(result.begin(), result.end());
    return result;
}

std::optional<Category> categoryNamed(UIDatabase &database, const QString &name) {
    // One result is enough, and no order is requested. If two categories share the name, the
    // store's own order decides which is returned.
    const QList<Category> found = categories(database, categoriesEqualTo(QStringLiteral("name"), name), {}, 1);
    return found.isEmpty() ? std::nullopt : std::optional<Category>(found.front());
}

std::optional<Category> categoryOf(UIDatabase &database, const Document &document) {
    const QList<CategoryRelationship> found = categoryRelationships(
        database, categoriesEqualTo(QStringLiteral("documentIdentifier"), document.identifier()), {}, 1);
    // Only one relationship is examined. When it names no category the document counts as having
    // none, and when the named category does not exist the lookup below finds nothing either.
    if (found.isEmpty() || !found.front().categoryIdentifier())
        return std::nullopt;
    return category(database, *found.front().categoryIdentifier());
}

// Uses one fetch for the relationships and one for the categories, however many documents are
// asked for. Given D1, D2 and D3 with relationships D1 to A and D2 to A, only A is loaded, and the
// result maps D1 and D2 to A while D3 is absent.
QHash<QString, Category> categoriesByDocumentIdentifiers(UIDatabase &database, const QStringList &documentIdentifiers) {
    const QList<CategoryRelationship> relationships = categoryRelationships(
        database, orvex::Predicate::oneOf(QStringLiteral("documentIdentifier"),
                                          orvex::propertyValue(documentIdentifiers).toList()));
    QHash<QString, CategoryRelationship> byDocument;
    for (const CategoryRelationship &relationship : relationships) {
        if (const std::optional<QString> document = relationship.documentIdentifier())
            byDocument.insert(*document, relationship);   // the last fetched wins
    }
    // A set, so that a category shared by many documents is requested once.
    QSet<QString> categoryIdentifiers;
    for (const CategoryRelationship &relationship : std::as_const(byDocument)) {
        if (const std::optional<QString> identifier = relationship.categoryIdentifier())
            categoryIdentifiers.insert(*identifier);
    }
    const QHash<QString, Category> found = categories(database, QStringList(categoryIdentifiers.cbegin(), categoryIdentifiers.cend()));
    QHash<QString, Category> result;
    for (const QString &document : documentIdentifiers) {
        const auto relationship = byDocument.constFind(document);
        if (relationship == byDocument.cend() || !relationship->categoryIdentifier())
            continue;
        // A relationship can name a category that was not found; its document is then left out
        // rather than given an empty category.
        if (const auto it = found.constFind(*relationship->categoryIdentifier()); it != found.cend())
            result.insert(document, *it);
    }
    return result;
}

// Keeps the fetch order and removes no duplicates, unlike the function that loads the documents. A
// document with two relationships to the category appears twice.
QStringList documentIdentifiers(UIDatabase &database, const Category &of) {
    QStringList result;
    for (const CategoryRelationship &relationship :
         categoryRelationships(database, categoriesEqualTo(QStringLiteral("categoryIdentifier"), of.identifier()))) {
        if (const std::optional<QString> document = relationship.documentIdentifier())
            result.append(*document);
    }
    return result;
}

QList<Document> documents(UIDatabase &database, const Category &of, DocumentParts including) {
    const QList<CategoryRelationship> relationships = categoryRelationships(database, of);
    QStringList identifiers;
    for (const CategoryRelationship &relationship : relationships) {
        if (const std::optional<QString> document = relationship.documentIdentifier())
            identifiers.append(*document);
    }
    // The relationships arrive already sorted, and the stable sort in the called function keeps
    // that order wherever neither priority nor document order decides.
    return documentsInCategoryOrder(relationships, documents(database, identifiers, including));
}

QList<Document> documentsInCategoryOrder(QList<CategoryRelationship> relationships,
                                         const QHash<QString, Document> &projects) {
    // Gives a pointer into the hash, or null when the relationship names no document or an
    // unloaded one. It stays valid because the hash is not changed during the call.
    const auto project = [&](const CategoryRelationship &relationship) -> const Document * {
        const std::optional<QString> identifier = relationship.documentIdentifier();
        if (!identifier)
            return nullptr;
        const auto it = projects.constFind(*identifier);
        return it == projects.cend() ? nullptr : &*it;
    };
    // A relationship whose project is not loaded never sorts before another
    // of equal priority.
    std::stable_sort(relationships.begin(), relationships.end(),
                     [&](const CategoryRelationship &a, const CategoryRelationship &b) {
                         // A value means the priorities settle the order; an empty result is a
                         // tie, which the documents then have to break.
                         if (const std::optional<bool> byPriority = ordering::priorityPrecedes(a.priority(), b.priority()))
                             return *byPriority;
                         const Document *first = project(a);
                         const Document *second = project(b);
                         // A loaded document goes before a missing one. Two missing ones give
                         // false in both directions, so they count as equal, as the sort requires
                         // of a consistent comparison.
                         if (!first || !second)
                             return first && !second;
                         return *first < *second;
                     });
    QList<Document> result;
    QSet<QString> seen;
    for (const CategoryRelationship &relationship : std::as_const(relationships)) {
        const std::optional<QString> identifier = relationship.documentIdentifier();
        if (!identifier || seen.contains(*identifier))
            continue;
        // The first relationship in sorted order fixes the document's place and later ones are
        // skipped. Marking an unloaded document as seen costs nothing, since a second lookup would
        // fail as well.
        seen.insert(*identifier);
        if (const Document *found = project(relationship))
            result.append(*found);
    }
    return result;
}

CategoryColor nextAvailableCategoryColor(UIDatabase &database) {
    for (const CategoryColor color : allCategoryColors()) {
        if (color == CategoryColor::red)
            continue;
        // Only existence matters, so each colour is tested with a fetch of at most one category.
        // If the first candidate is used and the second is free, two fetches are made and the
        // second is returned.
        if (categories(database, categoriesEqualTo(QStringLiteral("color"), rawValue(color)), {}, 1).isEmpty())
            return color;
    }
    return CategoryColor::red;
}

void removeCategory(UIDatabase &database, const Document &of) {
    const std::shared_ptr<orvex::ManagedObjectContext> &context = database.managedObjectContext();
    database.performAndWaitThrowingError([&] {
        // Matches on the document alone, so relationships to all categories go. Fetching and
        // deleting share one perform, which keeps other work on the context from running between
        // them.
        for (const auto &object : UIDatabase::managedObjects(*context, QStringLiteral("documentIdentifier"),
                                                              {of.identifier()}, 0, UIDatabaseModel::categoryRelationship))
            context->deleteObject(object);
    });
}

void add(UIDatabase &database, const Document &document, const Category &to, float withPriority) {
    // Must come before the new relationship is written: the removal matches by document and would
    // delete that one too.
    removeCategory(database, document);
    update(database, CategoryRelationship(to, document, withPriority));
}

void add(UIDatabase &database, const Document &document, const QString &toCategoryNamed) {
    const Category target = categoryNamed(database, toCategoryNamed).value_or(Category(std::nullopt, toCategoryNamed));
    // Written whether it was found or just made, so that a new category is in the context by the
    // time the relationship refers to it.
    update(database, target);
    removeCategory(database, document);
    update(database, CategoryRelationship(target, document, 0));
}

} // namespace ondrix
