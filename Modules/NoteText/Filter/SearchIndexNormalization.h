#pragma once
#include "OndrixNoteTextExport.h"
#include <QSet>
#include <QString>
#include <QStringList>

namespace ondrix {

/// The common English words that are never indexed and never searched.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT const QSet<QString> &searchIndexStopWords();

/// The text's normalised words without the stop words, joined by single
/// blanks: the form in which note text is stored and queries are searched.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT QString normalizedForSearchIndex(const QString &text);

/// How many words of a query are searched. A longer query (a pasted page)
/// searches its first words only: every word must match anyway, so more of
/// them rarely narrow the answer, while each costs the index a lookup and
/// SQLite refuses an expression of more than a few thousand.
inline constexpr qsizetype searchQueryWordLimit = 64;

/// The query's first `searchQueryWordLimit` words in the form of
/// `normalizedForSearchIndex`; only as much of the text is read as those
/// words need, so a query of megabytes costs what its first words cost.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT QStringList searchQueryWords(const QString &query);
/// Those words joined by single blanks.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT QString normalizedSearchQuery(const QString &query);

} // namespace ondrix
