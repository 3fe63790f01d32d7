#include "ImportExport/JSONExporter.h"

#include <QSaveFile>
#include "ImportExport/ExportError.h"
#include "OrvexFoundation/PropertyDictionary/JSONValue.h"

namespace ondrix {

namespace {

bool isSingleProjectSource(ExportSource::Category category) {
    return category != ExportSource::Category::documents;
}

} // namespace

QList<ExportDestination::Category> JSONExporter::destinationCategories(ExportSource::Category supportedFor) const {
    if (isSingleProjectSource(supportedFor))
        return {ExportDestination::Category::file};
    return {};
}

std::optional<PathExtension> JSONExporter::pathExtension(ExportSource::Category whenExportingFrom,
                                                         ExportDestination::Category to) const {
    if (isSingleProjectSource(whenExportingFrom) && to == ExportDestination::Category::file)
        return PathExtension::json;
    return std::nullopt;
}

QList<ExportProduct> JSONExporter::exportSource(const ExportSource &source, const ExportDestination &destination,
                                                const std::optional<QVariantMap> &, const ExportContext *) {
    reportProgress(0.0f);
    if (!isSingleProjectSource(source.category()) || destination.category() != ExportDestination::Category::file)
        throw ExportError::unsupportedConfiguration(source.category(), destination.category());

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
    if (!json)
        throw ExportError::jsonDataGenerationFailure(orvex::jsonValue(document.propertyDictionary()));

    QSaveFile file(destination.url().toLocalFile());
    if (!file.open(QIODevice::WriteOnly) || file.write(*json) != json->size() || !file.commit())
        throw orvex::Error(QStringLiteral("JSONExporter"), int(file.error()), file.errorString());

    reportProgress(1.0f);
    return {ExportProduct::file(destination.url(), {source})};
}

} // namespace ondrix
