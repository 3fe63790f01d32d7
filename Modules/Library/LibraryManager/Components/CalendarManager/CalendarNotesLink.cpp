/*
 * Keeps a link as a line of its own inside optional notes text: one function puts it in front, the
 * other splits the text into lines and rebuilds it without those that begin with the link.
 */
#include "LibraryManager/Components/CalendarManager/CalendarNotesLink.h"

#include <QRegularExpression>
#include <QStringList>

namespace ondrix {

bool insertLinkLine(std::optional<QString> &notes, const QString &link) {
    if (!notes) {
        notes = link;
        return true;
    }
    if (notes->contains(link))
        return false;
    notes = link + QLatin1Char('\n') + *notes;
    return true;
}

bool removeLinkLines(std::optional<QString> &notes, const QString &link) {
    if (!notes)
        return false;
    bool removed = false;
    QStringList kept;
    // Lines end at any line break, as the notes may come from anywhere.
    const QRegularExpression lineBreak(QStringLiteral("\\r\\n|[\\n\\r\\x{2028}\\x{2029}]"));
    for (const QString &line : notes->split(lineBreak)) {
        if (line.startsWith(link))
            removed = true;
        else
            kept.append(line);
    }
    // Notes of "link\n" split into "link" and ""; dropping that empty last piece leaves no lines,
    // so the notes become none rather than an empty string.
    if (!kept.isEmpty() && kept.last().isEmpty() && notes->endsWith(QLatin1Char('\n')))
        kept.removeLast();
    notes = kept.isEmpty() ? std::nullopt : std::optional<QString>(kept.join(QLatin1Char('\n')));
    return removed;
}

} // namespace ondrix
