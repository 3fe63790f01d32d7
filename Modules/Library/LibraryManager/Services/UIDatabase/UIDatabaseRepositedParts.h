#pragma once
#include <QList>
#include "LibraryManager/Services/UIDatabase/RepositedDocument.h"
#include "LibraryManager/Services/UIDatabase/RepositedSection.h"

namespace ondrix {

class UIDatabase;

// Notes and projects paired with the blobs of their stores, for exporters.
// Each value gets its own repository; none touches the context.

/// The repository of the note's store (of "" when it has none).
[[nodiscard]] RepositedSection repositedSection(UIDatabase &database, const Section &section);
[[nodiscard]] QList<RepositedSection> repositedSections(UIDatabase &database, const QList<Section> &sections);
/// A project's identifier is its store's.
[[nodiscard]] RepositedDocument repositedDocument(UIDatabase &database, const Document &document);
[[nodiscard]] QList<RepositedDocument> repositedDocuments(UIDatabase &database, const QList<Document> &documents);

} // namespace ondrix
