#pragma once
#include "OndrixNoteTextExport.h"
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

namespace orvex {
class Predicate;
}

namespace ondrix {

class Document;
class Person;
class SearchService;
class Tag;

/// What filters ask of the library's database when the notes alone do not
/// say whether they are selected: the library's UI database answers it.
/// Reads never throw; a failed read is logged and answers nothing. Every
/// member may be called from any thread and blocks until it has its answer.
class ONDRIX_NOTE_TEXT_EXPORT FilterDatabase {
public:
    virtual ~FilterDatabase();

    /// Every person that matches, unsorted and unlimited.
    [[nodiscard]] virtual QList<Person> peopleMatching(const orvex::Predicate &predicate) = 0;
    /// Every tag that matches, unsorted and unlimited.
    [[nodiscard]] virtual QList<Tag> tagsMatching(const orvex::Predicate &predicate) = 0;
    /// Every project that matches, without its notes.
    [[nodiscard]] virtual QList<Document> documentsMatching(const orvex::Predicate &predicate) = 0;
    /// Note identifier → its paragraph identifiers; notes without
    /// paragraphs, or unknown, are absent.
    [[nodiscard]] virtual QHash<QString, QStringList>
    paragraphIdentifiers(const QStringList &forSectionsWithIdentifiers) = 0;
    /// The library's full-text search service; null when it runs none.
    [[nodiscard]] virtual std::shared_ptr<SearchService> fullTextSearchService() const = 0;

protected:
    FilterDatabase() = default;
};

} // namespace ondrix
