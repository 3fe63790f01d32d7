#pragma once
#include "OndrixNoteTextExport.h"
#include <QList>
#include <QString>
#include <optional>
#include "Platform/Core/Range.h"
#include "Platform/Values/AttributedString.h"

namespace ondrix {

struct SearchTerm;

/// Finds search terms in one text. Text terms ignore case, accents and
/// character width and are answered as ranges of the original text, whole
/// composed character sequences; tag and person terms match the start of a
/// token's name. The folded form of the text is made once, with the finder,
/// and serves every term and every window.
class ONDRIX_NOTE_TEXT_EXPORT SearchMatchFinder {
public:
    explicit SearchMatchFinder(const platform::AttributedString &text);

    /// The places of the terms, in order, never overlapping: from each
    /// place's end the earliest hit of any term is taken (of several at one
    /// place, the one of the term listed last). An empty term finds nothing.
    [[nodiscard]] QList<platform::Range> matches(const QList<SearchTerm> &terms) const;

private:
    [[nodiscard]] std::optional<platform::Range> findText(qsizetype from, const QString &term) const;
    [[nodiscard]] std::optional<platform::Range> findToken(qsizetype from, bool tag, const QString &name) const;

    platform::AttributedString m_text;
    /// The text in folded form and, for every folded unit, the range of the
    /// character sequence of the text it came from.
    QString m_folded;
    QList<platform::Range> m_origins;
};

} // namespace ondrix
