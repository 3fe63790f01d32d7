// The own archive end to end: exported, imported and added to a fresh library.
#include <QFile>
#include "ImportExport/JSONExporter.h"
#include "ImportExport/JSONImporter.h"
#include "ImportExport/OndrixFileExporter.h"
#include "ImportExport/OndrixFileImporter.h"
#include "ImportExportFixtures.h"
#include "LibraryManager/Components/BucketManager/StoreManager.h"
#include "LibraryManager/Models/SettingsParts/Category.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseDocumentQueries.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseImport.h"
#include "Modules/Library/LibraryManager/Services/UIDatabase/UIDatabaseQueryTestSupport.h"

using namespace ondrix;

namespace {

// Fixture whose database is already running when a test body starts, so that imported products can
// be added and read back.
class OndrixFileLibraryTests : public uidatabasetests::UIDatabaseQueryFixture {
protected:
    void SetUp() override {
        // The base set-up comes first because the lines after it use the database.
        UIDatabaseQueryFixture::SetUp();
        database->awake();
        database->start(false);
    }
};

// A missing URL and an unreadable file both give an empty array, so a comparison with the expected
// non-empty bytes fails in either case.
QByteArray bytesAt(const std::optional<QUrl> &url) {
    if (!url)
        return {};
    QFile file(url->toLocalFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Sends one document through export, import and the database twice, once with new identifiers and
// once with the original ones, and compares what is read back with the source.
TEST_F(OndrixFileLibraryTests, EveryNoteAttachmentAndBlobArrivesWithFreshOrKeptIdentifiers) {
    // Kept outside the loop because both passes import the same archive.
    const testsupport::ScratchFolder scratch;
    const auto repository = std::make_shared<importexporttests::FolderBlobRepository>(scratch.filePath(QStringLiteral("blobs")));
    repository->write(QStringLiteral("B1"), QStringLiteral("png"), QByteArray(50000, 'p'));
    repository->write(QStringLiteral("B2"), QStringLiteral("pdf"), QByteArray("%PDF-1.4"));
    Document source;
    source.setTitle(QStringLiteral("Trip"));
    // Two notes carry one attachment each with different blobs; the third has no paragraphs, so an
    // empty note has to survive the trip as well.
    source.setSections({importexporttests::note(QStringLiteral("One"), {importexporttests::paragraph(
                                                   QStringLiteral("a"), {importexporttests::attachment(QStringLiteral("A1"), QStringLiteral("B1"))})}),
                        importexporttests::note(QStringLiteral("Two"), {importexporttests::paragraph(
                                                   QStringLiteral("b"), {importexporttests::attachment(QStringLiteral("A2"), QStringLiteral("B2"))})}),
                        importexporttests::note(QStringLiteral("Three"))});
    const QString archive = scratch.filePath(QStringLiteral("Trip.ondrix"));
    OndrixFileExporter().exportSource(ExportSource::document({source, repository}), ExportDestination::file(QUrl::fromLocalFile(archive)));

    // Both passes add to the same database. The first stores the document under a new identifier,
    // so the second, which keeps the source identifier, does not meet it.
    for (const bool reidentify : {true, false}) {
        OndrixFileImporter importer;
        importer.setShouldReidentifyImportedValues(reidentify);
        const QList<ImportProduct> products =
            importer.import(ImportSource::file(QUrl::fromLocalFile(archive)), ImportDestination::documents(std::nullopt));
        ASSERT_EQ(products.size(), 1);
        const QString identifier = std::get<ImportProduct::DocumentContent>(products[0].content).document.identifier();
        // One line covers both passes: the identifiers must differ when reidentify is true and be
        // equal when it is false.
        EXPECT_EQ(identifier == source.identifier(), !reidentify);
        add(*database, products, std::nullopt, nullptr);

        // Read back under the identifier the importer gave the document, which in the first pass
        // is unknown to the source.
        const auto added = document(*database, identifier, DocumentParts::all);
        ASSERT_TRUE(added) << reidentify;
        ASSERT_EQ(added->sections().size(), 3);
        QStringList titles;
        for (const Section &section : added->sections())
            titles.append(section.title());
        // Sorting leaves the order of the notes out of the comparison, hence One, Three, Two.
        titles.sort();
        EXPECT_EQ(titles, (QStringList{QStringLiteral("One"), QStringLiteral("Three"), QStringLiteral("Two")}));
        QStringList attachments;
        for (const Section &section : added->sections())
            for (const Paragraph &paragraph : section.paragraphs())
                for (const Attachment &attachment : paragraph.attachments())
                    attachments.append(attachment.blobIdentifier());
        attachments.sort();
        // These are blob identifiers, not attachment identifiers. They are expected as B1 and B2
        // in both passes, so giving out new identifiers must leave them alone.
        EXPECT_EQ(attachments, (QStringList{QStringLiteral("B1"), QStringLiteral("B2")}));
        // Blobs are looked up by document and blob identifier together, so both passes can hold a
        // B1 of their own.
        EXPECT_EQ(bytesAt(database->storeManager()->blobURL(identifier, QStringLiteral("B1"))), QByteArray(50000, 'p'));
        EXPECT_EQ(bytesAt(database->storeManager()->blobURL(identifier, QStringLiteral("B2"))), QByteArray("%PDF-1.4"));
    }
}

// The JSON route has no attachment files to carry: the source is exported with a null repository,
// and the test looks for the attachment record, not for blob bytes.
TEST_F(OndrixFileLibraryTests, AJSONProjectArrivesWithItsNotesAndAttachmentRecords) {
    const testsupport::ScratchFolder scratch;
    Document source;
    source.setSections({importexporttests::note(QStringLiteral("One"), {importexporttests::paragraph(
                                                   QStringLiteral("a"), {importexporttests::attachment(QStringLiteral("A1"), QStringLiteral("B1"))})}),
                        importexporttests::note(QStringLiteral("Two"))});
    const QString file = scratch.filePath(QStringLiteral("Trip.json"));
    JSONExporter().exportSource(ExportSource::document({source, nullptr}), ExportDestination::file(QUrl::fromLocalFile(file)));
    for (const bool reidentify : {true, false}) {
        JSONImporter importer;
        importer.setShouldReidentifyImportedValues(reidentify);
        const QList<ImportProduct> products =
            importer.import(ImportSource::file(QUrl::fromLocalFile(file)), ImportDestination::documents(std::nullopt));
        const QString identifier = std::get<ImportProduct::DocumentContent>(products.constFirst().content).document.identifier();
        // As with the archive, the identifier must change exactly when reidentify is true.
        EXPECT_EQ(identifier == source.identifier(), !reidentify);
        add(*database, products, std::nullopt, nullptr);
        const auto added = document(*database, identifier, DocumentParts::all);
        ASSERT_TRUE(added) << reidentify;
        ASSERT_EQ(added->sections().size(), 2);
        // Counted over the whole document: one attachment from the note One, none from Two.
        int attachments = 0;
        for (const Section &section : added->sections())
            for (const Paragraph &paragraph : section.paragraphs())
                attachments += int(paragraph.attachments().size());
        EXPECT_EQ(attachments, 1);
    }
}
