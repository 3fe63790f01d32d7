#pragma once
#include "OndrixNoteTextExport.h"
#include <QHashFunctions>
#include <QList>
#include <QString>

namespace ondrix {

/// One thing a search looks for in note text: words, a tag by name, or a
/// person by alias.
struct ONDRIX_NOTE_TEXT_EXPORT SearchTerm {
    enum class Kind { text, tag, person };
    Kind kind = Kind::text;
    /// The words, the tag's name or the person's alias.
    QString value;

    static SearchTerm text(const QString &string) { return {Kind::text, string}; }
    static SearchTerm tag(const QString &name) { return {Kind::tag, name}; }
    static SearchTerm person(const QString &alias) { return {Kind::person, alias}; }
    friend bool operator==(const SearchTerm &, const SearchTerm &) = default;
};

inline size_t qHash(const SearchTerm &term, size_t seed = 0) { return qHashMulti(seed, int(term.kind), term.value); }

/// Where a search term occurs in the editor's text, for the note at
/// `indexPath` of the caller's list.
struct ONDRIX_NOTE_TEXT_EXPORT SearchMatch {
    QList<int> indexPath;
    qsizetype textRangeLocation = 0;
    qsizetype textRangeLength = 0;
    /// The vertical offset of the match's first character in the text view.
    qreal offsetFromTopOfTextView = 0;
    friend bool operator==(const SearchMatch &, const SearchMatch &) = default;
};

} // namespace ondrix
