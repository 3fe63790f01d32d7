/*
 * Reads an archive back into sections or a document. The data file is parsed first, then
 * attachments are copied into a staging repository, then the models are built and their blob names
 * checked, and products are made only at the end. Products of one import share the staging
 * repository, which therefore lives as long as one of them holds it. An attachment that can't be
 * taken is skipped and listed in the products' info, while a bad data file, a conflict between
 * entries or a passed size limit ends the import.
 */
#include "ImportExport/OndrixFileImporter.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QHash>
#include "ImportExport/ImportError.h"
#include "ImportExport/ImportedBlobIdentifiers.h"
#include "ImportExport/OndrixFileKey.h"
#include "LibraryManager/StagingBlobRepository/StagingBlobRepository.h"
#include "Models/Reidentifiable.h"
#include "OrvexFoundation/Archives/ZipArchive.h"
#include "OrvexFoundation/Archives/ZipArchiveError.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "OrvexFoundation/PropertyDictionary/JSONValue.h"

namespace ondrix {

namespace {

const QString noContentReason = QStringLiteral("No sections or documents found in ondrix file");

void logSkippedEntry(const orvex::ZipArchive::Entry &entry) {
    orvex::Log().error([&] { return QStringLiteral("Failed to read a zip entry on import: ") + entry.description(); });
}

// The data file; several entries of that name must agree.
QByteArray dataFileBytes(orvex::ZipArchive &archive, const QList<orvex::ZipArchive::Entry> &entries) {
    // Left empty until the first data file is read, so that an empty data file isn't taken for a
    // missing one. Equal copies are accepted and a differing one is refused, as nothing tells
    // which is meant.
    std::optional<QByteArray> found;
    for (const orvex::ZipArchive::Entry &entry : entries) {
        if (entry.name != OndrixArchiveLayout::dataFile)
            continue;
        QByteArray bytes;
        try {
            bytes = archive.contents(entry);
        } catch (const orvex::ZipArchiveError &error) {
            // A passed size limit keeps its own error; other archive errors are reported as a
            // failed unzip, like a missing data file.
            if (error.errorCase() == orvex::ZipArchiveError::Case::tooLarge)
                throw;
            throw ImportError(ImportError::Case::unzipFailed);
        }
        if (!found)
            found = bytes;
        else if (*found != bytes)
            throw ImportError::invalidFormat(QStringLiteral("The archive holds two different data files"));
    }
    if (!found)
        throw ImportError(ImportError::Case::unzipFailed);
    return *found;
}

} // namespace

// Under this key the info of a product holds the full entry names of the attachments that weren't
// staged. There is no info when nothing was skipped.
const QString OndrixFileImporter::skippedEntriesInfoKey = QStringLiteral("skippedEntries");

QList<ImportDestination::Category> OndrixFileImporter::destinationCategories(ImportSource::Category supportedFor) const {
    if (supportedFor == ImportSource::Category::file)
        return {ImportDestination::Category::sections, ImportDestination::Category::documents};
    return {};
}

QList<PathExtension> OndrixFileImporter::pathExtensions(ImportSource::Category whenImportingFrom,
                                                        ImportDestination::Category) const {
    if (whenImportingFrom == ImportSource::Category::file)
        return {PathExtension::ondrix};
    return {};
}

QList<ImportProduct> OndrixFileImporter::import(const ImportSource &source, const ImportDestination &destination,
                                                const std::optional<QVariantMap> &) {
    reportProgress(0.0f);
    if (source.category() != ImportSource::Category::file)
        throw ImportError::unsupportedConfiguration(source.category(), destination.category());
    // Takes the first URL only and needs the source to have one.
    const QString path = source.urls().constFirst().toLocalFile();
    orvex::ZipArchive archive = orvex::ZipArchive::openForReading(path, m_limits);
    const QList<orvex::ZipArchive::Entry> entries = archive.entries();

    QVariantMap data;
    try {
        data = orvex::dictionaryWithJSON(dataFileBytes(archive, entries));
    } catch (const platform::Error &error) {
        // Errors that already say what went wrong pass unchanged. What remains comes from reading
        // the JSON and is reported as such.
        if (dynamic_cast<const ImportError *>(&error) || dynamic_cast<const orvex::ZipArchiveError *>(&error))
            throw;
        throw ImportError(ImportError::Case::jsonParsingFailed);
    }

    // Dropping the last reference removes the folder, so a failure below
    // leaves nothing behind.
    auto staging = std::make_shared<StagingBlobRepository>();
    QStringList skipped;
    QHash<QString, QByteArray> staged;   // file name -> digest of the staged bytes
    for (const orvex::ZipArchive::Entry &entry : entries) {
        // The entry for the attachments folder itself is passed over silently and doesn't count as
        // skipped.
        if (!entry.name.startsWith(OndrixArchiveLayout::attachments) || entry.name == OndrixArchiveLayout::attachments)
            continue;
        // The rest after the folder prefix becomes the blob's name in the staging repository, so
        // Archive/Attachments/a.png is staged as a.png.
        const QString filename = entry.name.mid(OndrixArchiveLayout::attachments.size());
        // Only one plain file name is staged: anything with a further folder,
        // a parent step, a link or a name that is no UTF-8 could land
        // outside the staging folder.
        if (!entry.hasValidName || entry.isSymbolicLink || entry.isFolder || filename.contains(QLatin1Char('/')) ||
            !isSafeBlobIdentifier(filename) || filename == QLatin1String("..")) {
            logSkippedEntry(entry);
            skipped.append(entry.name);
            continue;
        }
        QByteArray bytes;
        try {
            bytes = archive.contents(entry);
        } catch (const orvex::ZipArchiveError &error) {
            // A passed limit ends the whole import, whereas an entry that can't be read for
            // another reason costs only that attachment.
            if (error.errorCase() == orvex::ZipArchiveError::Case::tooLarge)
                throw;
            logSkippedEntry(entry);
            skipped.append(entry.name);
            continue;
        }
        // Keeping a digest per name allows later entries to be compared without holding the bytes
        // of every attachment in memory.
        const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
        if (const auto found = staged.constFind(filename); found != staged.constEnd()) {
            // Older archives hold a shared blob file twice; two different
            // files under one name leave no way to know which is meant.
            if (*found != digest)
                throw ImportError::invalidFormat(QStringLiteral("The archive holds two different attachments named ") + filename);
            continue;
        }
        // The name is recorded only after the blob was stored. If storing fails, a second entry of
        // the same name gets its own try.
        if (staging->addBlob(filename, bytes))
            staged.insert(filename, digest);
        else
            skipped.append(entry.name);
    }

    std::optional<Document> document;
    QList<Section> sections;
    const QVariant documentValue = data.value(rawValue(OndrixFileKey::document));
    const QVariant sectionsValue = data.value(rawValue(OndrixFileKey::sections));
    // A document wins when the data holds both keys. A value of another type is treated like a
    // missing one and falls through to the sections.
    if (documentValue.typeId() == QMetaType::QVariantMap) {
        document = Document::withPropertyDictionary(documentValue.toMap());
        if (m_shouldReidentifyImportedValues)
            document = reidentified(*document, true, false);
        // Taken after the reidentification, so the list holds the same sections as the document.
        sections = document->sections();
    } else if (sectionsValue.typeId() == QMetaType::QVariantList) {
        for (const QVariant &element : sectionsValue.toList()) {
            // One element that is no dictionary fails the import instead of being dropped. An
            // empty list is accepted: it gives no products for a sections destination and a
            // document without sections otherwise.
            if (element.typeId() != QMetaType::QVariantMap)
                throw ImportError::invalidFormat(noContentReason);
            Section section = Section::withPropertyDictionary(element.toMap());
            sections.append(m_shouldReidentifyImportedValues ? reidentified(section, true, false) : section);
        }
    } else {
        throw ImportError::invalidFormat(noContentReason);
    }
    // The names tested so far were those of archive entries. The blob identifiers inside the notes
    // come from the JSON and need their own check, which covers both branches and runs before the
    // first product is made.
    if (const std::optional<QString> unsafe = firstUnsafeBlobIdentifier(sections))
        throw ImportError::invalidFormat(QStringLiteral("An attachment names a blob that is no plain file name: ") + *unsafe);

    std::optional<QVariantMap> info;
    if (!skipped.isEmpty())
        info = QVariantMap{{skippedEntriesInfoKey, skipped}};
    QList<ImportProduct> products;
    // The destination decides the form of the result, not the archive: a stored document can be
    // imported as single sections, one product each, and its own title is then not used.
    if (destination.category() == ImportDestination::Category::sections) {
        for (const Section &section : sections)
            products.append(ImportProduct{ImportProduct::SectionContent{section, destination.documentIdentifier()}, staging, {source}, info});
    } else {
        // Loose sections are gathered in a new document named after the file without its last
        // extension, so Trip.2.ondrix gives the title Trip.2.
        if (!document) {
            document = Document();
            document->setTitle(QFileInfo(path).completeBaseName());
            document->setSections(sections);
        }
        products.append(ImportProduct{ImportProduct::DocumentContent{*document, destination.categoryIdentifier()}, staging, {source}, info});
    }
    reportProgress(1.0f);
    return products;
}

} // namespace ondrix
