#pragma once
#include "OndrixLibraryExport.h"
#include <QString>
#include <QStringView>
#include <array>
#include <vector>
#include "Models/Section.h"

namespace ondrix {

class Paragraph;

/// The SHA-1 of one line of a note's text.
using MirrorLineChecksum = std::array<unsigned char, 20>;

/// A stored note as the pairing of a file's notes reads it, without holding
/// its paragraphs: the note itself with none, and of each paragraph its
/// identifier, priority, deletion mark and the checksums of the lines of its
/// trimmed text. A note of hundreds of thousands of paragraphs takes about a
/// hundred bytes a paragraph instead of the paragraphs themselves.
///
/// Paragraphs are added in any order (as the project's rows arrive);
/// `finish` puts them in the order a note read whole holds them (by
/// priority, then identifier).
class ONDRIX_LIBRARY_EXPORT MirrorStoredNote {
public:
    /// The note, its paragraphs left out.
    explicit MirrorStoredNote(const Section &note);

    void add(const Paragraph &paragraph);
    /// Orders the paragraphs added and sums the note's text; call once, after
    /// the last `add`.
    void finish();

    /// The note without its paragraphs.
    [[nodiscard]] const Section &note() const { return m_note; }
    [[nodiscard]] qsizetype paragraphCount() const { return qsizetype(m_paragraphs.size()); }
    [[nodiscard]] QString paragraphIdentifier(qsizetype index) const;
    [[nodiscard]] float paragraphPriority(qsizetype index) const { return m_paragraphs[size_t(index)].priority; }
    [[nodiscard]] bool paragraphMarkedDeleted(qsizetype index) const { return m_paragraphs[size_t(index)].markedDeleted; }

    /// The checksums of the lines of `mirrorNoteText(note)` as if the note
    /// held its paragraphs, in order.
    [[nodiscard]] std::vector<MirrorLineChecksum> lineChecksums() const;
    /// Equal for two notes exactly when their `mirrorNoteText`s are equal (see
    /// `mirrorNoteLinesKey`).
    [[nodiscard]] const QString &linesKey() const { return m_linesKey; }

private:
    struct StoredParagraph {
        quint32 identifierStart = 0;
        quint32 identifierLength = 0;
        quint32 firstLine = 0;
        quint32 lineCount = 0;
        float priority = 0;
        bool markedDeleted = false;
        /// Its trimmed text is empty.
        bool blank = false;
    };

    [[nodiscard]] QStringView identifierView(const StoredParagraph &stored) const;

    Section m_note;
    /// The paragraphs' identifiers, one after the other.
    QString m_identifiers;
    std::vector<StoredParagraph> m_paragraphs;
    /// The lines of the paragraphs' texts, in the order they were added.
    std::vector<MirrorLineChecksum> m_lines;
    QString m_linesKey;
};

/// The checksums of the lines of `mirrorNoteText(note)`, in order.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT std::vector<MirrorLineChecksum> mirrorNoteLineChecksums(const Section &note);
/// A key of a note's text made of the checksums of its lines: two notes
/// have equal keys exactly when their `mirrorNoteText`s are equal (the
/// lines of a text hold no line break, so the lines tell the text).
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QString mirrorNoteLinesKey(const std::vector<MirrorLineChecksum> &lines);

} // namespace ondrix
