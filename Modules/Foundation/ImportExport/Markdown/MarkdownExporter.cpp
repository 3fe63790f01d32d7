#include "ImportExport/Markdown/MarkdownExporter.h"

#include <QSaveFile>
#include "ImportExport/ExportError.h"
#include "ImportExport/Markdown/MarkdownSectionConverter.h"

namespace ondrix {

namespace {

bool isMarkdownExportSource(ExportSource::Category category) { return category != ExportSource::Category::documents; }

QList<Section> repositedNotes(const QList<RepositedSection> &reposited) {
    QList<Section> notes;
    notes.reserve(reposited.size());
    for (const RepositedSection &each : reposited)
        notes.append(each.section);
    return notes;
}

} // namespace

QList<ExportDestination::Category> MarkdownExporter::destinationCategories(ExportSource::Category supportedFor) const {
    if (isMarkdownExportSource(supportedFor))
        return {ExportDestination::Category::file};
    return {};
}

std::optional<PathExtension> MarkdownExporter::pathExtension(ExportSource::Category whenExportingFrom,
                                                             ExportDestination::Category to) const {
    if (isMarkdownExportSource(whenExportingFrom) && to == ExportDestination::Category::file)
        return PathExtension::md;
    return std::nullopt;
}

QList<ExportProduct> MarkdownExporter::exportSource(const ExportSource &source, const ExportDestination &destination,
                                                    const std::optional<QVariantMap> &, const ExportContext *) {
    MarkdownSectionConverter converter;
    reportProgress(0.0f);
    if (!isMarkdownExportSource(source.category()) || destination.category() != ExportDestination::Category::file)
        throw ExportError::unsupportedConfiguration(source.category(), destination.category());

    QByteArray data;
    if (const auto *section = std::get_if<RepositedSection>(&source.payload()))
        data = converter.data(section->section);
    else if (const auto *sections = std::get_if<QList<RepositedSection>>(&source.payload()))
        data = converter.data(repositedNotes(*sections));
    else
        data = converter.data(std::get<RepositedDocument>(source.payload()).document.sections());
    reportProgress(0.5f);

    QSaveFile file(destination.url().toLocalFile());
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        throw orvex::Error(QStringLiteral("MarkdownExporter"), int(file.error()), file.errorString());

    reportProgress(1.0f);
    return {ExportProduct::file(destination.url(), {source})};
}

} // namespace ondrix
