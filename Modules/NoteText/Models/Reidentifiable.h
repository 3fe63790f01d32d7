#pragma once
#include "OndrixNoteTextExport.h"
#include <concepts>

namespace ondrix {

class Attachment;
class Document;
class Paragraph;
class Person;
class Section;
class Tag;

// Copies with fresh identifiers, for copying parts inside one library:
// every part is stored and synchronised under its identifier, so a copy must
// not share one with its original. References to renewed parts inside the
// copy are renewed with them (the parent identifiers children carry, the
// inline metadata of note text); references to other parts (links,
// reminders, paragraph metadata in stored text) stay as they were. A renewed
// part is never marked deleted.

/// A fresh identifier; the other arguments have no effect.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT Tag reidentified(const Tag &tag, bool includingChildren, bool exactCopy);
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT Person reidentified(const Person &person, bool includingChildren, bool exactCopy);
/// Keeps the blob identifier, so the copy refers to the same stored file.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT Attachment reidentified(const Attachment &attachment, bool includingChildren, bool exactCopy);
/// With children, its tags, people and attachments are renewed too and the
/// runs of its text that name them follow.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT Paragraph reidentified(const Paragraph &paragraph, bool includingChildren, bool exactCopy);
/// Not an exact copy: no template identifier and no edited date. With
/// children, every paragraph is renewed with its children, and so are the
/// note's tables (cells of one table, row or column keep sharing their
/// table, row or column identifier) and horizontal rules.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT Section reidentified(const Section &section, bool includingChildren, bool exactCopy);
/// With children, every note is renewed with its children as no exact copy
/// and takes the new project identifier as store identifier; without, the
/// notes stay as they are.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT Document reidentified(const Document &document, bool includingChildren, bool exactCopy);

/// A value with a copy under fresh identifiers: `reidentified(value, includingChildren, exactCopy)`.
template <typename T>
concept Reidentifiable = requires(const T &value) {
    { reidentified(value, true, true) } -> std::same_as<T>;
};

} // namespace ondrix
