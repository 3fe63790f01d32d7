/*
 * Writes notes or a project into one ZIP archive. The export first gathers everything in memory as
 * a property dictionary and a list of entries, where blob files are named by path, then turns the
 * dictionary into JSON and hands the whole list to the archive in one update. The set of entry
 * names is shared by all sections of an export, so a blob file used by several notes is added
 * once.
 */
#include "ImportExport/OndrixFileExporter.h"

#include <QFileInfo>
#include <QSet>
#include "ImportExport/ExportContext.h"
#include "ImportExport/ExportError.h"
#include "ImportExport/OndrixFileKey.h"
#include "Models/Attachment.h"
#include "Models/Paragraph.h"
#include "OrvexFoundation/Archives/ZipArchive.h"
#include "OrvexFoundation/Archives/ZipEntry.h"
#include "OrvexFoundation/PropertyDictionary/JSONValue.h"

namespace ondrix {

namespace {

// Appends one entry per distinct blob file of the note's attachments. Two
// attachments sharing one blob file give one entry: ZIP readers disagree on
// which of two equal names wins, and the importer would stage it once anyway.
void appendAttachmentEntries(const Section &section, const std::shared_ptr<BlobRepository> &repository,
                             QList<orvex::ZipEntry> &entries, QSet<QString> &entryNames) {
    // Without a repository the attachments stay in the note's dictionary, but no files are added
    // for them.
    if (!repository)
        return;
    QList<Attachment> attachments;
    for (const Paragraph &paragraph : section.paragraphs())
        for (const Attachment &attachment : paragraph.attachments())
            if (!attachments.contains(attachment))
                attachments.append(attachment);
    // Two checks against duplicates are needed: the list above drops equal attachments, while the
    // name set catches different attachments with the same blob file, also from sections handled
    // earlier.
    for (const Attachment &attachment : attachments) {
        const std::optional<QUrl> url = repository->fileURL(attachment.blobIdentifier());
        // A blob without a file URL is left out and doesn't fail the export.
        if (!url)
            continue;
        const QString path = url->toLocalFile();
        // The entry is named after the file on disk and not after the identifier: a blob file
        // ending in /blobs/a.png is stored as a.png in the attachments folder. OndrixFileImporter
        // takes this last part as the name to stage the blob under.
        const QString name = OndrixArchiveLayout::attachments + QFileInfo(path).fileName();
        if (entryNames.contains(name))
            continue;
        entries.append(orvex::ZipEntry::file(name, true, path));
        entryNames.insert(name);
    }
}

} // namespace

QList<ExportDestination::Category> OndrixFileExporter::destinationCategories(ExportSource::Category supportedFor) const {
    return singleFileDestinations(supportedFor);
}

// Gives no extension for a pairing that isn't written as a single file, by the same test for each
// call.
std::optional<PathExtension> OndrixFileExporter::pathExtension(ExportSource::Category whenExportingFrom,
                                                               ExportDestination::Category to) const {
    if (writesSingleFile(whenExportingFrom, to))
        return PathExtension::ondrix;
    return std::nullopt;
}

QList<ExportProduct> OndrixFileExporter::exportSource(const ExportSource &source, const ExportDestination &destination,
                                                      const std::optional<QVariantMap> &, const ExportContext *context) {
    reportProgress(0.0f);
    // Checked before the archive is opened: a folder destination is no
    // archive to open, and an unsupported pairing must not touch the file.
    checkWritesSingleFile(source, destination);
    orvex::ZipArchive archive = orvex::ZipArchive::openForUpdating(destination.url().toLocalFile(), true);
    QList<orvex::ZipEntry> entries{orvex::ZipEntry::folder(OndrixArchiveLayout::root),
                                   orvex::ZipEntry::folder(OndrixArchiveLayout::attachments)};
    reportProgress(0.1f);

    QVariantMap data;
    if (context)
        data.insert(rawValue(OndrixFileKey::exportContext), context->propertyDictionary());
    QSet<QString> entryNames;
    if (const auto *section = std::get_if<RepositedSection>(&source.payload())) {
        // One section is stored as a list of one, because the importer accepts only a list under
        // this key.
        data.insert(rawValue(OndrixFileKey::sections), QVariantList{section->section.propertyDictionary()});
        appendAttachmentEntries(section->section, section->blobRepository, entries, entryNames);
    } else if (const auto *sections = std::get_if<QList<RepositedSection>>(&source.payload())) {
        QVariantList list;
        list.reserve(sections->size());
        for (const RepositedSection &reposited : *sections)
            list.append(reposited.section.propertyDictionary());
        data.insert(rawValue(OndrixFileKey::sections), list);
        for (const RepositedSection &reposited : *sections)
            appendAttachmentEntries(reposited.section, reposited.blobRepository, entries, entryNames);
    } else {
        // The last alternative of the payload. std::get throws if the source holds none of the
        // three, so a new kind of payload needs its own branch above.
        const RepositedDocument &document = std::get<RepositedDocument>(source.payload());
        data.insert(rawValue(OndrixFileKey::document), document.document.propertyDictionary());
        for (const Section &section : document.document.sections())
            appendAttachmentEntries(section, document.blobRepository, entries, entryNames);
    }

    // Made before the archive is updated, so that data which can't be written as JSON ends the
    // export with no entry handed over.
    const std::optional<QByteArray> json = orvex::jsonData(data, true);
    if (!json)
        throw ExportError::jsonDataGenerationFailure(data);
    reportProgress(0.5f);

    const QByteArray dataFile = *json;
    // The closure keeps its own copy of the bytes, so it doesn't depend on when the archive asks
    // for them.
    entries.append(orvex::ZipEntry::data(OndrixArchiveLayout::dataFile, true, [dataFile] { return dataFile; }));
    archive.updateEntries(entries);
    // Hiding the file name extension has no meaning on this system; it
    // succeeds without doing anything.
    reportProgress(1.0f);
    return {ExportProduct::file(destination.url(), {source})};
}

} // namespace ondrix
