#pragma once
#include "OndrixLibraryExport.h"
#include <QList>
#include <QSet>
#include <QString>
#include <QVariantMap>
#include <functional>
#include "Models/Section.h"

namespace ondrix {

class Document;
class Store;

/// The one writer of notes and their records into a library's stores. The
/// UI database writes the changed properties of every record of a save
/// through `writeEntries`; a program that edits one note (the share window)
/// writes it with `writeNote`, and a note it makes in a project with
/// `addNote`. Every write is one transaction of the store: a failure leaves
/// the store as it was and reaches the caller as the store's error, and a
/// store object of another process reads either all of it or none.
///
/// Each change is recorded under the device the store was opened for; the
/// store announces the written keys once, when the write commits.
class ONDRIX_LIBRARY_EXPORT NoteWriter {
public:
    /// The properties to write of one record.
    struct RecordEntries {
        QString typeName;
        QString identifier;
        QVariantMap properties;
    };

    /// Writes the properties of the records as one change per key, all with
    /// one timestamp, and returns that timestamp (0 when there is nothing to
    /// write). Values that represent nil are written as no value; of two
    /// entries of one key, the one listed later is recorded.
    static qint64 writeEntries(Store &store, const QList<RecordEntries> &records);
    /// What `writeNumberedEntries` wrote: the timestamp, and the store's
    /// newest change number just before and just after the write (the
    /// numbers in between are this write's alone; see
    /// ChangeLogStore::EntriesWritten).
    struct NumberedWrite {
        qint64 timestamp = 0;
        qint64 sequenceBefore = 0;
        qint64 sequenceAfter = 0;
    };
    /// `writeEntries`, saying which change numbers the write took.
    static NumberedWrite writeNumberedEntries(Store &store, const QList<RecordEntries> &records);

    /// One save of a note its editor holds.
    struct Change {
        /// The note as edited, with its paragraphs.
        Section note;
        /// The version the editor started from.
        Section ancestor;
        /// A note the store does not hold yet is written whole.
        bool isNew = false;
        /// The paragraphs edited since the ancestor, removed ones included.
        QSet<QString> changedParagraphs;
    };

    /// The records `writeNote` writes one after another, at most.
    [[nodiscard]] static qsizetype recordCount(const Change &change);

    /// Writes the note (its properties that differ from the ancestor) with a
    /// new edited date, each changed paragraph with its tags, people and
    /// attachments (each against the version the store holds), marks the
    /// removed paragraphs deleted and the children that touched paragraphs
    /// no longer hold. `recordWritten` runs after each record; when it
    /// throws, nothing of the note is written and its exception goes on.
    /// Throws StoreError (invalidRecordIdentifier) for a record key part
    /// with ":", and the store's error when a write fails; nothing is
    /// written then either. `change.note` carries the new edited date.
    static void writeNote(Store &store, Change &change, const std::function<void()> &recordWritten = {});

    /// Adds the new note to the project's notes as the store holds them,
    /// writes what differs of each and the new note whole with every record
    /// its paragraphs hold (a note made from a template brings tags, people
    /// and attachments). `project` holds the notes afterwards; when the write
    /// fails, nothing is written and the error goes on.
    static void addNote(Store &store, Document &project, const Section &note);

    /// Marks a note and its paragraphs deleted (a note made and never saved);
    /// nothing when the store holds no such note.
    static void removeNote(Store &store, const QString &noteIdentifier);

    /// Writes a new project's record whole (without its notes) into its store.
    static void addProject(Store &store, const Document &project);
};

} // namespace ondrix
