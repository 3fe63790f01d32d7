#pragma once
#include "OndrixLibraryExport.h"
#include <QList>
#include <QString>
#include "LibraryManager/Services/MirrorService/MirrorStoredNote.h"
#include "Models/Section.h"

namespace ondrix {

/// The plain text a note is compared by when a file that holds notes only
/// is read back: its title and its paragraphs' text, one per line.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QString mirrorNoteText(const Section &note);

/// The SHA-1 of `mirrorNoteText(note)` in UTF-8, summed line by line: a note
/// of many megabytes is never joined into one text, and that once more as
/// bytes, only to be summed.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QString mirrorNoteChecksum(const Section &note);

/// The notes of a project to write after its file was read back as notes
/// that carry no identifiers of their own (`imported`, in file order), given
/// the project's notes as stored (`existing`, in the project's order).
///
/// The two lists are paired in order by text: notes whose text is unchanged
/// (the longest common run of equal texts) are left as stored and not
/// returned; between them, each changed imported note takes the place of
/// the next stored note it reads as an edit of (the same title, or half of
/// the lines shared), so an edited note keeps its identifier (its paragraphs
/// keep theirs by position, surplus ones are returned marked deleted);
/// imported notes that match none are new notes, placed between their
/// neighbours; stored notes that match none stay as they are.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QList<Section> pairedMirrorNotes(const QList<Section> &existing, const QList<Section> &imported,
                                               const QString &documentIdentifier);

/// The same pairing with the stored notes held as `MirrorStoredNote`s (in
/// the project's order, each finished): the same notes, in the same order,
/// with the same identifiers, priorities and texts. Stored paragraphs past
/// an edited note's imported ones are returned marked deleted with their
/// identifiers and priorities only, and the imported notes are taken (their
/// paragraphs are stamped in place, not copied), so a large note is held
/// once while it is paired.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QList<Section> pairedMirrorNotes(const QList<MirrorStoredNote> &existing, QList<Section> imported,
                                               const QString &documentIdentifier);

} // namespace ondrix
