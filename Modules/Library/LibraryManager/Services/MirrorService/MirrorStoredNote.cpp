/*
 * Reduces a note to checksums of its text lines, so that its text can be compared without being
 * kept. Paragraphs are added one at a time, and finish then sorts them and computes a key over all
 * lines. The paragraph entries hold only offsets into one shared text of identifiers and one
 * shared list of line checksums. The free functions at the end derive the same lines and key from
 * a whole note.
 */
#include "LibraryManager/Services/MirrorService/MirrorStoredNote.h"

#include <QCryptographicHash>
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Models/Paragraph.h"
#include "OrvexFoundation/Core/Prioritizable.h"
#include "Platform/Values/AttributedString.h"

namespace ondrix {

namespace {

MirrorLineChecksum mirrorStoredLineChecksum(QStringView line) {
    MirrorLineChecksum checksum{};
    const QByteArray sum = QCryptographicHash::hash(line.toUtf8(), QCryptographicHash::Sha1);
    // SHA-1 gives 20 bytes; as many as fit are copied, and the zero initialisation covers any
    // rest.
    std::memcpy(checksum.data(), sum.constData(), std::min<size_t>(checksum.size(), size_t(sum.size())));
    return checksum;
}

/// Appends the checksums of the lines of a trimmed text (an empty text is
/// one empty line).
void mirrorStoredAppendLines(const QString &trimmed, std::vector<MirrorLineChecksum> &lines) {
    // For "a\nb" the first round takes 0 to 1, the second starts at 2, finds no further break and
    // takes the rest.
    qsizetype start = 0;
    while (true) {
        const qsizetype end = trimmed.indexOf(QLatin1Char('\n'), start);
        lines.push_back(mirrorStoredLineChecksum(QStringView(trimmed).sliced(start, (end < 0 ? trimmed.size() : end) - start)));
        if (end < 0)
            return;
        start = end + 1;
    }
}

} // namespace

// The paragraphs are dropped from the copy, because add brings them in reduced form.
MirrorStoredNote::MirrorStoredNote(const Section &note) : m_note(note) {
    if (!m_note.paragraphs().isEmpty())
        m_note.setParagraphs({});
}

void MirrorStoredNote::add(const Paragraph &paragraph) {
    StoredParagraph stored;
    const QString identifier = paragraph.identifier();
    // The offset is taken before the append: after "ab", the identifier "cde" starts at 2 with
    // length 3.
    stored.identifierStart = quint32(m_identifiers.size());
    stored.identifierLength = quint32(identifier.size());
    m_identifiers.append(identifier);
    stored.priority = paragraph.priority();
    stored.markedDeleted = paragraph.markedDeleted();
    const QString trimmed = paragraph.contentText().string().trimmed();
    // Needs a flag of its own, since a blank paragraph also has one line checksum and the line
    // count cannot tell it apart.
    stored.blank = trimmed.isEmpty();
    stored.firstLine = quint32(m_lines.size());
    mirrorStoredAppendLines(trimmed, m_lines);
    stored.lineCount = quint32(m_lines.size()) - stored.firstLine;
    m_paragraphs.push_back(stored);
}

QStringView MirrorStoredNote::identifierView(const StoredParagraph &stored) const {
    // The view points into the shared text, so it must not be kept across an add or finish, which
    // can move that text.
    return QStringView(m_identifiers).sliced(qsizetype(stored.identifierStart), qsizetype(stored.identifierLength));
}

QString MirrorStoredNote::paragraphIdentifier(qsizetype index) const {
    return identifierView(m_paragraphs[size_t(index)]).toString();
}

// Call after the last add: a paragraph added later is neither sorted nor part of the key. Sorting
// moves only the entries; their offsets stay right because the shared buffers keep the order of
// adding.
void MirrorStoredNote::finish() {
    // The order of a note read whole: by priority (one that is not a number
    // last), then by identifier in code-unit order.
    std::sort(m_paragraphs.begin(), m_paragraphs.end(), [&](const StoredParagraph &a, const StoredParagraph &b) {
        // NaN differs even from itself, so without this test two such priorities would never reach
        // the comparison by identifier.
        const bool aIsNaN = std::isnan(a.priority);
        const bool bIsNaN = std::isnan(b.priority);
        if (aIsNaN != bIsNaN || (!aIsNaN && a.priority != b.priority))
            return orvex::priorityPrecedes(a.priority, QString(), b.priority, QString());
        return identifierView(a) < identifierView(b);
    });
    m_identifiers.squeeze();
    // Has to follow the sort, because the lines are collected in paragraph order.
    m_linesKey = mirrorNoteLinesKey(lineChecksums());
}

std::vector<MirrorLineChecksum> MirrorStoredNote::lineChecksums() const {
    std::vector<MirrorLineChecksum> lines;
    mirrorStoredAppendLines(m_note.title().trimmed(), lines);
    // Blank paragraphs after the last one with text are no lines of the text.
    size_t end = m_paragraphs.size();
    // Only the end is trimmed: paragraphs "a", blank, "b", blank give the title, "a", an empty
    // line and "b".
    while (end > 0 && (m_paragraphs[end - 1].markedDeleted || m_paragraphs[end - 1].blank))
        --end;
    for (size_t index = 0; index < end; ++index) {
        const StoredParagraph &stored = m_paragraphs[index];
        if (stored.markedDeleted)
            continue;
        lines.insert(lines.end(), m_lines.begin() + qsizetype(stored.firstLine),
                     m_lines.begin() + qsizetype(stored.firstLine + stored.lineCount));
    }
    return lines;
}

// Applies the same rules as lineChecksums and must change along with it, or equal notes would get
// different keys. The paragraphs are taken in the order the note has them.
std::vector<MirrorLineChecksum> mirrorNoteLineChecksums(const Section &note) {
    std::vector<MirrorLineChecksum> lines;
    mirrorStoredAppendLines(note.title().trimmed(), lines);
    const QList<Paragraph> &paragraphs = note.paragraphs();
    qsizetype end = paragraphs.size();
    while (end > 0 && (paragraphs[end - 1].markedDeleted() || paragraphs[end - 1].contentText().string().trimmed().isEmpty()))
        --end;
    for (qsizetype index = 0; index < end; ++index)
        if (!paragraphs[index].markedDeleted())
            mirrorStoredAppendLines(paragraphs[index].contentText().string().trimmed(), lines);
    return lines;
}

QString mirrorNoteLinesKey(const std::vector<MirrorLineChecksum> &lines) {
    QCryptographicHash hash(QCryptographicHash::Sha1);
    // No separator is needed, as every checksum has the same length.
    for (const MirrorLineChecksum &line : lines)
        hash.addData(QByteArrayView(reinterpret_cast<const char *>(line.data()), qsizetype(line.size())));
    return QString::fromLatin1(hash.result().toHex());
}

} // namespace ondrix
