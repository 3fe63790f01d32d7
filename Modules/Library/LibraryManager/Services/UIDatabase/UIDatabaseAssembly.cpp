#include "LibraryManager/Services/UIDatabase/UIDatabaseAssembly.h"
#include <algorithm>
#include "OrvexFoundation/Logging/Logger.h"

namespace ondrix::UIDatabaseAssembly {

namespace {

template <typename T>
QList<T> made(const Group &from, DocumentParts kind) {
    QList<T> result;
    for (const QVariantMap &dictionary : from.value(kind))
        result.append(T::withPropertyDictionary(dictionary));
    std::sort(result.begin(), result.end());
    return result;
}

template <typename T>
QHash<QString, QList<T>> byParent(const QList<T> &children) {
    QHash<QString, QList<T>> result;
    for (const T &child : children) {
        if (const std::optional<QString> parent = child.parentIdentifier())
            result[*parent].append(child);   // a child without a parent belongs to no paragraph
    }
    return result;
}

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
        if (including.contains(it.key()) && !it.key().isEmpty())
            restricted.insert(it.key(), it.value());
    }
    return restricted;
}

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

/// The paragraphs with their children attached, in order.
QList<Paragraph> attachedParagraphs(QList<Paragraph> paragraphs, const QHash<QString, QList<Tag>> &tagGroups,
                                    const QHash<QString, QList<Person>> &personGroups,
                                    const QHash<QString, QList<Attachment>> &attachmentGroups) {
    for (Paragraph &paragraph : paragraphs) {
        const QString identifier = paragraph.identifier();
        paragraph.setTags(tagGroups.value(identifier));
        paragraph.setPeople(personGroups.value(identifier));
        paragraph.setAttachments(attachmentGroups.value(identifier));
    }
    std::sort(paragraphs.begin(), paragraphs.end());
    return paragraphs;
}

QList<Paragraph> madeParagraphs(const QList<QVariantMap> &dictionaries) {
    QList<Paragraph> result;
    result.reserve(dictionaries.size());
    for (const QVariantMap &dictionary : dictionaries)
        result.append(Paragraph::withPropertyDictionary(dictionary));
    return result;
}

/// `made`: the group's paragraphs made already (from dictionaries nobody
/// kept), in place of its paragraph dictionaries.
QList<Section> assembledSections(const Group &from, std::optional<QList<Paragraph>> made) {
    const QList<QVariantMap> dictionaries = from.value(DocumentParts::sections);
    if (dictionaries.isEmpty())
        return {};
    QHash<QString, QList<Paragraph>> paragraphsByNote;
    if (made ? !made->isEmpty() : from.contains(DocumentParts::paragraphs)) {
        QList<Paragraph> paragraphs = made ? std::move(*made) : madeParagraphs(from.value(DocumentParts::paragraphs));
        for (const Paragraph &paragraph : attachedParagraphs(std::move(paragraphs), byParent(tags(from)),
                                                             byParent(people(from)), byParent(attachments(from)))) {
            if (const std::optional<QString> note = paragraph.sectionIdentifier())
                paragraphsByNote[*note].append(paragraph);
        }
    }
    QList<Section> result;
    for (const QVariantMap &dictionary : dictionaries) {
        Section note = Section::withPropertyDictionary(dictionary);
        note.setParagraphs(paragraphsByNote.value(note.identifier()));
        result.append(std::move(note));
    }
    std::sort(result.begin(), result.end());
    return result;
}

std::optional<Document> assembledDocument(const Group &from, std::optional<QList<Paragraph>> made) {
    const QList<QVariantMap> dictionaries = from.value(DocumentParts::document);
    if (dictionaries.size() != 1) {
        orvex::Log().error([] {
            return QStringLiteral("Document parts need to contain a single document properties dictionary, skipping...");
        });
        return std::nullopt;
    }
    Document project = Document::withPropertyDictionary(dictionaries.front());
    if (!from.value(DocumentParts::sections).isEmpty())
        project.setSections(assembledSections(from, std::move(made)));
    return project;
}

} // namespace

QHash<QString, Document> documents(const UIDatabasePropertyFetch &fetch, DocumentParts including,
                                   QHash<QString, QList<Paragraph>> paragraphs) {
    QHash<QString, Document> result;
    for (const QString &key : fetch.keys()) {
        if (const std::optional<Group> restricted = group(fetch, key, including)) {
            if (std::optional<Document> project = assembledDocument(*restricted, paragraphs.take(key)))
                result.insert(key, std::move(*project));
        }
    }
    // Paragraphs of a key the fetch found nothing else of make no project,
    // as a group of paragraphs alone does not.
    for (qsizetype orphan = 0; orphan < paragraphs.size(); ++orphan)
        (void)assembledDocument(Group(), std::nullopt);
    return result;
}

std::optional<Document> document(const Group &from) { return assembledDocument(from, std::nullopt); }

QList<Section> sections(const Group &from) { return assembledSections(from, std::nullopt); }

QList<Paragraph> paragraphs(const Group &from, const std::optional<QHash<QString, QList<Tag>>> &tagsByParent,
                            const std::optional<QHash<QString, QList<Person>>> &peopleByParent,
                            const std::optional<QHash<QString, QList<Attachment>>> &attachmentsByParent) {
    const QList<QVariantMap> dictionaries = from.value(DocumentParts::paragraphs);
    if (dictionaries.isEmpty())
        return {};
    return attachedParagraphs(madeParagraphs(dictionaries), tagsByParent ? *tagsByParent : byParent(tags(from)),
                              peopleByParent ? *peopleByParent : byParent(people(from)),
                              attachmentsByParent ? *attachmentsByParent : byParent(attachments(from)));
}

QList<Tag> tags(const Group &from) { return made<Tag>(from, DocumentParts::tags); }
QList<Person> people(const Group &from) { return made<Person>(from, DocumentParts::people); }
QList<Attachment> attachments(const Group &from) { return made<Attachment>(from, DocumentParts::attachments); }

} // namespace ondrix::UIDatabaseAssembly
