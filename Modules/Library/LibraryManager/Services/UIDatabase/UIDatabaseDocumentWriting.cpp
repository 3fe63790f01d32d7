/*
 * Turns projects, notes, paragraphs and their tags, people and attachments into managed objects,
 * walking each write from parent to children. The entry points check the store identifier or build
 * the dictionary, then pass through the project, note and paragraph steps, which all end in one
 * insert-or-update of a single object. A prefetch shared down the cascade carries what was found,
 * what is known to be missing and what was just inserted, so lookups have to run before the writes
 * that use them. Stamping has to come before a part's dictionary is built, because the dictionary
 * is what gets stored. Database steps run through nested performAndWaitThrowingError calls, so
 * that function must allow being entered again from inside itself.
 */
#include "LibraryManager/Services/UIDatabase/UIDatabaseDocumentWriting.h"
#include <QHash>
#include <QSet>
#include <algorithm>
#include <optional>
#include <utility>
#include <vector>
#include "LibraryManager/Services/UIDatabase/UIDatabase.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseCRUD.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseFetch.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseModel.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseObject.h"
#include "Models/Attachment.h"
#include "Models/Document.h"
#include "Models/Paragraph.h"
#include "Models/Person.h"
#include "Models/Section.h"
#include "Models/Tag.h"
#include "OrvexFoundation/Concurrency/ConcurrentMap.h"
#include "OrvexFoundation/Core/FatalError.h"
#include "OrvexFoundation/ObjectStore/ManagedObjectContext.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryComparison.h"
#include "OrvexFoundation/PropertyDictionary/PropertyValue.h"
#include "Platform/Values/Value.h"

namespace ondrix {

/// The objects one write cascade fetched up front, looked up by identifier
/// through an index built per kind on first use (a project holds hundreds of
/// thousands of parts; a scan per part would be quadratic). Identifiers of the
/// parts about to be written that it lacks are looked up in one fetch per
/// kind, so a new part costs no fetch of its own.
class UIDatabaseWritePrefetch {
public:
    using ObjectPointer = std::shared_ptr<orvex::ManagedObject>;

    // Takes over an already executed fetch, or one that fetched nothing; in the second case the
    // indexes start empty and lookUp fills them.
    explicit UIDatabaseWritePrefetch(UIDatabaseObjectFetch fetch) : m_fetch(std::move(fetch)) {}

    // Null means only that no object is at hand: the identifier may have been looked up in vain or
    // never looked up. Ask isKnownAbsent to tell the two apart before deciding to insert without a
    // fetch.
    [[nodiscard]] ObjectPointer object(DocumentParts kind, const QString &identifier) { return index(kind).value(identifier); }
    /// Whether a lookup found no object of the identifier.
    [[nodiscard]] bool isKnownAbsent(DocumentParts kind, const QString &identifier) const {
        // Reading with value() gives an empty set for a kind that was never looked up, so the
        // answer is then false and the caller still fetches.
        return m_absent.value(kind).contains(identifier);
    }
    // Index and absent set change together. After an insert the identifier must be found here,
    // otherwise a second part with the same identifier in the same cascade would be taken as new
    // and inserted again.
    void remember(DocumentParts kind, const QString &identifier, const ObjectPointer &object) {
        index(kind).insert(identifier, object);
        m_absent[kind].remove(identifier);
    }
    /// Looks up by identifier, in one fetch, the parts of the kind it lacks.
    void lookUp(orvex::ManagedObjectContext &context, DocumentParts kind, const QStringList &identifiers) {
        // The first use of a kind builds its index from the up-front fetch, so objects already
        // read there are not fetched a second time.
        QHash<QString, ObjectPointer> &known = index(kind);
        QSet<QString> missing;
        // An import's batch looks up tens of thousands of new parts at once.
        missing.reserve(identifiers.size());
        // The set also folds repeats: with A indexed, the identifiers A, B, B leave just B to
        // fetch. The same tag identifier on many paragraphs is therefore asked for once.
        for (const QString &identifier : identifiers) {
            if (!known.contains(identifier))
                missing.insert(identifier);
        }
        // Nothing new to ask for ends here without a database round trip, which is also the path
        // for an empty identifier list.
        if (missing.isEmpty())
            return;
        const QString entity = UIDatabaseModel::entityName(kind).value_or(QString());
        for (const ObjectPointer &found : UIDatabase::managedObjects(context, QStringLiteral("identifier"),
                                                                     QStringList(missing.cbegin(), missing.cend()), 0, entity)) {
            const QString identifier = found->value(QStringLiteral("identifier")).toString();
            // If the store holds two objects with one identifier, the first one returned is kept,
            // the same rule as in index().
            if (!known.contains(identifier))
                known.insert(identifier, found);
            // Each hit is struck from the set, so what remains after the loop is exactly what the
            // store does not hold. For B and C asked and B found, C becomes known absent, and
            // writing C later inserts without a fetch.
            missing.remove(identifier);
        }
        QSet<QString> &absent = m_absent[kind];
        // Results of earlier lookups of the kind must survive, hence the union; moving the set is
        // just the cheap path for the first lookup.
        if (absent.isEmpty())
            absent = std::move(missing);
        else
            absent.unite(missing);
    }

private:
    // Returns a reference into m_index. Finish using it before asking for another kind, since
    // inserting that kind's index may move the entries.
    QHash<QString, ObjectPointer> &index(DocumentParts kind) {
        auto found = m_index.find(kind);
        if (found == m_index.end()) {
            QHash<QString, ObjectPointer> built;
            // A kind the fetch did not read counts as an empty list. The empty index is stored
            // too, so it is built once and later filled by lookUp and remember.
            for (const ObjectPointer &candidate : m_fetch.objects(kind).value_or(QList<ObjectPointer>())) {
                const QString key = candidate->value(QStringLiteral("identifier")).toString();
                if (!built.contains(key))
                    built.insert(key, candidate);   // the first fetched wins
            }
            found = m_index.insert(kind, std::move(built));
        }
        return *found;
    }

    UIDatabaseObjectFetch m_fetch;
    QHash<DocumentParts, QHash<QString, ObjectPointer>> m_index;
    QHash<DocumentParts, QSet<QString>> m_absent;
};

namespace {

orvex::ManagedObjectContext &documentWritingContext(UIDatabase &database) { return *database.managedObjectContext(); }

/// Sets `properties` and each indexed attribute the dictionary holds (nil
/// when its value stands for nil); attributes it lacks keep their values.
void documentWritingSetProperties(UIDatabaseObject &object, const QVariantMap &dictionary) {
    object.setValue(dictionary, QStringLiteral("properties"));
    for (const QString &key : object.indexedKeys()) {
        // Searching for the key, instead of reading its value, keeps two cases apart: a key
        // present with a nil value clears the attribute, a key not present leaves the attribute
        // alone.
        const auto found = dictionary.constFind(key);
        if (found != dictionary.constEnd())
            object.setValue(orvex::valueRepresentsNil(*found) ? QVariant() : *found, key);
    }
}

/// Inserts or updates the one object of a part; an equal stored dictionary
/// leaves the object clean.
void writeManagedObject(UIDatabase &database, const QString &identifier, const QVariantMap &dictionary, DocumentParts kind,
                        UIDatabaseWritePrefetch *prefetch) {
    const QString entity = UIDatabaseModel::entityName(kind).value_or(QString());
    orvex::ManagedObjectContext &context = documentWritingContext(database);
    std::shared_ptr<orvex::ManagedObject> found = prefetch ? prefetch->object(kind, identifier) : nullptr;
    // Three cases: an object at hand is used; an identifier known absent goes straight to the
    // insert; one that was never looked up, or a call without a prefetch, costs one fetch here.
    if (!found && !(prefetch && prefetch->isKnownAbsent(kind, identifier))) {
        const auto fetched = UIDatabase::managedObjects(context, QStringLiteral("identifier"), {identifier}, 0, entity);
        if (!fetched.isEmpty())
            found = fetched.front();
    }
    // The cast of a null pointer is null, so a part without an object falls through to the insert
    // below.
    auto *object = dynamic_cast<UIDatabaseObject *>(found.get());
    // The comparison must come before any setValue, because returning here is what keeps an
    // unchanged object out of the next save.
    if (object && platform::dictionariesEqual(object->propertyDictionary(), dictionary))
        return;
    if (!object) {
        found = context.insertNewObject(entity);
        object = dynamic_cast<UIDatabaseObject *>(found.get());
        // Recorded at once, since the prefetch may still list this identifier as absent. A later
        // part of the cascade with the same identifier then updates this object.
        if (prefetch)
            prefetch->remember(kind, identifier, found);
    }
    documentWritingSetProperties(*object, dictionary);
}

/// Looks up the children of the paragraphs (one fetch per kind).
void lookUpParagraphChildren(orvex::ManagedObjectContext &context, UIDatabaseWritePrefetch &prefetch,
                             const QList<Paragraph> &paragraphs) {
    // Identifiers are gathered across the whole list first, so the number of fetches depends on
    // the kinds and not on the paragraphs: 1000 paragraphs with three tags each still take at most
    // one tag fetch.
    QStringList tags, people, attachments;
    for (const Paragraph &paragraph : paragraphs) {
        for (const Tag &tag : paragraph.tags())
            tags.append(tag.identifier());
        for (const Person &person : paragraph.people())
            people.append(person.identifier());
        for (const Attachment &attachment : paragraph.attachments())
            attachments.append(attachment.identifier());
    }
    prefetch.lookUp(context, DocumentParts::tags, tags);
    prefetch.lookUp(context, DocumentParts::people, people);
    prefetch.lookUp(context, DocumentParts::attachments, attachments);
}

/// Looks up the notes' paragraphs and their children.
void lookUpNoteParts(orvex::ManagedObjectContext &context, UIDatabaseWritePrefetch &prefetch, const QList<Section> &notes) {
    // Paragraphs of all the notes are pooled, so many notes also share one fetch per kind. Only
    // identifiers matter here, which is why the notes may be passed before they are stamped.
    QList<Paragraph> paragraphs;
    QStringList identifiers;
    for (const Section &note : notes) {
        for (const Paragraph &paragraph : note.paragraphs()) {
            paragraphs.append(paragraph);
            identifiers.append(paragraph.identifier());
        }
    }
    prefetch.lookUp(context, DocumentParts::paragraphs, identifiers);
    lookUpParagraphChildren(context, prefetch, paragraphs);
}

// Writes one tag, person or attachment. The child comes by value, so stamping it with the
// paragraph's store, note and identifier leaves the caller's paragraph as it was.
template <typename Child>
void writeChild(UIDatabase &database, Child child, const Paragraph &paragraph, DocumentParts kind,
                UIDatabaseWritePrefetch &prefetch) {
    if (child.storeIdentifier() != paragraph.storeIdentifier())
        child.setStoreIdentifier(paragraph.storeIdentifier());
    if (child.sectionIdentifier() != paragraph.sectionIdentifier())
        child.setSectionIdentifier(paragraph.sectionIdentifier());
    // The three identifiers must be in place before propertyDictionary() is called below; set
    // later, they would be missing from what is stored.
    if (child.parentIdentifier() != paragraph.identifier())
        child.setParentIdentifier(paragraph.identifier());
    database.performAndWaitThrowingError([&] {
        // This return leaves only the lambda; a child marked deleted needs no dictionary and skips
        // the check below.
        if (child.markedDeleted()) {
            deleteObject(database, child);
            return;
        }
        const QVariantMap dictionary = child.propertyDictionary();
        // The store identifier was copied from the paragraph above, so this stops a write whose
        // paragraph had none.
        if (dictionary.isEmpty() || !dictionary.contains(QStringLiteral("storeIdentifier")))
            orvex::fatalError(QStringLiteral("A child part is written only with a store identifier"));
        writeManagedObject(database, child.identifier(), dictionary, kind, &prefetch);
    });
}

/// A paragraph as it is written: normalised, with its dictionary. Both need
/// nothing but the paragraph, so a large write makes them on several threads.
struct UIDatabasePreparedParagraph {
    Paragraph paragraph;
    QVariantMap dictionary;
};

// The dictionary is made from the normalised copy, not from the original, and before that copy is
// moved out. Both halves of the result must describe the same text, as writeParagraph stores the
// dictionary and takes the children from the paragraph.
UIDatabasePreparedParagraph preparedParagraph(const Paragraph &original) {
    Paragraph normalized = original.normalizedContentParagraph();
    QVariantMap dictionary = normalized.propertyDictionaryExcludingChildren();
    return {std::move(normalized), std::move(dictionary)};
}

/// Per note, per paragraph: the prepared paragraph, none for one marked deleted.
using UIDatabasePreparedNotes = std::vector<std::vector<std::optional<UIDatabasePreparedParagraph>>>;

/// The paragraph stamped with its note's store and identifier, as it is written.
Paragraph stampedParagraph(Paragraph paragraph, const Section &note) {
    // Works on its own copy and calls a setter only where the value differs, so a paragraph that
    // already belongs to the note passes through unchanged.
    if (paragraph.storeIdentifier() != note.storeIdentifier())
        paragraph.setStoreIdentifier(note.storeIdentifier());
    if (paragraph.sectionIdentifier() != note.identifier())
        paragraph.setSectionIdentifier(note.identifier());
    return paragraph;
}

// With a null handedDown the paragraph is written on its own and fetches what it needs; otherwise
// the caller has already looked up its parts. A given `prepared` must come from this same
// paragraph after stamping, because its dictionary is stored as it is.
void writeParagraph(UIDatabase &database, const Paragraph &original, UIDatabaseWritePrefetch *handedDown,
                    const std::optional<UIDatabasePreparedParagraph> &prepared = std::nullopt) {
    if (!original.storeIdentifier())
        orvex::fatalError(QStringLiteral("A paragraph is written only with a store identifier"));
    // Decided on the original, before normalising, so a deleted paragraph needs no preparation.
    if (original.markedDeleted()) {
        database.performAndWaitThrowingError([&] { deleteObject(database, original); });
        return;
    }
    // Normalises here only when nobody did so beforehand. `made` has to stay alive to the end of
    // the function, since the two references below may point into it.
    const UIDatabasePreparedParagraph made = prepared ? UIDatabasePreparedParagraph() : preparedParagraph(original);
    const Paragraph &paragraph = prepared ? prepared->paragraph : made.paragraph;
    const QVariantMap &dictionary = prepared ? prepared->dictionary : made.dictionary;
    // Kinds without a child in this paragraph are left out of the fetch. The set matters only when
    // no prefetch was handed down.
    DocumentParts parts = DocumentParts::paragraphs;
    if (!paragraph.tags().isEmpty())
        parts.insert(DocumentParts::tags);
    if (!paragraph.people().isEmpty())
        parts.insert(DocumentParts::people);
    if (!paragraph.attachments().isEmpty())
        parts.insert(DocumentParts::attachments);
    database.performAndWaitThrowingError([&] {
        std::optional<UIDatabaseWritePrefetch> own;
        // Reads the stored paragraph and the children found with it. The lookup after it adds the
        // listed children this fetch did not return, so that new ones are known absent.
        if (!handedDown)
            own.emplace(fetchParts<UIDatabaseObjectFetch>(DocumentParts::paragraphs, database.managedObjectContext(),
                                                          {paragraph.identifier()}, parts, false));
        UIDatabaseWritePrefetch &prefetch = handedDown ? *handedDown : *own;
        if (!handedDown)
            lookUpParagraphChildren(documentWritingContext(database), prefetch, {paragraph});
        writeManagedObject(database, paragraph.identifier(), dictionary, DocumentParts::paragraphs, &prefetch);
        // The loops visit just the children the paragraph lists. To remove a stored child it has
        // to be listed and marked deleted; leaving it out of the list does not delete it here.
        for (const Tag &tag : paragraph.tags())
            writeChild(database, tag, paragraph, DocumentParts::tags, prefetch);
        for (const Person &person : paragraph.people())
            writeChild(database, person, paragraph, DocumentParts::people, prefetch);
        for (const Attachment &attachment : paragraph.attachments())
            writeChild(database, attachment, paragraph, DocumentParts::attachments, prefetch);
    });
}

// Chooses what writeSection fetches when it has no prefetch of its caller. Tags, people and
// attachments are not named because lookUpNoteParts finds them by identifier.
DocumentParts partsOfNote(const Section &note) {
    return note.paragraphs().isEmpty() ? DocumentParts::sections : DocumentParts::sections | DocumentParts::paragraphs;
}

// Writes the note's own object, then its paragraphs. `prepared`, when given, must have one entry
// per paragraph of the note, in the same order.
void writeSection(UIDatabase &database, const Section &note, const QVariantMap &dictionary, DocumentParts parts,
                  UIDatabaseWritePrefetch *handedDown, const std::optional<QSet<QString>> &changedParagraphIdentifiers,
                  const std::vector<std::optional<UIDatabasePreparedParagraph>> *prepared = nullptr) {
    // Declared outside the lambdas because the lookup, the note and each paragraph run in separate
    // performAndWaitThrowingError calls and share it.
    std::optional<UIDatabaseWritePrefetch> own;
    if (!handedDown)
        own.emplace(fetchParts<UIDatabaseObjectFetch>(DocumentParts::sections, database.managedObjectContext(),
                                                      {note.identifier()}, parts, false));
    UIDatabaseWritePrefetch &prefetch = handedDown ? *handedDown : *own;
    if (!handedDown)
        database.performAndWaitThrowingError([&] { lookUpNoteParts(documentWritingContext(database), prefetch, {note}); });
    database.performAndWaitThrowingError(
        [&] { writeManagedObject(database, note.identifier(), dictionary, DocumentParts::sections, &prefetch); });
    const QList<Paragraph> &paragraphs = note.paragraphs();
    for (qsizetype index = 0; index < paragraphs.size(); ++index) {
        // No set means every paragraph; an empty set means none, so only the note's object is
        // written. With paragraphs p1, p2, p3 and the set {p2}, the note and p2 are written. A
        // paragraph marked deleted is also skipped unless it is named.
        if (changedParagraphIdentifiers && !changedParagraphIdentifiers->contains(paragraphs.at(index).identifier()))
            continue;
        // Stamped again even when a prepared version exists, as writeParagraph checks the store
        // identifier and the deleted mark on this argument. The index counts skipped paragraphs
        // too, which keeps it in step with `prepared`.
        writeParagraph(database, stampedParagraph(paragraphs.at(index), note), &prefetch,
                       prepared ? prepared->at(size_t(index)) : std::nullopt);
    }
}

/// Prepares the paragraphs of the notes, stamped as they are written, on
/// several threads; none when there are too few for threads to pay.
UIDatabasePreparedNotes preparedNotes(const QList<Section> &notes) {
    // Where one flat work position belongs. Notes with 2, 0 and 3 paragraphs give positions 0 to
    // 4, and position 2 is paragraph 0 of note 2. Flattening lets one long note be split among
    // threads.
    struct Place {
        size_t note;
        size_t paragraph;
    };
    std::vector<Place> places;
    UIDatabasePreparedNotes prepared(size_t(notes.size()));
    for (qsizetype note = 0; note < notes.size(); ++note) {
        const Section &section = notes.at(note);
        // The note keeps an empty inner list; the caller deletes such a note without reading that
        // list.
        if (section.markedDeleted())
            continue;
        // Sized for all paragraphs, deleted ones included, whose slots stay empty. Otherwise the
        // indexes would no longer match those of the note.
        prepared[size_t(note)].resize(size_t(section.paragraphs().size()));
        for (qsizetype paragraph = 0; paragraph < section.paragraphs().size(); ++paragraph) {
            if (!section.paragraphs().at(paragraph).markedDeleted())
                places.push_back({size_t(note), size_t(paragraph)});
        }
    }
    constexpr size_t prepareInSlicesFrom = 1024;
    constexpr size_t slice = 256;
    // With 1023 paragraphs the result is empty and writeParagraph prepares each one as it goes;
    // with 1024 the work is cut into four slices of 256. Callers must test for empty before
    // indexing.
    if (places.size() < prepareInSlicesFrom)
        return {};
    // The function runs on several threads, so it must only read `notes` and `places` and build
    // its result from copies. Database work stays out of it.
    std::vector<UIDatabasePreparedParagraph> made = orvex::concurrentMapInSlices<std::vector<UIDatabasePreparedParagraph>>(
        places.size(), slice, [&](size_t position) {
            const Section &note = notes.at(qsizetype(places[position].note));
            return preparedParagraph(stampedParagraph(note.paragraphs().at(qsizetype(places[position].paragraph)), note));
        });
    // Relies on made[position] being the result for places[position]. Each place occurs once, so
    // each result can be moved out.
    for (size_t position = 0; position < places.size(); ++position)
        prepared[places[position].note][places[position].paragraph] = std::move(made[position]);
    return prepared;
}

} // namespace

// Goes through the whole-store path with the notes the document holds, marked deleted or not; the
// deleted ones are sorted out further down.
void update(UIDatabase &database, const Document &document) {
    const QVariantMap dictionary = document.propertyDictionaryExcludingChildren();
    database.performAndWaitThrowingError([&] { insertDocument(database, document, dictionary, document.sections()); });
}

namespace {

/// Writes the project and the given notes. With `wholeStore` everything in
/// the project's store is read up front (a project written with all its
/// notes touches most of it); without, only the objects of the project and
/// of the given notes are looked up by identifier, so writing a few notes
/// of a large project costs what those notes cost.
void writeDocumentAndNotes(UIDatabase &database, const Document &document, const QVariantMap &propertyDictionary,
                           const QList<Section> &sections, bool wholeStore) {
    // The project's identifier doubles as the store identifier of its notes: it selects the store
    // to read here and is stamped on the notes below.
    const QString project = document.identifier();
    // Without notes to write, the store read is limited to the project's own object.
    const DocumentParts parts = sections.isEmpty() ? DocumentParts::document : DocumentParts::all;
    database.performAndWaitThrowingError([&] {
        UIDatabaseObjectFetch fetch(database.managedObjectContext(), false);
        // Has to happen before the fetch is moved into the prefetch, which builds its indexes from
        // these results.
        if (wholeStore)
            fetch.fetchObjectsWithStoreIdentifiers({project}, parts);
        UIDatabaseWritePrefetch prefetch(std::move(fetch));
        // After a whole-store read this lookup is skipped; should the project not be among the
        // objects read, writeManagedObject fetches it by identifier before inserting.
        if (!wholeStore)
            prefetch.lookUp(documentWritingContext(database), DocumentParts::document, {project});
        QStringList noteIdentifiers;
        for (const Section &note : sections)
            noteIdentifiers.append(note.identifier());
        // Needed after a whole-store read as well: a note now stored under another store
        // identifier is not in that read, and without this lookup it would cost a fetch of its
        // own. Notes already indexed are not asked for again.
        prefetch.lookUp(documentWritingContext(database), DocumentParts::sections, noteIdentifiers);
        lookUpNoteParts(documentWritingContext(database), prefetch, sections);
        writeManagedObject(database, project, propertyDictionary, DocumentParts::document, &prefetch);
        QList<Section> stamped;
        stamped.reserve(sections.size());
        // Iterates by value, so the new store identifier lands on copies and the caller's notes
        // stay as they were.
        for (Section note : sections) {
            if (note.storeIdentifier() != project)
                note.setStoreIdentifier(project);   // re-stamps its paragraphs
            stamped.append(std::move(note));
        }
        // Must follow the stamping, because preparation copies the note's store identifier into
        // each paragraph's dictionary. From here on `stamped` must keep its order, as `prepared`
        // is matched to it by index.
        const UIDatabasePreparedNotes prepared = preparedNotes(stamped);
        for (qsizetype index = 0; index < stamped.size(); ++index) {
            const Section &note = stamped.at(index);
            if (note.markedDeleted()) {
                database.performAndWaitThrowingError([&] { deleteObject(database, note); });
                continue;
            }
            // Taken from the stamped note, so the stored dictionary carries the project as its
            // store identifier.
            const QVariantMap noteDictionary = note.propertyDictionaryExcludingChildren();
            database.performAndWaitThrowingError([&] {
                // No set of changed identifiers is passed, so each paragraph of the note is
                // visited; those equal to the stored ones are then left clean by
                // writeManagedObject. An empty `prepared` becomes null, since indexing it would be
                // out of range.
                writeSection(database, note, noteDictionary, partsOfNote(note), &prefetch, std::nullopt,
                             prepared.empty() ? nullptr : &prepared[size_t(index)]);
            });
        }
    });
}

} // namespace

// Reads the store first, which pays when most of its objects are about to be compared anyway. A
// stored note that is not in `sections` is read but not changed or deleted.
void insertDocument(UIDatabase &database, const Document &document, const QVariantMap &propertyDictionary,
                    const QList<Section> &sections) {
    writeDocumentAndNotes(database, document, propertyDictionary, sections, true);
}

// Starts from an empty prefetch and looks up by identifier. The project's own object is still
// compared with `propertyDictionary`, and rewritten if it differs, even with an empty `sections`.
void insertSections(UIDatabase &database, const Document &document, const QVariantMap &propertyDictionary,
                    const QList<Section> &sections) {
    writeDocumentAndNotes(database, document, propertyDictionary, sections, false);
}

// The store identifier is required even for a note marked deleted, as that check comes first. The
// changed set has no effect on a deleted note, nor on the note's own dictionary, which is always
// compared.
void update(UIDatabase &database, const Section &section, const std::optional<QSet<QString>> &changedParagraphIdentifiers) {
    if (!section.storeIdentifier())
        orvex::fatalError(QStringLiteral("A note is written only with a store identifier"));
    if (section.markedDeleted()) {
        database.performAndWaitThrowingError([&] { deleteObject(database, section); });
        return;
    }
    const QVariantMap dictionary = section.propertyDictionaryExcludingChildren();
    // The null prefetch makes writeSection fetch the note's parts itself. Its lookup covers all
    // paragraphs of the note, also when the set names only a few to write.
    database.performAndWaitThrowingError(
        [&] { writeSection(database, section, dictionary, partsOfNote(section), nullptr, changedParagraphIdentifiers); });
}

// The paragraph must already carry its note's identifiers: no note is at hand here to stamp them
// from.
void update(UIDatabase &database, const Paragraph &paragraph) { writeParagraph(database, paragraph, nullptr); }

// Defines one deleteValue overload per part type, matching those declared in the header. They go
// straight to deleteObject, with no prefetch, no store identifier check and no regard to whether
// the value is marked deleted.
#define ONDRIX_UIDATABASE_PART_DELETE(Type)                                                                         \
    void deleteValue(UIDatabase &database, const Type &value) {                                                     \
        database.performAndWaitThrowingError([&] { deleteObject(database, value); });                               \
    }
ONDRIX_UIDATABASE_PART_DELETE(Document)
ONDRIX_UIDATABASE_PART_DELETE(Section)
ONDRIX_UIDATABASE_PART_DELETE(Paragraph)
ONDRIX_UIDATABASE_PART_DELETE(Person)
ONDRIX_UIDATABASE_PART_DELETE(Tag)
ONDRIX_UIDATABASE_PART_DELETE(Attachment)
#undef ONDRIX_UIDATABASE_PART_DELETE

} // namespace ondrix
