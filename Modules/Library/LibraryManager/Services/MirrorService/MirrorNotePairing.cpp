#include "LibraryManager/Services/MirrorService/MirrorNotePairing.h"

#include <QCryptographicHash>
#include <QHash>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <utility>
#include <optional>
#include <vector>
#include "Models/Paragraph.h"
#include "Platform/Values/AttributedString.h"

namespace ondrix {

namespace {

/// Index pairs (existing, imported) of the longest common subsequence of
/// equal texts (compared by their checksums). Common ends are taken first; a middle too large for the
/// table gets no pairs (its notes are then paired by position).
std::vector<std::pair<qsizetype, qsizetype>> mirrorUnchangedNotePairs(const QStringList &existing, const QStringList &imported) {
    std::vector<std::pair<qsizetype, qsizetype>> pairs;
    qsizetype head = 0;
    while (head < existing.size() && head < imported.size() && existing[head] == imported[head]) {
        pairs.emplace_back(head, head);
        ++head;
    }
    qsizetype tail = 0;
    while (tail < existing.size() - head && tail < imported.size() - head &&
           existing[existing.size() - 1 - tail] == imported[imported.size() - 1 - tail])
        ++tail;
    const qsizetype rows = existing.size() - head - tail;
    const qsizetype columns = imported.size() - head - tail;
    constexpr qsizetype maximumTableCells = qsizetype(1) << 24;
    if (rows > 0 && columns > 0 && rows * columns <= maximumTableCells) {
        std::vector<std::vector<qint32>> length(size_t(rows + 1), std::vector<qint32>(size_t(columns + 1), 0));
        for (qsizetype row = rows - 1; row >= 0; --row)
            for (qsizetype column = columns - 1; column >= 0; --column)
                length[size_t(row)][size_t(column)] =
                    existing[head + row] == imported[head + column]
                        ? length[size_t(row + 1)][size_t(column + 1)] + 1
                        : std::max(length[size_t(row + 1)][size_t(column)], length[size_t(row)][size_t(column + 1)]);
        qsizetype row = 0;
        qsizetype column = 0;
        while (row < rows && column < columns) {
            if (existing[head + row] == imported[head + column]) {
                pairs.emplace_back(head + row, head + column);
                ++row;
                ++column;
            } else if (length[size_t(row + 1)][size_t(column)] >= length[size_t(row)][size_t(column + 1)]) {
                ++row;
            } else {
                ++column;
            }
        }
    }
    for (qsizetype index = 0; index < tail; ++index)
        pairs.emplace_back(existing.size() - tail + index, imported.size() - tail + index);
    return pairs;
}

/// The stored note with the imported note's title and paragraphs; the
/// paragraphs take the stored ones' identifiers and priorities in order, and
/// those past the stored ones follow all of them.
Section mirrorEditedNote(const Section &stored, const Section &imported) {
    Section note = stored;
    note.setTitle(imported.title());
    const QList<Paragraph> &old = stored.paragraphs();
    // Stored priorities need not be the paragraphs' positions (a note read
    // in numbers them from 1): a paragraph added at the end placed by its
    // position alone would sort among the last stored ones.
    std::optional<float> lastStoredPriority;
    for (const Paragraph &paragraph : old)
        lastStoredPriority = lastStoredPriority ? std::max(*lastStoredPriority, paragraph.priority()) : paragraph.priority();
    QList<Paragraph> paragraphs;
    const QList<Paragraph> &incoming = imported.paragraphs();
    paragraphs.reserve(std::max(incoming.size(), old.size()));
    const std::optional<QString> storeIdentifier = note.storeIdentifier();
    const std::optional<QString> noteIdentifier = note.identifier();
    for (qsizetype index = 0; index < incoming.size(); ++index) {
        Paragraph paragraph = incoming[index];
        // Stamped here, in the copy this makes anyway: the note's own
        // stamping would copy every paragraph once more.
        paragraph.setStoreIdentifier(storeIdentifier);
        paragraph.setSectionIdentifier(noteIdentifier);
        if (index < old.size()) {
            paragraph.setIdentifier(old[index].identifier());
            paragraph.setPriority(old[index].priority());
            // A paragraph the file left as it was is the stored one itself:
            // the note then holds one copy of each unchanged paragraph, not
            // the stored one and the one read from the file.
            if (paragraph == old[index]) {
                paragraphs.append(old[index]);
                continue;
            }
        } else {
            paragraph.setPriority(lastStoredPriority
                                      ? std::max(float(index), *lastStoredPriority + 1.0f + float(index - old.size()))
                                      : float(index));
        }
        paragraphs.append(paragraph);
    }
    for (qsizetype index = incoming.size(); index < old.size(); ++index) {
        Paragraph gone = old[index];
        gone.setMarkedDeleted(true);
        paragraphs.append(gone);
    }
    note.setParagraphs(paragraphs);
    return note;
}

/// Whether an imported note reads as an edit of a stored one rather than a
/// note of its own: the same title, or at least half of the lines (title
/// and paragraphs) shared.
bool mirrorNotesCorrespond(const Section &stored, std::optional<QString> &storedTextSlot, const Section &imported,
                           std::optional<QString> &importedTextSlot) {
    if (!stored.title().trimmed().isEmpty() && stored.title().trimmed() == imported.title().trimmed())
        return true;
    // The whole texts only when the titles differ, each made once.
    if (!storedTextSlot)
        storedTextSlot = mirrorNoteText(stored);
    if (!importedTextSlot)
        importedTextSlot = mirrorNoteText(imported);
    const QString &storedText = *storedTextSlot;
    const QString &importedText = *importedTextSlot;
    QHash<QString, int> storedLines;
    const QStringList storedList = storedText.split(QLatin1Char('\n'));
    for (const QString &line : storedList)
        ++storedLines[line];
    const QStringList importedList = importedText.split(QLatin1Char('\n'));
    qsizetype shared = 0;
    for (const QString &line : importedList) {
        auto found = storedLines.find(line);
        if (found != storedLines.end() && *found > 0) {
            --*found;
            ++shared;
        }
    }
    return 2 * shared >= std::max(storedList.size(), importedList.size());
}

} // namespace

QString mirrorNoteText(const Section &note) {
    QStringList lines{note.title().trimmed()};
    for (const Paragraph &paragraph : note.paragraphs())
        if (!paragraph.markedDeleted())
            lines.append(paragraph.contentText().string().trimmed());
    while (lines.size() > 1 && lines.constLast().isEmpty())
        lines.removeLast();
    return lines.join(QLatin1Char('\n'));
}

QString mirrorNoteChecksum(const Section &note) {
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(note.title().trimmed().toUtf8());
    // Empty lines count only before a line that is not: the text drops its
    // trailing ones.
    qsizetype emptyLines = 0;
    for (const Paragraph &paragraph : note.paragraphs()) {
        if (paragraph.markedDeleted())
            continue;
        const QString line = paragraph.contentText().string().trimmed();
        if (line.isEmpty()) {
            ++emptyLines;
            continue;
        }
        for (; emptyLines > 0; --emptyLines)
            hash.addData(QByteArrayView("\n"));
        hash.addData(QByteArrayView("\n"));
        hash.addData(line.toUtf8());
    }
    return QString::fromLatin1(hash.result().toHex());
}

namespace {

/// The steps of a pairing that depend on how the stored notes are held.
struct MirrorPairingSteps {
    qsizetype existingCount = 0;
    qsizetype importedCount = 0;
    std::function<float(qsizetype existing)> existingPriority;
    /// Whether the imported note reads as an edit of the stored one.
    std::function<bool(qsizetype existing, qsizetype imported)> correspond;
    /// The stored note edited to read as the imported one.
    std::function<Section(qsizetype existing, qsizetype imported)> edited;
    /// The imported note as it is, to be added.
    std::function<Section(qsizetype imported)> added;
};

/// Between two unchanged notes (`anchors`, index pairs of the longest run
/// of equal texts), each imported note takes the place of the next stored
/// note it corresponds to, in order; the others are new notes placed
/// between their neighbours.
QList<Section> mirrorPairedBetweenAnchors(std::vector<std::pair<qsizetype, qsizetype>> anchors, const MirrorPairingSteps &steps,
                                          const QString &documentIdentifier) {
    const qsizetype existingCount = steps.existingCount;
    // A sentinel anchor past both ends closes the last gap.
    anchors.emplace_back(existingCount, steps.importedCount);

    QList<Section> written;
    qsizetype nextExisting = 0;
    qsizetype nextImported = 0;
    std::optional<float> previousPriority;
    std::optional<float> lastPriority;
    for (qsizetype index = 0; index < existingCount; ++index) {
        const float priority = steps.existingPriority(index);
        lastPriority = lastPriority ? std::max(*lastPriority, priority) : priority;
    }
    for (const auto &[anchorExisting, anchorImported] : anchors) {
        const std::optional<float> followingPriority =
            anchorExisting < existingCount ? std::optional<float>(steps.existingPriority(anchorExisting)) : std::nullopt;
        qsizetype gapExisting = nextExisting;
        for (qsizetype index = nextImported; index < anchorImported; ++index) {
            qsizetype match = gapExisting;
            while (match < anchorExisting && !steps.correspond(match, index))
                ++match;
            if (match < anchorExisting) {
                const Section note = steps.edited(match, index);
                previousPriority = note.priority();
                written.append(note);
                gapExisting = match + 1;
                continue;
            }
            Section note = steps.added(index);
            note.setStoreIdentifier(documentIdentifier);
            // After the last unchanged note a new note goes after every
            // stored one, since the stored notes missing from the file stay.
            float priority = 0.0f;
            if (!followingPriority) {
                lastPriority = lastPriority ? *lastPriority + 1.0f : (previousPriority ? *previousPriority + 1.0f : 0.0f);
                priority = *lastPriority;
            } else {
                priority = previousPriority ? (*previousPriority + *followingPriority) / 2.0f : *followingPriority - 1.0f;
            }
            note.setPriority(priority);
            note.setParagraphs(note.paragraphs());
            previousPriority = priority;
            written.append(note);
        }
        if (anchorExisting < existingCount)
            previousPriority = steps.existingPriority(anchorExisting);
        nextExisting = anchorExisting + 1;
        nextImported = anchorImported + 1;
    }
    return written;
}

/// How many lines the two lists share, each line counted as often as both
/// hold it.
qsizetype mirrorSharedLineCount(std::vector<MirrorLineChecksum> a, std::vector<MirrorLineChecksum> b) {
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    qsizetype shared = 0;
    for (auto left = a.cbegin(), right = b.cbegin(); left != a.cend() && right != b.cend();) {
        if (*left < *right) {
            ++left;
        } else if (*right < *left) {
            ++right;
        } else {
            ++shared;
            ++left;
            ++right;
        }
    }
    return shared;
}

/// The stored note with the imported note's title and paragraphs, as
/// `mirrorEditedNote` makes it: the paragraphs take the stored ones'
/// identifiers and priorities in order, those past the stored ones follow
/// all of them, and stored paragraphs past the imported ones are marked
/// deleted (their identifiers and priorities are all a deletion needs).
/// The imported paragraphs are stamped in place.
Section mirrorEditedStoredNote(const MirrorStoredNote &stored, const QString &title, QList<Paragraph> incoming) {
    Section note = stored.note();
    note.setTitle(title);
    const qsizetype oldCount = stored.paragraphCount();
    std::optional<float> lastStoredPriority;
    for (qsizetype index = 0; index < oldCount; ++index) {
        const float priority = stored.paragraphPriority(index);
        lastStoredPriority = lastStoredPriority ? std::max(*lastStoredPriority, priority) : priority;
    }
    const std::optional<QString> storeIdentifier = note.storeIdentifier();
    const std::optional<QString> noteIdentifier = note.identifier();
    const qsizetype incomingCount = incoming.size();
    incoming.reserve(std::max(incomingCount, oldCount));
    for (qsizetype index = 0; index < incomingCount; ++index) {
        Paragraph &paragraph = incoming[index];
        paragraph.setStoreIdentifier(storeIdentifier);
        paragraph.setSectionIdentifier(noteIdentifier);
        if (index < oldCount) {
            paragraph.setIdentifier(stored.paragraphIdentifier(index));
            paragraph.setPriority(stored.paragraphPriority(index));
        } else {
            paragraph.setPriority(lastStoredPriority
                                      ? std::max(float(index), *lastStoredPriority + 1.0f + float(index - oldCount))
                                      : float(index));
        }
    }
    for (qsizetype index = incomingCount; index < oldCount; ++index) {
        Paragraph gone = Paragraph::withIdentifier(stored.paragraphIdentifier(index), note, stored.paragraphPriority(index));
        gone.setMarkedDeleted(true);
        incoming.append(std::move(gone));
    }
    note.setParagraphs(incoming);
    return note;
}

} // namespace

QList<Section> pairedMirrorNotes(const QList<Section> &existing, const QList<Section> &imported,
                                 const QString &documentIdentifier) {
    // Notes are compared whole by the checksums of their texts: the texts
    // themselves, joined, would be a copy of every note of both sides.
    QStringList existingChecksums;
    for (const Section &note : existing)
        existingChecksums.append(mirrorNoteChecksum(note));
    QStringList importedChecksums;
    for (const Section &note : imported)
        importedChecksums.append(mirrorNoteChecksum(note));
    std::vector<std::optional<QString>> existingTexts(size_t(existing.size()));
    std::vector<std::optional<QString>> importedTexts(size_t(imported.size()));
    MirrorPairingSteps steps;
    steps.existingCount = existing.size();
    steps.importedCount = imported.size();
    steps.existingPriority = [&](qsizetype index) { return existing[index].priority(); };
    steps.correspond = [&](qsizetype match, qsizetype index) {
        return mirrorNotesCorrespond(existing[match], existingTexts[size_t(match)], imported[index], importedTexts[size_t(index)]);
    };
    steps.edited = [&](qsizetype match, qsizetype index) { return mirrorEditedNote(existing[match], imported[index]); };
    steps.added = [&](qsizetype index) { return imported[index]; };
    return mirrorPairedBetweenAnchors(mirrorUnchangedNotePairs(existingChecksums, importedChecksums), steps,
                                      documentIdentifier);
}

QList<Section> pairedMirrorNotes(const QList<MirrorStoredNote> &existing, QList<Section> imported,
                                 const QString &documentIdentifier) {
    QStringList existingKeys;
    for (const MirrorStoredNote &note : existing)
        existingKeys.append(note.linesKey());
    QStringList importedKeys;
    for (const Section &note : std::as_const(imported))
        importedKeys.append(mirrorNoteLinesKey(mirrorNoteLineChecksums(note)));
    // Each note's lines are summed once, when a pairing first compares it.
    std::vector<std::optional<std::vector<MirrorLineChecksum>>> existingLines(size_t(existing.size()));
    std::vector<std::optional<std::vector<MirrorLineChecksum>>> importedLines(size_t(imported.size()));
    MirrorPairingSteps steps;
    steps.existingCount = existing.size();
    steps.importedCount = imported.size();
    steps.existingPriority = [&](qsizetype index) { return existing[index].note().priority(); };
    steps.correspond = [&](qsizetype match, qsizetype index) {
        const QString storedTitle = existing[match].note().title().trimmed();
        if (!storedTitle.isEmpty() && storedTitle == imported[index].title().trimmed())
            return true;
        std::optional<std::vector<MirrorLineChecksum>> &storedLines = existingLines[size_t(match)];
        if (!storedLines)
            storedLines = existing[match].lineChecksums();
        std::optional<std::vector<MirrorLineChecksum>> &readLines = importedLines[size_t(index)];
        if (!readLines)
            readLines = mirrorNoteLineChecksums(imported[index]);
        const qsizetype shared = mirrorSharedLineCount(*storedLines, *readLines);
        return 2 * shared >= qsizetype(std::max(storedLines->size(), readLines->size()));
    };
    steps.edited = [&](qsizetype match, qsizetype index) {
        // The imported note's paragraphs are taken out of it, so that they
        // are stamped in place rather than copied.
        Section &read = imported[index];
        QList<Paragraph> incoming = read.paragraphs();
        read.setParagraphs({});
        return mirrorEditedStoredNote(existing[match], read.title(), std::move(incoming));
    };
    steps.added = [&](qsizetype index) { return std::exchange(imported[index], Section()); };
    return mirrorPairedBetweenAnchors(mirrorUnchangedNotePairs(existingKeys, importedKeys), steps, documentIdentifier);
}

} // namespace ondrix
