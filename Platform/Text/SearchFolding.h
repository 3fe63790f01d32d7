#pragma once
#include "OndrixPlatformExport.h"
#include <QFlags>
#include <QString>

namespace platform {

/// What `foldedForSearch` makes alike.
enum class SearchFolding : int {
    caseInsensitive = 1,
    diacriticInsensitive = 2,
};
Q_DECLARE_FLAGS(SearchFoldingOptions, SearchFolding)
Q_DECLARE_OPERATORS_FOR_FLAGS(SearchFoldingOptions)

/// The one rule by which text is matched regardless of case or diacritics:
/// searches fold both the text searched and what was typed with it, and so
/// does the object store for its `[c]`, `[d]` and `[cd]` comparisons, so that
/// what one search finds every other finds too.
///
/// Diacritics: compatibility decomposition, then every nonspacing and
/// enclosing mark dropped ("é" and "e" + U+0301 both become "e", "Å" becomes
/// "A"; full-width "Ａ" becomes "A" and the ligature "ﬁ" becomes "fi" on the
/// way). Case: Unicode full case folding ("Straße" becomes "strasse", final
/// and medial sigma become alike). Both through ICU; without options the
/// text comes back unchanged.
/// The result is for comparing, never for showing: it may be longer or
/// shorter than the text.
[[nodiscard]] ONDRIX_PLATFORM_EXPORT QString foldedForSearch(const QString &text,
                                      SearchFoldingOptions options = SearchFolding::caseInsensitive |
                                                                     SearchFolding::diacriticInsensitive);

} // namespace platform
