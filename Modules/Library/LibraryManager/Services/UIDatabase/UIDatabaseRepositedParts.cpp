/*
 * Pairs notes and projects with a blob repository made by the database for their store; the list
 * versions apply the single ones value by value.
 */
#include "LibraryManager/Services/UIDatabase/UIDatabaseRepositedParts.h"
#include "LibraryManager/Services/UIDatabase/UIDatabase.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseBlobRepository.h"

namespace ondrix {

namespace {

// `Reposited` appears in no parameter, so callers must name it, while the other two are deduced.
// The result has one entry per value in the same order, and an empty list gives an empty list.
template <typename Reposited, typename Value, typename Make>
QList<Reposited> repositedEach(const QList<Value> &values, Make make) {
    QList<Reposited> result;
    result.reserve(values.size());
    for (const Value &value : values)
        result.append(make(value));
    return result;
}

} // namespace

RepositedSection repositedSection(UIDatabase &database, const Section &section) {
    return {section, database.makeBlobRepository(section.storeIdentifier().value_or(QString()))};
}

// Repositories are not shared between entries: three notes of one store lead to three
// `makeBlobRepository` calls.
QList<RepositedSection> repositedSections(UIDatabase &database, const QList<Section> &sections) {
    return repositedEach<RepositedSection>(sections, [&](const Section &section) { return repositedSection(database, section); });
}

RepositedDocument repositedDocument(UIDatabase &database, const Document &document) {
    return {document, database.makeBlobRepository(document.identifier())};
}

QList<RepositedDocument> repositedDocuments(UIDatabase &database, const QList<Document> &documents) {
    return repositedEach<RepositedDocument>(documents,
                                            [&](const Document &document) { return repositedDocument(database, document); });
}

} // namespace ondrix
