#pragma once
#include "OndrixMacEditorExport.h"
#include <QString>

namespace ondrix {

/// Counts of a piece of note text, as the inspector's action menu shows them.
struct ONDRIX_MAC_EDITOR_EXPORT TextStatistics {
    /// Characters as a reader sees them (extended grapheme clusters).
    qsizetype characters = 0;
    /// Unicode scalars that are neither white space nor line ends: a letter
    /// with a combining accent counts twice here and once above.
    qsizetype charactersWithoutWhiteSpace = 0;
    qsizetype words = 0;
    qsizetype paragraphs = 0;
    /// Whole minutes at 228 words a minute, rounded down.
    qsizetype readingMinutes = 0;

    static constexpr qsizetype wordsPerMinute = 228;

    [[nodiscard]] static TextStatistics of(const QString &text);
    /// The words of a text: runs the Unicode word rules mark as words
    /// (letters, digits, ideographs), not punctuation or spaces.
    [[nodiscard]] static qsizetype wordCount(const QString &text);

    friend bool operator==(const TextStatistics &, const TextStatistics &) = default;
};

} // namespace ondrix
