/*
 * Turns notes, their paragraphs and the paragraphs' children into one entry per property and
 * writes these to a store. The save helpers build a dictionary for a record, reduce it to the
 * differences when there is an ancestor, and pass it to writeEntries, which orders and flattens
 * the records before saving. Writing, adding and removing a note each run in a store batch that
 * loads first, so their many small writes belong together. Deletion is itself a written property,
 * markedDeleted, and not a removal of entries.
 */
#include "LibraryManager/Components/BucketManager/NoteWriter.h"

#include <QHash>
#include <algorithm>
#include <numeric>
#include <optional>
#include <typeinfo>
#include <vector>
#include "LibraryManager/Components/BucketManager/Store.h"
#include "LibraryManager/Components/BucketManager/StoreError.h"
#include "Models/Attachment.h"
#include "Models/Document.h"
#include "Models/Paragraph.h"
#include "Models/Person.h"
#include "Models/Tag.h"
#include "OrvexFoundation/Concurrency/ConcurrentMap.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryComparison.h"
#include "OrvexFoundation/PropertyDictionary/PropertyDictionaryTransformable.h"
#include "OrvexFoundation/PropertyDictionary/PropertyValue.h"
#include "Platform/Dates/Date.h"

namespace ondrix {

namespace {

// PropertyChangeIdentifier splits keys at the same character, so changing one without the other
// makes written records unreadable.
constexpr QChar noteWriterKeySeparator = QLatin1Char(':');

QString noteWriterPrefix(const NoteWriter::RecordEntries &record) {
    return record.typeName + noteWriterKeySeparator + record.identifier + noteWriterKeySeparator;
}

/// Refuses a part of a record key that would split the key into more than
/// three parts: the record could never be read back.
void noteWriterCheckKeyPart(const QString &part, const QString &typeName, const QString &identifier) {
    if (!part.contains(noteWriterKeySeparator))
        return;
    orvex::Log().error([&] {
        return QStringLiteral("Refusing to store ") + typeName + QStringLiteral(" ") + identifier +
               QStringLiteral(": \"") + part + QStringLiteral("\" contains \":\", which record keys cannot hold");
    });
    throw StoreError(StoreError::Case::invalidRecordIdentifier, part);
}

/// What is written of a record: a project, note or paragraph without its
/// children (those are records of their own), any other part whole.
template <typename T>
QVariantMap noteWriterDictionary(const T &part) {
    // The choice is made at compile time by whether T has the method, so a type that gains it is
    // written without its children from then on.
    if constexpr (requires { part.propertyDictionaryExcludingChildren(); })
        return part.propertyDictionaryExcludingChildren();
    else
        return part.propertyDictionary();
}

template <typename T>
QString noteWriterTypeName() {
    // The type part of a key comes from the C++ class name, so renaming a model class changes the
    // keys its records are stored under.
    return orvex::unqualifiedTypeName(typeid(T));
}

/// Writes a record whole, or with an ancestor only what differs from it.
template <typename T>
void noteWriterSave(Store &store, const T &part, const std::optional<T> &ancestor) {
    const QString typeName = noteWriterTypeName<T>();
    const QString identifier = part.identifier();
    noteWriterCheckKeyPart(typeName, typeName, identifier);
    noteWriterCheckKeyPart(identifier, typeName, identifier);
    QVariantMap properties = noteWriterDictionary(part);
    // Reduces the properties in place: if only the title changed, only the title stays. A record
    // equal to its ancestor ends up empty and causes no write.
    if (ancestor)
        orvex::difference(properties, noteWriterDictionary(*ancestor));
    // Names are checked after the reduction, so only properties about to be written can cause a
    // refusal.
    for (auto property = properties.cbegin(); property != properties.cend(); ++property)
        noteWriterCheckKeyPart(property.key(), typeName, identifier);
    if (!properties.isEmpty())
        NoteWriter::writeEntries(store, {{typeName, identifier, properties}});
}

/// Marks the records of a type deleted, in one write.
template <typename T>
void noteWriterMarkDeleted(Store &store, const QStringList &identifiers) {
    const QString typeName = noteWriterTypeName<T>();
    QList<NoteWriter::RecordEntries> records;
    for (const QString &identifier : identifiers) {
        // The identifiers are all checked before the single write, so one unusable identifier
        // stops the whole list.
        noteWriterCheckKeyPart(identifier, typeName, identifier);
        records.append({typeName, identifier, QVariantMap{{QStringLiteral("markedDeleted"), true}}});
    }
    if (!records.isEmpty())
        NoteWriter::writeEntries(store, records);
}

/// Writes each child (tag, person or attachment) of a written paragraph
/// against the version the store holds.
template <typename Child, typename Fetch, typename Step>
void noteWriterChildren(Store &store, const QList<Child> &children, const Section &note,
                        const Paragraph &paragraph, QSet<QString> &saved, Fetch fetch, Step step) {
    // The loop takes copies because it sets the store, section and parent identifiers; the
    // children held by the note keep their values.
    for (Child child : children) {
        // Recorded even if the child turns out unchanged and nothing is written, as the sweep
        // would otherwise mark it deleted.
        saved.insert(child.identifier());
        child.setStoreIdentifier(store.identifier());
        child.setSectionIdentifier(note.identifier());
        child.setParentIdentifier(paragraph.identifier());
        noteWriterSave<Child>(store, child, fetch(child.identifier()));
        step();
    }
}

/// Marks deleted the children of touched paragraphs that the note no longer holds.
template <typename Child>
void noteWriterSweep(Store &store, const QHash<QString, Child> &candidates,
                     const QSet<QString> &saved) {
    QStringList gone;
    // With candidates T1 and T2 and only T1 saved, T2 is marked deleted.
    for (auto entry = candidates.cbegin(); entry != candidates.cend(); ++entry)
        if (!saved.contains(entry.key()))
            gone.append(entry.key());
    noteWriterMarkDeleted<Child>(store, gone);
}

Store::RecordFilter noteWriterLiveChildOf(const QSet<QString> &paragraphs) {
    // The set is captured by value, so the filter does not depend on the caller's set staying
    // alive. A record without markedDeleted counts as live, since a missing value converts to
    // false.
    return [paragraphs](const QVariantMap &record) {
        return !record.value(QStringLiteral("markedDeleted")).toBool() &&
               paragraphs.contains(record.value(QStringLiteral("parentIdentifier")).toString());
    };
}

} // namespace

qint64 NoteWriter::writeEntries(Store &store, const QList<RecordEntries> &records) {
    return writeNumberedEntries(store, records).timestamp;
}

NoteWriter::NumberedWrite NoteWriter::writeNumberedEntries(Store &store, const QList<RecordEntries> &records) {
    // Records in order of their key prefixes, each one's properties in order
    // of names, so the entries come in order of keys and the store need not
    // sort them. Stable, so of two listings of one record the later stays
    // later.
    QStringList prefixes;
    prefixes.reserve(records.size());
    for (const RecordEntries &record : records)
        prefixes.append(noteWriterPrefix(record));
    std::vector<qsizetype> order(size_t(records.size()));
    std::iota(order.begin(), order.end(), qsizetype(0));
    std::stable_sort(order.begin(), order.end(), [&](qsizetype left, qsizetype right) {
        return prefixes.at(left).compare(prefixes.at(right)) < 0;
    });
    // Where each record's entries begin: a large write (an import's batch
    // of thousands of records) makes them in slices on a few threads, each
    // into its own places.
    std::vector<qsizetype> firstEntry(order.size() + 1, 0);
    // Running totals with one extra place at the end: records with 2, 0 and 3 properties give 0,
    // 2, 2, 5, and the last number is the size of the whole list.
    for (size_t place = 0; place < order.size(); ++place)
        firstEntry[place + 1] = firstEntry[place] + records.at(order[place]).properties.size();
    const qsizetype count = firstEntry.back();
    QList<orvex::ChangeLogStore::Entry> entries(count);
    // The pointer is taken once, ahead of the threads, because non-const access to a QList may
    // detach it.
    orvex::ChangeLogStore::Entry *const filled = entries.data();
    const auto fill = [&](size_t place) {
        const qsizetype index = order[place];
        const QVariantMap &properties = records.at(index).properties;
        // Each record fills only the range from firstEntry[place] up to firstEntry[place + 1].
        // These ranges do not overlap, so the slices need no lock.
        orvex::ChangeLogStore::Entry *entry = filled + firstEntry[place];
        for (auto it = properties.cbegin(); it != properties.cend(); ++it, ++entry)
            *entry = {prefixes.at(index) + it.key(), orvex::valueRepresentsNil(it.value()) ? QVariant() : it.value()};
    };
    constexpr size_t fillInSlicesFrom = 2048;
    constexpr size_t slice = 512;
    // The threshold counts records, not entries. At exactly 2048 records, slices of 512 make four
    // pieces of work.
    if (order.size() < fillInSlicesFrom) {
        for (size_t place = 0; place < order.size(); ++place)
            fill(place);
    } else {
        // The returned characters only give the map something to collect; the real output goes
        // through the filled pointer. A vector of bool would pack its elements into shared bits,
        // which threads cannot write independently.
        const std::vector<char> done = orvex::concurrentMapInSlices<std::vector<char>>(order.size(), slice, [&](size_t place) {
            fill(place);
            return char(1);
        });
        (void)done;
    }
    const orvex::ChangeLogStore::EntriesWritten written = store.setEntriesNumbered(std::move(entries));
    store.saveNow();
    return NumberedWrite{written.timestamp, written.sequenceBefore, written.sequenceAfter};
}

qsizetype NoteWriter::recordCount(const Change &change) {
    // The note, each changed paragraph with its children, the deletion of
    // removed paragraphs and the three sweeps of children.
    qsizetype count = 1 + 1 + 3;
    // One changed paragraph with two tags and one attachment gives 5 + 1 + 3 = 9, the number of
    // times writeNote then calls step. A step added there must be counted here too.
    for (const Paragraph &paragraph : change.note.paragraphs())
        if (change.changedParagraphs.contains(paragraph.identifier()))
            count += 1 + paragraph.tags().size() + paragraph.people().size() + paragraph.attachments().size();
    return count;
}

void NoteWriter::writeNote(Store &store, Change &change, const std::function<void()> &recordWritten) {
    const auto step = [&] {
        if (recordWritten)
            recordWritten();
    };
    store.performBatch([&] {
        store.loadNow();
        Section &note = change.note;
        const Section &ancestor = change.ancestor;
        // A working copy that the paragraph loop empties: with P1 and P2 changed and only P1 still
        // in the note, P2 is left over and treated as removed.
        QSet<QString> changedParagraphs = change.changedParagraphs;

        // Set before the save, so that the new date is part of the difference from the ancestor.
        // As note is a reference, the caller's change receives it too.
        note.setEditedDate(platform::Date::now());
        noteWriterSave<Section>(store, note,
                                change.isNew ? std::nullopt : std::optional<Section>(ancestor));
        step();

        QHash<QString, Paragraph> ancestorParagraphs;
        // If the ancestor lists an identifier twice, the first paragraph is the one compared
        // against.
        for (const Paragraph &paragraph : ancestor.paragraphs())
            if (!ancestorParagraphs.contains(paragraph.identifier()))
                ancestorParagraphs.insert(paragraph.identifier(), paragraph);

        QSet<QString> savedParagraphs, savedTags, savedPeople, savedAttachments;
        for (Paragraph paragraph : note.paragraphs()) {
            // The removal reports whether the identifier was still in the set, so this skips
            // unchanged paragraphs and also a second paragraph with an identifier already written.
            if (!changedParagraphs.remove(paragraph.identifier()))
                continue;
            savedParagraphs.insert(paragraph.identifier());
            paragraph.setStoreIdentifier(store.identifier());
            paragraph.setSectionIdentifier(note.identifier());
            const auto found = ancestorParagraphs.constFind(paragraph.identifier());
            // A paragraph the ancestor does not hold is new and is written whole.
            noteWriterSave<Paragraph>(store, paragraph,
                                      found != ancestorParagraphs.cend() ? std::optional<Paragraph>(*found) : std::nullopt);
            step();
            noteWriterChildren(store, paragraph.tags(), note, paragraph, savedTags,
                               [&](const QString &id) { return store.fetchTag(id); }, step);
            noteWriterChildren(store, paragraph.people(), note, paragraph, savedPeople,
                               [&](const QString &id) { return store.fetchPerson(id); }, step);
            noteWriterChildren(store, paragraph.attachments(), note, paragraph, savedAttachments,
                               [&](const QString &id) { return store.fetchAttachment(id); }, step);
        }

        QStringList removedParagraphs;
        // Identifiers left over but unknown to the ancestor are ignored, such as a paragraph added
        // and removed again between two saves. No deletion mark is written for them.
        for (const Paragraph &paragraph : ancestor.paragraphs())
            if (changedParagraphs.contains(paragraph.identifier()) && !removedParagraphs.contains(paragraph.identifier()))
                removedParagraphs.append(paragraph.identifier());
        noteWriterMarkDeleted<Paragraph>(store, removedParagraphs);
        step();

        // Must come after the paragraph loop, when the saved sets are complete. A tag moved from a
        // removed paragraph to a changed one is in savedTags and survives the sweep, while tags
        // that went away with their paragraph are marked deleted.
        QSet<QString> touched = savedParagraphs;
        touched.unite(QSet<QString>(removedParagraphs.cbegin(), removedParagraphs.cend()));
        noteWriterSweep(store, store.fetchTags(noteWriterLiveChildOf(touched)), savedTags);
        step();
        noteWriterSweep(store, store.fetchPeople(noteWriterLiveChildOf(touched)), savedPeople);
        step();
        noteWriterSweep(store, store.fetchAttachments(noteWriterLiveChildOf(touched)), savedAttachments);
        step();
    });
}

void NoteWriter::addNote(Store &store, Document &project, const Section &note) {
    store.performBatch([&] {
        store.loadNow();
        const QList<Section> stored = store.fetchSections();
        QHash<QString, Section> storedVersions;
        // Kept as the versions to compare with, because adding the note may alter the project's
        // other sections.
        for (const Section &section : stored)
            if (!storedVersions.contains(section.identifier()))
                storedVersions.insert(section.identifier(), section);
        // Replaces the sections the project held in memory, so the note is added to the list as
        // stored and not to an outdated one.
        project.setSections(stored);
        project.add(note);
        for (const Section &section : project.sections()) {
            const auto ancestor = storedVersions.constFind(section.identifier());
            // Sections equal to their stored version write nothing, so the loop costs writes only
            // for the new note and for those that changed.
            noteWriterSave<Section>(store, section,
                                    ancestor != storedVersions.constEnd() ? std::optional<Section>(*ancestor) : std::nullopt);
            if (section.identifier() != note.identifier())
                continue;
            // Records are never written with their parents: the new note's
            // paragraphs and what they hold are each written whole.
            for (const Paragraph &paragraph : section.paragraphs()) {
                // Unlike noteWriterChildren, this path sets no store, section or parent
                // identifiers; the records are written with those they carry after the note was
                // added to the project.
                noteWriterSave<Paragraph>(store, paragraph, std::nullopt);
                for (const Tag &tag : paragraph.tags())
                    noteWriterSave<Tag>(store, tag, std::nullopt);
                for (const Person &person : paragraph.people())
                    noteWriterSave<Person>(store, person, std::nullopt);
                for (const Attachment &attachment : paragraph.attachments())
                    noteWriterSave<Attachment>(store, attachment, std::nullopt);
            }
        }
    });
}

void NoteWriter::removeNote(Store &store, const QString &noteIdentifier) {
    store.performBatch([&] {
        store.loadNow();
        const std::optional<Section> note = store.fetchSection(noteIdentifier);
        if (!note)
            return;
        QStringList paragraphs;
        // The identifiers are collected before the first mark is written, so the marks cannot
        // influence which paragraphs are found.
        for (const Paragraph &paragraph : store.fetchParagraphs(*note))
            paragraphs.append(paragraph.identifier());
        noteWriterMarkDeleted<Paragraph>(store, paragraphs);
        noteWriterMarkDeleted<Section>(store, {noteIdentifier});
    });
}

void NoteWriter::addProject(Store &store, const Document &project) {
    // One record needs at most one writeEntries call, so no batch is opened around it.
    store.loadNow();
    noteWriterSave<Document>(store, project, std::nullopt);
}

} // namespace ondrix
