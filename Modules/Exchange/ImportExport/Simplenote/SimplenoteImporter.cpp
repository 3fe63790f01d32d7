/*
 * Turns UTF-8 text files, single or zipped, into import products. The import method picks its path
 * by destination first and by file extension second: sections come from one text file, while
 * projects come from a text file or from each text entry of an archive. The paths meet in
 * projectOfText, which decodes strictly and parses with a fresh converter. Progress starts at 0,
 * and a scope guard reports the closing 1.
 */
#include "ImportExport/Simplenote/SimplenoteImporter.h"
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include "ImportExport/ImportError.h"
#include "ImportExport/Markdown/MarkdownSectionConverter.h"
#include "ImportExport/SectionConversionError.h"
#include "Models/Document.h"
#include "OrvexFoundation/Archives/ZipArchive.h"

namespace ondrix {

namespace {

QByteArray simplenoteFileBytes(const QUrl &url) {
    QFile file(url.toLocalFile());
    // Checked before opening so that a missing file and an unreadable one give different errors. A
    // URL that is not local yields an empty path and ends here too.
    if (!file.exists())
        throw ImportError::fileNotFound(url);
    if (!file.open(QIODevice::ReadOnly))
        throw ImportError::fileNotReadable(url);
    return file.readAll();
}

// Reports 1 however the import ends.
class SimplenoteFinalProgress {
public:
    explicit SimplenoteFinalProgress(const std::function<void()> &report) : m_report(report) {}
    // Runs during stack unwinding as well, and on success only after the returned list has been
    // built. The report must not throw, since destructors are noexcept by default.
    ~SimplenoteFinalProgress() { m_report(); }
    // A copy would report the end a second time.
    SimplenoteFinalProgress(const SimplenoteFinalProgress &) = delete;
    SimplenoteFinalProgress &operator=(const SimplenoteFinalProgress &) = delete;

private:
    // Held by value, because the function passed to the constructor may be a temporary.
    std::function<void()> m_report;
};

} // namespace

const QString SimplenoteImporter::associatedURLInfoKey = QStringLiteral("associatedURL");

SimplenoteImporter::SimplenoteImporter() = default;

SimplenoteImporter::~SimplenoteImporter() = default;

QList<ImportDestination::Category> SimplenoteImporter::destinationCategories(ImportSource::Category supportedFor) const {
    if (supportedFor == ImportSource::Category::file)
        return {ImportDestination::Category::documents, ImportDestination::Category::sections};
    return {};
}

QList<PathExtension> SimplenoteImporter::pathExtensions(ImportSource::Category whenImportingFrom,
                                                        ImportDestination::Category to) const {
    if (whenImportingFrom != ImportSource::Category::file)
        return {};
    // An import into sections reads its file as one text and does not open archives, so zip is
    // offered for projects only.
    if (to == ImportDestination::Category::sections)
        return {PathExtension::txt};
    return {PathExtension::txt, PathExtension::zip};
}

Document SimplenoteImporter::projectOfText(const QByteArray &bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Naming QString forces the decoding here; hasError() below would otherwise be asked before
    // any byte was read.
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw SectionConversionError(SectionConversionError::Case::stringGenerationFailed);
    // Each file gets a converter of its own: nothing read from one file
    // carries over to the next.
    MarkdownSectionConverter converter;
    converter.allowedToUseFirstHeadingAsTitle = true;
    Document project;
    project.setSections(converter.sections(text));
    return project;
}

QList<ImportProduct> SimplenoteImporter::import(const ImportSource &source, const ImportDestination &destination,
                                                const std::optional<QVariantMap> &) {
    reportProgress(0.0f);
    // Set up before the first statement that can throw, so the rejected configurations below also
    // finish the progress.
    const SimplenoteFinalProgress final([this] { reportProgress(1.0f); });
    if (source.category() != ImportSource::Category::file)
        throw ImportError::unsupportedConfiguration(source.category(), destination.category());
    // The source must hold at least one URL; further ones are not read.
    const QUrl url = source.urls().constFirst();
    const auto infoFor = [](const QUrl &fileURL) { return QVariantMap{{associatedURLInfoKey, fileURL}}; };

    if (destination.category() == ImportDestination::Category::sections) {
        QList<ImportProduct> products;
        // The project is kept in a local: its sections are read by reference.
        const auto project = projectOfText(simplenoteFileBytes(url));
        for (const Section &section : project.sections())
            products.append(ImportProduct{ImportProduct::SectionContent{section, destination.documentIdentifier()}, nullptr, {source}});
        return products;
    }
    // Lower-cased so that "Notes.TXT" is accepted like "Notes.txt".
    const QString extension = QFileInfo(url.path()).suffix().toLower();
    if (extension == u"txt")
        return {ImportProduct{ImportProduct::DocumentContent{projectOfText(simplenoteFileBytes(url)), destination.categoryIdentifier()},
                              nullptr, {source}, infoFor(url)}};
    if (extension != u"zip")
        throw ImportError(ImportError::Case::invalidFileExtension);

    // The limits must be set before import is called, as they are handed over when the archive is
    // opened.
    orvex::ZipArchive archive = orvex::ZipArchive::openForReading(url.toLocalFile(), m_limits);
    const QList<orvex::ZipArchive::Entry> entries = archive.entries();
    QList<ImportProduct> products;
    for (qsizetype index = 0; index < entries.size(); ++index) {
        const orvex::ZipArchive::Entry &entry = entries.at(index);
        // The entry's name only names the note's origin; nothing is written under it.
        QUrl entryURL = url;
        // For example, "/a/notes.zip" and the entry "old/one.txt" give "/a/notes.zip/old/one.txt",
        // which keeps entries of one archive apart.
        entryURL.setPath(url.path() + QLatin1Char('/') + entry.name);
        // Folders and other file types are passed over without a product or a progress report; an
        // archive without text files gives an empty list.
        if (entry.isFolder || QFileInfo(entry.name).suffix().toLower() != u"txt")
            continue;
        products.append(ImportProduct{ImportProduct::DocumentContent{projectOfText(archive.contents(entry)), destination.categoryIdentifier()},
                                      nullptr, {source}, infoFor(entryURL)});
        // Stays below 1, which is left to the guard: four text entries report 0, 0.25, 0.5 and
        // 0.75.
        reportProgress(float(index) / float(entries.size()));
    }
    return products;
}

} // namespace ondrix
