#include "ImportExport/Evernote/EvernoteImporter.h"
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <limits>
#include "ImportExport/Evernote/EvernoteSectionConverter.h"
#include "ImportExport/ImportError.h"
#include "LibraryManager/StagingBlobRepository/StagingBlobRepository.h"
#include "Models/Section.h"

namespace ondrix {

namespace {

/// The notes of one file on their way to the caller: an untitled note is
/// named after the file, numbered when the file holds two notes or more, so
/// the notes are held back until that is known (a second note read, or the
/// file's end).
class EvernoteFileBatches {
public:
    EvernoteFileBatches(const QUrl &url, EvernoteSectionConverter &converter, const ImportSource &source,
                        const ImportDestination &destination, qsizetype batchSize,
                        const Importer::BatchHandler &handOn)
        : m_baseName(QFileInfo(url.toLocalFile()).completeBaseName()), m_converter(converter), m_source(source),
          m_destination(destination), m_batchSize(batchSize), m_handOn(handOn) {}

    void add(Section &&section) {
        ++m_read;
        m_pending.append(ImportProduct{ImportProduct::SectionContent{std::move(section), m_destination.documentIdentifier()},
                                       m_converter.stagingRepository(), {m_source}, std::nullopt});
        if (m_pending.size() >= m_batchSize && m_read >= 2)
            handOnPending(std::nullopt);
    }

    /// Hands on the rest, carrying the names of the notes the file skipped.
    void finish(const QStringList &skipped) {
        std::optional<QVariantMap> info;
        if (!skipped.isEmpty())
            info = QVariantMap{{EvernoteImporter::skippedNotesInfoKey, skipped}};
        handOnPending(info);
    }

private:
    void handOnPending(const std::optional<QVariantMap> &info) {
        if (m_pending.isEmpty())
            return;
        const QString defaultTitle = Section::defaultTitle();
        for (ImportProduct &product : m_pending) {
            Section &section = std::get<ImportProduct::SectionContent>(product.content).section;
            product.info = info;
            if (section.title() != defaultTitle)
                continue;
            ++m_untitled;
            section.setTitle(m_read >= 2 ? m_baseName + QStringLiteral(" %1").arg(m_untitled) : m_baseName);
        }
        m_handOn(std::exchange(m_pending, {}));
    }

    QString m_baseName;
    EvernoteSectionConverter &m_converter;
    const ImportSource &m_source;
    const ImportDestination &m_destination;
    qsizetype m_batchSize;
    const Importer::BatchHandler &m_handOn;
    QList<ImportProduct> m_pending;
    qsizetype m_read = 0;
    int m_untitled = 0;
};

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
    // One batch per file, all sharing the import's one staging folder.
    QList<ImportProduct> products;
    importFiles(source, destination, std::numeric_limits<qsizetype>::max(),
                [&](QList<ImportProduct> &&batch) { products.append(std::move(batch)); });
    return products;
}

void EvernoteImporter::importInBatches(const ImportSource &source, const ImportDestination &destination,
                                       const std::optional<QVariantMap> &, qsizetype batchSize,
                                       const BatchHandler &handOn) {
    importFiles(source, destination, std::max<qsizetype>(batchSize, 1), handOn);
}

void EvernoteImporter::importFiles(const ImportSource &source, const ImportDestination &destination,
                                   qsizetype batchSize, const BatchHandler &handOn) {
    m_skippedNotes.clear();
    EvernoteSectionConverter converter;
    reportProgress(0.0f);
    const bool supportedSource =
        source.category() == ImportSource::Category::file || source.category() == ImportSource::Category::files;
    if (!supportedSource || destination.category() != ImportDestination::Category::sections)
        throw ImportError::unsupportedConfiguration(source.category(), destination.category());
    const bool batched = batchSize != std::numeric_limits<qsizetype>::max();
    const BatchHandler handOnAndRenew = [&](QList<ImportProduct> &&batch) {
        handOn(std::move(batch));
        if (batched)
            converter.renewStagingRepository();
    };
    const QList<QUrl> &urls = source.urls();
    for (const QUrl &url : urls) {
        QFile file(url.toLocalFile());
        if (!file.exists())
            throw ImportError::fileNotFound(url);
        if (!file.open(QIODevice::ReadOnly))
            throw ImportError::fileNotReadable(url);
        const qsizetype skippedBefore = converter.skippedNotes().size();
        EvernoteFileBatches batches(url, converter, source, destination, batchSize, handOnAndRenew);
        converter.convert(file, [&](Section &&section) { batches.add(std::move(section)); });
        batches.finish(converter.skippedNotes().mid(skippedBefore));
        if (source.category() == ImportSource::Category::files)
            reportProgress(1.0f / float(urls.size()));
    }
    m_skippedNotes = converter.skippedNotes();
    reportProgress(1.0f);
}

} // namespace ondrix
