#pragma once
#include <QSet>
#include <QString>

namespace ondrix {

/// The common English words that are never indexed and never searched.
[[nodiscard]] const QSet<QString> &searchIndexStopWords();

/// The text's normalised words without the stop words, joined by single
/// blanks: the form in which note text is stored and queries are searched.
[[nodiscard]] QString normalizedForSearchIndex(const QString &text);

} // namespace ondrix
