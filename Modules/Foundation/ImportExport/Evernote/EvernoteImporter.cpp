#include "ImportExport/Evernote/EvernoteImporter.h"
#include <QFile>
#include <QFileInfo>
#include "ImportExport/Evernote/EvernoteSectionConverter.h"
#include "ImportExport/ImportError.h"
#include "LibraryManager/StagingBlobRepository/StagingBlobRepository.h"
#include "Models/Section.h"

namespace ondrix {

namespace {

QList<ImportProduct> evernoteProductsOfFile(const QUrl &url, EvernoteSectionConverter &converter,
                                            const ImportSource &source, const ImportDestination &destination) {
    QFile file(url.toLocalFile());
    if (!file.exists())
        throw ImportError::fileNotFound(url);
    if (!file.open(QIODevice::ReadOnly))
        throw ImportError::fileNotReadable(url);
    const qsizetype skippedBefore = converter.skippedNotes().size();
    QList<Section> sections = converter.convert(file);
    const QStringList skipped = converter.skippedNotes().mid(skippedBefore);

    const QString baseName = QFileInfo(url.toLocalFile()).completeBaseName();
    const QString defaultTitle = Section::defaultTitle();
    int untitled = 0;
    for (Section &section : sections) {
        if (section.title() != defaultTitle)
            continue;
        ++untitled;
        section.setTitle(sections.size() >= 2 ? baseName + QStringLiteral(" %1").arg(untitled) : baseName);
    }
    std::optional<QVariantMap> info;
    if (!skipped.isEmpty())
        info = QVariantMap{{EvernoteImporter::skippedNotesInfoKey, skipped}};
    QList<ImportProduct> products;
    products.reserve(sections.size());
    for (const Section &section : sections)
        products.append(ImportProduct{ImportProduct::SectionContent{section, destination.documentIdentifier()},
                                      converter.stagingRepository(), {source}, info});
    return products;
}

} // namespace

const QString EvernoteImporter::skippedNotesInfoKey = QStringLiteral("skippedNotes");

QList<ImportDestination::Category> EvernoteImporter::destinationCategories(ImportSource::Category supportedFor) const {
    if (supportedFor == ImportSource::Category::file || supportedFor == ImportSource::Category::files)
        return {ImportDestination::Category::sections};
    return {};
}

QList<PathExtension> EvernoteImporter::pathExtensions(ImportSource::Category whenImportingFrom,
                                                      ImportDestination::Category to) const {
    if ((whenImportingFrom == ImportSource::Category::file || whenImportingFrom == ImportSource::Category::files) &&
        to == ImportDestination::Category::sections)
        return {PathExtension::evernote};
    return {};
}

QList<ImportProduct> EvernoteImporter::import(const ImportSource &source, const ImportDestination &destination,
                                              const std::optional<QVariantMap> &) {
    m_skippedNotes.clear();
    EvernoteSectionConverter converter;
    reportProgress(0.0f);
    const bool supportedSource =
        source.category() == ImportSource::Category::file || source.category() == ImportSource::Category::files;
    if (!supportedSource || destination.category() != ImportDestination::Category::sections)
        throw ImportError::unsupportedConfiguration(source.category(), destination.category());
    QList<ImportProduct> products;
    const QList<QUrl> &urls = source.urls();
    for (const QUrl &url : urls) {
        products.append(evernoteProductsOfFile(url, converter, source, destination));
        if (source.category() == ImportSource::Category::files)
            reportProgress(1.0f / float(urls.size()));
    }
    m_skippedNotes = converter.skippedNotes();
    reportProgress(1.0f);
    return products;
}

} // namespace ondrix
