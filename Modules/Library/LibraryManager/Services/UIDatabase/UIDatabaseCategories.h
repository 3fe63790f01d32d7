#pragma once
#include "OndrixLibraryExport.h"
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include "LibraryManager/Models/SettingsParts/CategoryColor.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseSettingsParts.h"
#include "Models/DocumentParts.h"

namespace ondrix {

class Document;

// Categories and the placement of projects in them. Reads never throw (an
// error is logged and counts as nothing found); writes change the main
// context and throw its errors. Each operation's steps are separate
// performs, so other work on the context may run between them.

/// Relationships naming the category (or project), by priority then identifier.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QList<CategoryRelationship> categoryRelationshipsOfCategory(UIDatabase &database,
                                                                          const QString &withIdentifier);
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QList<CategoryRelationship> categoryRelationshipsOfDocument(UIDatabase &database,
                                                                          const QString &withIdentifier);
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QList<CategoryRelationship> categoryRelationships(UIDatabase &database, const Category &of);
/// The children of a parent, or the top-level categories without one, in category order.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QList<Category> categories(UIDatabase &database, const std::optional<QString> &withParentIdentifier);
/// The first category with exactly this name.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT std::optional<Category> categoryNamed(UIDatabase &database, const QString &name);
[[nodiscard]] ONDRIX_LIBRARY_EXPORT std::optional<Category> categoryOf(UIDatabase &database, const Document &document);
/// Project identifier → its category; projects in none are absent.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QHash<QString, Category> categoriesByDocumentIdentifiers(UIDatabase &database,
                                                                       const QStringList &documentIdentifiers);
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QStringList documentIdentifiers(UIDatabase &database, const Category &of);
/// The category's projects with `including` loaded, by relationship
/// priority, then project order; each project once.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QList<Document> documents(UIDatabase &database, const Category &of, DocumentParts including);
/// The projects the relationships name, in the order `documents` gives them:
/// relationship priority, then project order, each project once; a project
/// missing from `projects` is left out.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QList<Document> documentsInCategoryOrder(QList<CategoryRelationship> relationships,
                                                       const QHash<QString, Document> &projects);
/// The first palette colour after red that no category uses; red when all are.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT CategoryColor nextAvailableCategoryColor(UIDatabase &database);

/// Deletes every relationship of the project (not saved).
ONDRIX_LIBRARY_EXPORT void removeCategory(UIDatabase &database, const Document &of);
/// Makes the category the project's only one.
ONDRIX_LIBRARY_EXPORT void add(UIDatabase &database, const Document &document, const Category &to, float withPriority);
/// The same with the category of the name, made (with no colour) when there is none.
ONDRIX_LIBRARY_EXPORT void add(UIDatabase &database, const Document &document, const QString &toCategoryNamed);

} // namespace ondrix
