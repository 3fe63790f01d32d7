/*
 * Answers the lookups a filter needs, by passing predicates and section identifiers on to the
 * shared query functions and by finding the search service in the library manager.
 */
#include "LibraryManager/Services/UIDatabase/UIDatabase.h"

#include "LibraryManager/LibraryManager.h"
#include "Filter/SearchService.h"
#include "LibraryManager/LibraryService.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseCRUD.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseDocumentQueries.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseParagraphQueries.h"
#include "Models/Document.h"
#include "Models/Person.h"
#include "Models/Tag.h"

namespace ondrix {

QList<Person> UIDatabase::peopleMatching(const orvex::Predicate &predicate) { return objects<Person>(*this, predicate); }

QList<Tag> UIDatabase::tagsMatching(const orvex::Predicate &predicate) { return objects<Tag>(*this, predicate); }

QList<Document> UIDatabase::documentsMatching(const orvex::Predicate &predicate) {
    // Just the document part is requested, so the results come without their notes.
    return documents(*this, predicate, {}, 0, DocumentParts::document);
}

QHash<QString, QStringList> UIDatabase::paragraphIdentifiers(const QStringList &forSectionsWithIdentifiers) {
    return paragraphIdentifiersOfSections(*this, forSectionsWithIdentifiers);
}

// The cast gives null when there is no such service or it is not a SearchService, so callers have
// to check the pointer before use.
std::shared_ptr<SearchService> UIDatabase::fullTextSearchService() const {
    // Found by kind, as every service is: the database needs nothing of the
    // search service beyond what a filter asks of it.
    return std::dynamic_pointer_cast<SearchService>(libraryManager().service(LibraryServiceType::fullTextSearchService));
}

} // namespace ondrix
