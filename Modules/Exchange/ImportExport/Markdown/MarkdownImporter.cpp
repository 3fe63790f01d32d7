/*
 * Reads local Markdown files into notes for one existing project, giving one import product per
 * note. import() takes the URLs in order and calls notesOfFile() for each, which reads and decodes
 * the file, lets the converter split it into notes and names the untitled ones. Single files and
 * lists of files share this path and differ only in the progress they report. An exception from
 * one file drops the products already collected from earlier ones.
 */
#include "ImportExport/Markdown/MarkdownImporter.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include "ImportExport/ImportError.h"
#include "ImportExport/Markdown/MarkdownSectionConverter.h"
#include "ImportExport/SectionConversionError.h"

namespace ondrix {

namespace {

bool isMarkdownFileSource(ImportSource::Category category) {
    return category == ImportSource::Category::file || category == ImportSource::Category::files;
}

QList<Section> notesOfFile(MarkdownSectionConverter &converter, const QUrl &url) {
    QFile file(url.toLocalFile());
    if (!file.exists())
        throw ImportError::fileNotFound(url);
    if (!file.open(QIODevice::ReadOnly))
        throw ImportError::fileNotReadable(url);
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw ImportError::fileNotReadable(url);
    file.close();

    // Decoded here so that the bytes go before the notes are read: for a
    // large file every whole copy of its text counts (the reading makes
    // copies of its own), and a note of many megabytes must stay within a
    // small multiple of its file.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() only prepares the work; storing the result as a QString runs it. hasError()
    // therefore tells something only after this line, and the bytes must live until then.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw SectionConversionError(SectionConversionError::Case::stringGenerationFailed);
    bytes = QByteArray();
    QList<Section> notes = converter.sections(std::move(text));
    // Only the last suffix is cut: "plan.v2.md" gives "plan.v2".
    const QString baseName = QFileInfo(url.path()).completeBaseName();
    const QString defaultTitle = Section::defaultTitle();
    int untitled = 0;
    for (Section &note : notes) {
        // A note counts as untitled when its title equals the default one, so a heading with that
        // very text is replaced as well.
        if (note.title() != defaultTitle)
            continue;
        ++untitled;
        // The number counts untitled notes, not positions: when the first and third of three notes
        // in "Plan.md" have no title, they become "Plan 1" and "Plan 2". An only note gets plain
        // "Plan".
        note.setTitle(notes.size() == 1 ? baseName : baseName + QLatin1Char(' ') + QString::number(untitled));
    }
    return notes;
}

} // namespace

QList<ImportDestination::Category> MarkdownImporter::destinationCategories(ImportSource::Category supportedFor) const {
    if (isMarkdownFileSource(supportedFor))
        return {ImportDestination::Category::sections};
    return {};
}

QList<PathExtension> MarkdownImporter::pathExtensions(ImportSource::Category whenImportingFrom,
                                                      ImportDestination::Category to) const {
    if (isMarkdownFileSource(whenImportingFrom) && to == ImportDestination::Category::sections)
        return PathExtension::allMarkdown();
    return {};
}

QList<ImportProduct> MarkdownImporter::import(const ImportSource &source, const ImportDestination &destination,
                                              const std::optional<QVariantMap> &) {
    MarkdownSectionConverter converter;
    converter.allowedToUseFirstHeadingAsTitle = true;
    reportProgress(0.0f);
    if (!isMarkdownFileSource(source.category()) || destination.category() != ImportDestination::Category::sections)
        throw ImportError::unsupportedConfiguration(source.category(), destination.category());

    QList<ImportProduct> products;
    const QList<QUrl> &urls = source.urls();
    for (const QUrl &url : urls) {
        for (const Section &note : notesOfFile(converter, url))
            products.append(ImportProduct{ImportProduct::SectionContent{note, destination.documentIdentifier()}, nullptr,
                                          {source}, std::nullopt});
        // Each file reports the same share, not a running fraction.
        if (source.category() == ImportSource::Category::files)
            reportProgress(1.0f / float(urls.size()));
    }
    reportProgress(1.0f);
    return products;
}

} // namespace ondrix
