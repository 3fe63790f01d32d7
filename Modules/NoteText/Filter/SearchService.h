#pragma once
#include "OndrixNoteTextExport.h"
#include <QString>
#include <optional>
#include "Filter/SearchQueryResult.h"

namespace ondrix {

/// What a full-text filter asks of the library's search service.
class ONDRIX_NOTE_TEXT_EXPORT SearchService {
public:
    virtual ~SearchService();

    /// The notes whose text holds, for every word of the query, a word that
    /// begins with it. None (and a note in the logs) while the service holds
    /// no index; the index's error is thrown. Blocks the caller; never call
    /// it on the index's own queue.
    [[nodiscard]] virtual std::optional<SearchQueryResult> search(const QString &query) = 0;

protected:
    SearchService() = default;
};

} // namespace ondrix
