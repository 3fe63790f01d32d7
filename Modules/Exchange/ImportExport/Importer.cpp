/*
 * Supplies the defaults an importer inherits, all built on its own destinationCategories(),
 * pathExtensions() for one pair, and import().
 */
#include "ImportExport/Importer.h"

namespace ondrix {

Importer::~Importer() = default;

bool Importer::canImport(ImportSource::Category category) const {
    return !destinationCategories(category).isEmpty();
}

QList<PathExtension> Importer::pathExtensions(ImportSource::Category supportedWhenImportingFrom) const {
    QList<PathExtension> extensions;
    for (const ImportDestination::Category destination : destinationCategories(supportedWhenImportingFrom))
        extensions += pathExtensions(supportedWhenImportingFrom, destination);
    return extensions;
}

QList<PathExtension> Importer::allPathExtensions() const {
    QList<PathExtension> extensions;
    for (const ImportSource::Category category : ImportSource::allCategories)
        extensions += pathExtensions(category);
    return extensions;
}

// The batch size goes unused because import() returns everything at once. The handler is not
// called when nothing was read, so it never sees an empty batch, and an error of import() passes
// through before anything is handed on.
void Importer::importInBatches(const ImportSource &source, const ImportDestination &destination,
                               const std::optional<QVariantMap> &options, qsizetype, const BatchHandler &handOn) {
    QList<ImportProduct> products = import(source, destination, options);
    if (!products.isEmpty())
        handOn(std::move(products));
}

void Importer::reportProgress(float fraction) const {
    if (m_progressHandler)
        m_progressHandler(fraction);
}

} // namespace ondrix
