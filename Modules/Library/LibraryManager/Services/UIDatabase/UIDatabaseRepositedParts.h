#pragma once
#include "OndrixLibraryExport.h"
#include <QList>
#include "LibraryManager/Services/UIDatabase/RepositedDocument.h"
#include "LibraryManager/Services/UIDatabase/RepositedSection.h"

namespace ondrix {

class UIDatabase;

// Notes and projects paired with the blobs of their stores, for exporters.
// Each value gets its own repository; none touches the context.

/// The repository of the note's store (of "" when it has none).
[[nodiscard]] ONDRIX_LIBRARY_EXPORT RepositedSection repositedSection(UIDatabase &database, const Section &section);
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QList<RepositedSection> repositedSections(UIDatabase &database, const QList<Section> &sections);
/// A project's identifier is its store's.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT RepositedDocument repositedDocument(UIDatabase &database, const Document &document);
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QList<RepositedDocument> repositedDocuments(UIDatabase &database, const QList<Document> &documents);

} // namespace ondrix
