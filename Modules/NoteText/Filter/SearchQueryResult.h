#pragma once
#include "OndrixNoteTextExport.h"
#include <QList>
#include "Filter/ContentOwner.h"
#include "Models/SearchTerm.h"

namespace ondrix {

/// The answer of a query: the words searched for and one owner per matching
/// row, in the order the index gave them.
struct ONDRIX_NOTE_TEXT_EXPORT SearchQueryResult {
    QList<SearchTerm> searchTerms;
    QList<ContentOwner> contentOwners;
};

} // namespace ondrix
