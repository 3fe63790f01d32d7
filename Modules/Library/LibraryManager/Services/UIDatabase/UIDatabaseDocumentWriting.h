#pragma once
#include "OndrixLibraryExport.h"
#include <QList>
#include <QSet>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace ondrix {

class Attachment;
class Document;
class Paragraph;
class Person;
class Section;
class Tag;
class UIDatabase;
class UIDatabaseWritePrefetch;

// Writing projects, notes and paragraphs into the UI database. Each level
// stamps its children's identifiers on its own copies first (the caller's
// values never change), inserts missing objects, rewrites those whose stored
// dictionary differs, leaves equal ones untouched, and deletes what is
// marked deleted. A project write looks up everything in the project's store
// once; a note write its note and paragraphs; a paragraph write it and its
// children. Changes stay on the main context until the next save. The first
// error stops the write and is thrown; what was written before stays pending.

/// The project and every note in its `sections`.
ONDRIX_LIBRARY_EXPORT void update(UIDatabase &database, const Document &document);
/// One note and its paragraphs, only those named when a set is given. The
/// note needs a store identifier.
ONDRIX_LIBRARY_EXPORT void update(UIDatabase &database, const Section &section,
            const std::optional<QSet<QString>> &changedParagraphIdentifiers = std::nullopt);
/// One paragraph, its text reduced to its content runs without temporary
/// attributes, with its tags, people and attachments. It needs a store identifier.
ONDRIX_LIBRARY_EXPORT void update(UIDatabase &database, const Paragraph &paragraph);
/// The body of the project write: the project's dictionary (without notes)
/// and the notes to write with it.
ONDRIX_LIBRARY_EXPORT void insertDocument(UIDatabase &database, const Document &document, const QVariantMap &propertyDictionary,
                    const QList<Section> &sections);
/// The same write for some notes of a project (new ones, or ones whose
/// place changed): only their objects and the project's are looked up, not
/// the rest of the project's store. Notes left out stay as stored.
ONDRIX_LIBRARY_EXPORT void insertSections(UIDatabase &database, const Document &document, const QVariantMap &propertyDictionary,
                    const QList<Section> &sections);

/// Deletes the part's object (a note or paragraph with everything under it,
/// a project only its own) on the main context.
ONDRIX_LIBRARY_EXPORT void deleteValue(UIDatabase &database, const Document &value);
ONDRIX_LIBRARY_EXPORT void deleteValue(UIDatabase &database, const Section &value);
ONDRIX_LIBRARY_EXPORT void deleteValue(UIDatabase &database, const Paragraph &value);
ONDRIX_LIBRARY_EXPORT void deleteValue(UIDatabase &database, const Person &value);
ONDRIX_LIBRARY_EXPORT void deleteValue(UIDatabase &database, const Tag &value);
ONDRIX_LIBRARY_EXPORT void deleteValue(UIDatabase &database, const Attachment &value);

} // namespace ondrix
