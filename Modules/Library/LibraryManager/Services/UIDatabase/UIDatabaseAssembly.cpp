/*
 * Turns fetched property dictionaries into projects, notes and paragraphs, working from the leaves
 * up. Tags, people and attachments are grouped by parent and set on their paragraphs, which are
 * then grouped by note and set on the notes of a project. The entry points that take a const fetch
 * or group leave the caller's dictionaries untouched, while the rvalue overload of documents and
 * the slice reader let them go during the work. Both routes to a project meet in
 * assembledDocument, which hands the group on to assembledSections.
 */
#include "LibraryManager/Services/UIDatabase/UIDatabaseAssembly.h"
#include <algorithm>
#include <functional>
#include "OrvexFoundation/Logging/Logger.h"

namespace ondrix::UIDatabaseAssembly {

namespace {

/// Each value made from its dictionary, in the list's order. A list nobody
/// else holds gives each dictionary up as soon as its value is made, so a
/// large fetch (a note of hundreds of thousands of paragraphs) is not held
/// whole beside the values made of it.
template <typename T, typename Make>
QList<T> madeInOrder(QList<QVariantMap> dictionaries, Make make) {
    QList<T> result;
    result.reserve(dictionaries.size());
    // Qt lists share their data until one holder writes. Clearing entries frees memory only when
    // this list is the sole holder; on a shared list the first write would copy the whole list and
    // free nothing, so the loop then only reads.
    const bool owned = dictionaries.isDetached();
    for (qsizetype index = 0; index < dictionaries.size(); ++index) {
        result.append(make(std::as_const(dictionaries).at(index)));
        if (owned)
            dictionaries[index] = QVariantMap();
    }
    return result;
}

template <typename T>
QList<T> made(const Group &from, DocumentParts kind) {
    QList<T> result;
    for (const QVariantMap &dictionary : from.value(kind))
        result.append(T::withPropertyDictionary(dictionary));
    // std::sort is not stable, so values that compare equal may come out in either order, whatever
    // order they were fetched in.
    std::sort(result.begin(), result.end());
    return result;
}

template <typename T>
QHash<QString, QList<T>> byParent(const QList<T> &children) {
    // Children are appended in the order they arrive, so a sorted input gives a sorted list for
    // each parent without sorting again.
    QHash<QString, QList<T>> result;
    for (const T &child : children) {
        if (const std::optional<QString> parent = child.parentIdentifier())
            result[*parent].append(child);   // a child without a parent belongs to no paragraph
    }
    return result;
}

// The builders passed in return sorted lists, so the value kept for a key is the lowest in its
// type's own order, not the first one fetched. A group with notes that sort as 2 and 1 yields note
// 1.
template <typename Value, typename Build>
QHash<QString, Value> firstPerKey(const UIDatabasePropertyFetch &fetch, DocumentParts including, Build build) {
    QHash<QString, Value> result;
    for (const QString &key : fetch.keys()) {
        const std::optional<Group> restricted = group(fetch, key, including);
        if (!restricted)
            continue;
        const QList<Value> values = build(*restricted);
        if (!values.isEmpty())
            result.insert(key, values.front());
    }
    return result;
}

} // namespace

std::optional<Group> group(const UIDatabasePropertyFetch &fetch, const QString &forIdentifier, DocumentParts including) {
    const auto found = fetch.result().constFind(forIdentifier);
    if (found == fetch.result().constEnd())
        return std::nullopt;
    Group restricted;
    for (auto it = found->cbegin(); it != found->cend(); ++it) {
        // An entry stored under an empty kind is left out whatever `including` holds.
        if (including.contains(it.key()) && !it.key().isEmpty())
            restricted.insert(it.key(), it.value());
    }
    return restricted;
}

// A key is absent from the result when the fetch has no group for it or the group does not hold
// exactly one project dictionary. `including` therefore has to contain the document part, or each
// group found only logs an error.
QHash<QString, Document> documents(const UIDatabasePropertyFetch &fetch, DocumentParts including) {
    QHash<QString, Document> result;
    for (const QString &key : fetch.keys()) {
        if (const std::optional<Group> restricted = group(fetch, key, including)) {
            if (std::optional<Document> project = document(*restricted))
                result.insert(key, std::move(*project));
        }
    }
    return result;
}

QHash<QString, Section> sections(const UIDatabasePropertyFetch &fetch, DocumentParts including) {
    return firstPerKey<Section>(fetch, including, [](const Group &g) { return sections(g); });
}

QHash<QString, Paragraph> paragraphs(const UIDatabasePropertyFetch &fetch, DocumentParts including) {
    return firstPerKey<Paragraph>(fetch, including, [](const Group &g) { return paragraphs(g); });
}

namespace {

QList<Paragraph> assembledParagraphs(QList<QVariantMap> dictionaries, const QHash<QString, QList<Tag>> &tagGroups,
                                     const QHash<QString, QList<Person>> &personGroups,
                                     const QHash<QString, QList<Attachment>> &attachmentGroups) {
    QList<Paragraph> result = madeInOrder<Paragraph>(std::move(dictionaries), [&](const QVariantMap &dictionary) {
        Paragraph paragraph = Paragraph::withPropertyDictionary(dictionary);
        // The maps are keyed by paragraph identifier. A paragraph with no entry gets an empty
        // list, so the setters run for it as well.
        paragraph.setTags(tagGroups.value(paragraph.identifier()));
        paragraph.setPeople(personGroups.value(paragraph.identifier()));
        paragraph.setAttachments(attachmentGroups.value(paragraph.identifier()));
        return paragraph;
    });
    std::sort(result.begin(), result.end());
    return result;
}

/// A group that holds its lists alone (taken out of its fetch) gives each
/// paragraph's dictionary up as soon as the paragraph is made. With
/// `readParagraphs` the group holds no paragraph dictionaries: the reader
/// hands them over a slice at a time, each slice's dictionaries given up
/// once its paragraphs are made.
QList<Section> assembledSections(Group from, const ParagraphSliceReader &readParagraphs = {}) {
    const QList<QVariantMap> dictionaries = from.take(DocumentParts::sections);
    if (dictionaries.isEmpty())
        return {};
    QHash<QString, QList<Paragraph>> paragraphsByNote;
    // With a reader the group has no paragraph kind, so the reader alone has to open this branch.
    // The three child maps are built once, before the first slice arrives, and serve all slices;
    // the tags, people and attachments must therefore be in the group already.
    if (readParagraphs || from.contains(DocumentParts::paragraphs)) {
        const QHash<QString, QList<Tag>> tagGroups = byParent(tags(from));
        const QHash<QString, QList<Person>> personGroups = byParent(people(from));
        const QHash<QString, QList<Attachment>> attachmentGroups = byParent(attachments(from));
        QList<Paragraph> paragraphs;
        if (readParagraphs) {
            readParagraphs([&](QList<QVariantMap> slice) {
                paragraphs.append(assembledParagraphs(std::move(slice), tagGroups, personGroups, attachmentGroups));
            });
            // Each slice is sorted only within itself: slices 1, 5 and 2, 4 join to 1, 5, 2, 4 and
            // need this sort to become 1, 2, 4, 5.
            std::sort(paragraphs.begin(), paragraphs.end());
        } else {
            paragraphs = assembledParagraphs(from.take(DocumentParts::paragraphs), tagGroups, personGroups, attachmentGroups);
        }
        // Walking the paragraphs in sorted order leaves each note's list sorted too. A paragraph
        // without a section identifier is dropped.
        for (const Paragraph &paragraph : std::as_const(paragraphs)) {
            if (const std::optional<QString> note = paragraph.sectionIdentifier())
                paragraphsByNote[*note].append(paragraph);
        }
    }
    QList<Section> result;
    for (const QVariantMap &dictionary : dictionaries) {
        Section note = Section::withPropertyDictionary(dictionary);
        // Paragraphs that name a note outside this group are never looked up here and so do not
        // reach the result.
        note.setParagraphs(paragraphsByNote.value(note.identifier()));
        result.append(std::move(note));
    }
    std::sort(result.begin(), result.end());
    return result;
}

std::optional<Document> assembledDocument(Group from, const ParagraphSliceReader &readParagraphs = {}) {
    const QList<QVariantMap> dictionaries = from.value(DocumentParts::document);
    if (dictionaries.size() != 1) {
        orvex::Log().error([] {
            return QStringLiteral("Document parts need to contain a single document properties dictionary, skipping...");
        });
        return std::nullopt;
    }
    Document project = Document::withPropertyDictionary(dictionaries.front());
    // The project's own dictionary has been read by now, so the group can be moved away;
    // assembledSections then takes the lists out of it.
    if (!from.value(DocumentParts::sections).isEmpty())
        project.setSections(assembledSections(std::move(from), readParagraphs));
    return project;
}

} // namespace

QHash<QString, Document> documents(UIDatabasePropertyFetch &&fetch, DocumentParts including) {
    QHash<QString, Document> result;
    // The loop erases groups from the fetch, so it walks a key list of its own. A key listed twice
    // is not found the second time and is skipped.
    const QStringList keys = fetch.keys();
    for (const QString &key : keys) {
        const auto found = fetch.result().find(key);
        if (found == fetch.result().end())
            continue;
        // Taken out of the fetch, so that its lists are the group's alone.
        Group restricted;
        for (auto it = found->begin(); it != found->end(); ++it) {
            if (including.contains(it.key()) && !it.key().isEmpty())
                restricted.insert(it.key(), std::move(it.value()));
        }
        // Erasing before the project is built also frees the lists of kinds that were not asked
        // for.
        fetch.result().erase(found);
        if (std::optional<Document> project = assembledDocument(std::move(restricted)))
            result.insert(key, std::move(*project));
    }
    return result;
}

// The copied group shares its lists with the caller's, so madeInOrder finds them shared and clears
// nothing.
std::optional<Document> document(const Group &from) { return assembledDocument(from); }

std::optional<Document> document(Group from, const ParagraphSliceReader &readParagraphs) {
    // Dropping the paragraph kind gives up this group's hold on those dictionaries before the
    // reader brings its slices. An empty reader then yields notes without paragraphs.
    from.remove(DocumentParts::paragraphs);
    return assembledDocument(std::move(from), readParagraphs);
}

QList<Section> sections(const Group &from) { return assembledSections(from); }

// A map given by the caller replaces the group's own children of that kind, which are then not
// read. Passing an empty map thus gives paragraphs without those children, while passing none
// builds the map from the group.
QList<Paragraph> paragraphs(const Group &from, const std::optional<QHash<QString, QList<Tag>>> &tagsByParent,
                            const std::optional<QHash<QString, QList<Person>>> &peopleByParent,
                            const std::optional<QHash<QString, QList<Attachment>>> &attachmentsByParent) {
    const QList<QVariantMap> dictionaries = from.value(DocumentParts::paragraphs);
    if (dictionaries.isEmpty())
        return {};
    return assembledParagraphs(dictionaries, tagsByParent ? *tagsByParent : byParent(tags(from)),
                               peopleByParent ? *peopleByParent : byParent(people(from)),
                               attachmentsByParent ? *attachmentsByParent : byParent(attachments(from)));
}

QList<Tag> tags(const Group &from) { return made<Tag>(from, DocumentParts::tags); }
QList<Person> people(const Group &from) { return made<Person>(from, DocumentParts::people); }
QList<Attachment> attachments(const Group &from) { return made<Attachment>(from, DocumentParts::attachments); }

} // namespace ondrix::UIDatabaseAssembly
