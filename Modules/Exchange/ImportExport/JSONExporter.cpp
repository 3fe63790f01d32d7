/*
 * Writes a project or notes as one pretty-printed JSON file. Whatever the source, the content is
 * first brought into a Document, so the file has the same outer shape each time. The blob
 * repositories that come with the source are not used.
 */
#include "ImportExport/JSONExporter.h"

#include "ImportExport/ExportError.h"
#include "OrvexFoundation/PropertyDictionary/JSONValue.h"

namespace ondrix {

QList<ExportDestination::Category> JSONExporter::destinationCategories(ExportSource::Category supportedFor) const {
    return singleFileDestinations(supportedFor);
}

std::optional<PathExtension> JSONExporter::pathExtension(ExportSource::Category whenExportingFrom,
                                                         ExportDestination::Category to) const {
    if (writesSingleFile(whenExportingFrom, to))
        return PathExtension::json;
    return std::nullopt;
}

QList<ExportProduct> JSONExporter::exportSource(const ExportSource &source, const ExportDestination &destination,
                                                const std::optional<QVariantMap> &, const ExportContext *) {
    reportProgress(0.0f);
    checkWritesSingleFile(source, destination);

    // Notes are put into a fresh document that has no other content set; a project is taken as it
    // is.
    Document document;
    if (const auto *section = std::get_if<RepositedSection>(&source.payload())) {
        document.setSections({section->section});
    } else if (const auto *sections = std::get_if<QList<RepositedSection>>(&source.payload())) {
        QList<Section> notes;
        for (const RepositedSection &reposited : *sections)
            notes.append(reposited.section);
        document.setSections(notes);
    } else {
        document = std::get<RepositedDocument>(source.payload()).document;
    }

    const std::optional<QByteArray> json = document.prettyPrintedJSON();
    // Thrown before writeFile(), so a document that cannot be turned into JSON leaves the
    // destination untouched.
    if (!json)
        throw ExportError::jsonDataGenerationFailure(orvex::jsonValue(document.propertyDictionary()));

    writeFile(*json, destination.url(), QStringLiteral("JSONExporter"));

    // Reported after the write, so a failed export does not reach 1.
    reportProgress(1.0f);
    return {ExportProduct::file(destination.url(), {source})};
}

} // namespace ondrix
