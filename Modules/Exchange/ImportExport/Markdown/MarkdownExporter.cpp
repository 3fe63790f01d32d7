/*
 * Turns the notes of an accepted source into Markdown bytes and writes them to one file.
 * exportSource() checks the pairing of source and destination, picks the converter call by the
 * payload's type and hands the finished bytes to writeFile(). The converter is made anew for each
 * export, and an exception on the way leaves the progress without its final 1.
 */
#include "ImportExport/Markdown/MarkdownExporter.h"

#include "ImportExport/Markdown/MarkdownSectionConverter.h"

namespace ondrix {

namespace {

// Keeps the order of the list, which becomes the order of the notes in the file.
QList<Section> repositedNotes(const QList<RepositedSection> &reposited) {
    QList<Section> notes;
    notes.reserve(reposited.size());
    for (const RepositedSection &each : reposited)
        notes.append(each.section);
    return notes;
}

} // namespace

QList<ExportDestination::Category> MarkdownExporter::destinationCategories(ExportSource::Category supportedFor) const {
    return singleFileDestinations(supportedFor);
}

std::optional<PathExtension> MarkdownExporter::pathExtension(ExportSource::Category whenExportingFrom,
                                                             ExportDestination::Category to) const {
    if (writesSingleFile(whenExportingFrom, to))
        return PathExtension::md;
    return std::nullopt;
}

QList<ExportProduct> MarkdownExporter::exportSource(const ExportSource &source, const ExportDestination &destination,
                                                    const std::optional<QVariantMap> &, const ExportContext *) {
    MarkdownSectionConverter converter;
    reportProgress(0.0f);
    checkWritesSingleFile(source, destination);

    QByteArray data;
    if (const auto *section = std::get_if<RepositedSection>(&source.payload()))
        data = converter.data(section->section);
    else if (const auto *sections = std::get_if<QList<RepositedSection>>(&source.payload()))
        data = converter.data(repositedNotes(*sections));
    else
        data = converter.data(std::get<RepositedDocument>(source.payload()).document.sections());
    reportProgress(0.5f);

    // Reached only with the whole text converted, so a failing conversion leaves the destination
    // as it was.
    writeFile(data, destination.url(), QStringLiteral("MarkdownExporter"));

    reportProgress(1.0f);
    return {ExportProduct::file(destination.url(), {source})};
}

} // namespace ondrix
