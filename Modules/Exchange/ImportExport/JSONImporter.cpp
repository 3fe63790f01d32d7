/*
 * Turns one local JSON file into one import product that holds a whole project. import() checks
 * the configuration, reads and parses the file, checks the blob names and only then gives out
 * fresh identifiers; a failure in any of these steps leaves through the same catch block. The two
 * query methods offer the same single pairing, file to documents, that import() accepts, so the
 * three must change together.
 */
#include "ImportExport/JSONImporter.h"

#include <QFile>
#include "ImportExport/ImportError.h"
#include "ImportExport/ImportedBlobIdentifiers.h"
#include "Models/Reidentifiable.h"

namespace ondrix {

QList<ImportDestination::Category> JSONImporter::destinationCategories(ImportSource::Category supportedFor) const {
    if (supportedFor == ImportSource::Category::file)
        return {ImportDestination::Category::documents};
    return {};
}

QList<PathExtension> JSONImporter::pathExtensions(ImportSource::Category whenImportingFrom,
                                                  ImportDestination::Category to) const {
    if (whenImportingFrom == ImportSource::Category::file && to == ImportDestination::Category::documents)
        return {PathExtension::json};
    return {};
}

QList<ImportProduct> JSONImporter::import(const ImportSource &source, const ImportDestination &destination,
                                          const std::optional<QVariantMap> &) {
    reportProgress(0.0f);
    Document document;
    try {
        if (source.category() != ImportSource::Category::file || destination.category() != ImportDestination::Category::documents)
            throw ImportError::unsupportedConfiguration(source.category(), destination.category());
        // Reads the first URL alone; a file source must carry at least one, since constFirst()
        // needs a list that is not empty.
        const QUrl url = source.urls().constFirst();
        QFile file(url.toLocalFile());
        if (!file.exists())
            throw ImportError::fileNotFound(url);
        if (!file.open(QIODevice::ReadOnly))
            throw ImportError::fileNotReadable(url);
        const QByteArray bytes = file.readAll();
        // readAll() has no failure result of its own, so the file's error state decides whether
        // the bytes are complete.
        if (file.error() != QFileDevice::NoError)
            throw ImportError::fileNotReadable(url);
        document = Document::withJSON(bytes);
        if (const std::optional<QString> unsafe = firstUnsafeBlobIdentifier(document.sections()))
            throw ImportError::invalidFormat(QStringLiteral("An attachment names a blob that is no plain file name: ") + *unsafe);
        if (m_shouldReidentifyImportedValues)
            document = reidentified(document, true, false);
    } catch (...) {
        // Closes the progress, then passes on the same exception unchanged.
        reportProgress(1.0f);
        throw;
    }
    ImportProduct product{ImportProduct::DocumentContent{document, destination.categoryIdentifier()}, nullptr, {source}, std::nullopt};
    reportProgress(1.0f);
    return {product};
}

} // namespace ondrix
