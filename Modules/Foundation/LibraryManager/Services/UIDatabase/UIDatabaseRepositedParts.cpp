#include "LibraryManager/Services/UIDatabase/UIDatabaseRepositedParts.h"
#include "LibraryManager/Services/UIDatabase/UIDatabase.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseBlobRepository.h"

namespace ondrix {

RepositedSection repositedSection(UIDatabase &database, const Section &section) {
    return {section, database.makeBlobRepository(section.storeIdentifier().value_or(QString()))};
}

QList<RepositedSection> repositedSections(UIDatabase &database, const QList<Section> &sections) {
    QList<RepositedSection> result;
    result.reserve(sections.size());
    for (const Section &section : sections)
        result.append(repositedSection(database, section));
    return result;
}

RepositedDocument repositedDocument(UIDatabase &database, const Document &document) {
    return {document, database.makeBlobRepository(document.identifier())};
}

QList<RepositedDocument> repositedDocuments(UIDatabase &database, const QList<Document> &documents) {
    QList<RepositedDocument> result;
    result.reserve(documents.size());
    for (const Document &document : documents)
        result.append(repositedDocument(database, document));
    return result;
}

} // namespace ondrix
