#pragma once
#include "OndrixNoteTextExport.h"
#include <QList>
#include <QString>
#include <functional>
#include "Filter/SearchIndexEntry.h"
#include "Filter/SearchQueryResult.h"
#include "OrvexFoundation/Core/Error.h"

namespace ondrix {

/// What the search service needs of an index. Writes report once, on the
/// main queue, with null or the first error; a search blocks its caller.
class ONDRIX_NOTE_TEXT_EXPORT SearchIndex {
public:
    using CompletionHandler = std::function<void(orvex::ErrorPointer)>;

    virtual ~SearchIndex();

    /// Replaces the rows of the entries' notes with their new text.
    virtual void update(const QList<SearchIndexEntry> &entries, CompletionHandler completionHandler) = 0;
    /// Removes every row of the project.
    virtual void deleteEntries(const QString &documentIdentifier, CompletionHandler completionHandler) = 0;
    /// Removes the rows of exactly these notes.
    virtual void deleteEntries(const QStringList &sectionIdentifiers,
                               CompletionHandler completionHandler) = 0;
    /// The notes whose text holds, for every word of the query, a word that
    /// begins with it. Throws the database's error.
    [[nodiscard]] virtual SearchQueryResult search(const QString &query) = 0;

protected:
    SearchIndex() = default;
};

} // namespace ondrix
