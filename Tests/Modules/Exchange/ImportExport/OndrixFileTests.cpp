/*
 * Exports notes and documents to zip archives and imports them again, checking layout, progress,
 * identifiers, staged blobs and failures. The exporter tests open the written archive directly and
 * read its entries and JSON. The importer tests start either from an exported archive or from one
 * built by hand, where names and bytes can be wrong on purpose. Results are judged by the returned
 * products, the files in their staging folder and the kind of error thrown.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include "ImportExport/ExportContext.h"
#include "ImportExport/ExportError.h"
#include "ImportExport/ImportError.h"
#include "ImportExport/OndrixFileExporter.h"
#include "ImportExport/OndrixFileImporter.h"
#include "ImportExportFixtures.h"
#include "LibraryManager/StagingBlobRepository/StagingBlobRepository.h"
#include "OrvexFoundation/Archives/ZipArchive.h"
#include "OrvexFoundation/Archives/ZipArchiveError.h"
#include "Support/TestSupport.h"
#include "Support/ZipFixtures.h"

using namespace ondrix;
using namespace importexporttests;
using testsupport::ZipFixtureEntry;

namespace {

// Returns the contents of the first entry with this exact name. An absent entry gives an empty
// array, the same as an entry without bytes.
QByteArray entryBytes(const QString &archivePath, const QString &name) {
    orvex::ZipArchive archive = orvex::ZipArchive::openForReading(archivePath);
    for (const orvex::ZipArchive::Entry &entry : archive.entries())
        if (entry.name == name)
            return archive.contents(entry);
    return {};
}

// If the entry is absent or not JSON, fromJson gives a null document and object() an empty object,
// so the key checks fail instead of crashing.
QJsonObject dataFile(const QString &archivePath) {
    return QJsonDocument::fromJson(entryBytes(archivePath, QStringLiteral("Archive/Data.json"))).object();
}

QByteArray fileBytes(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The member order matters: the initialisers run from top to bottom, with repository and archive
// built from scratch, and destination from archive. On destruction the folder goes last.
struct Library {
    testsupport::ScratchFolder scratch;
    std::shared_ptr<FolderBlobRepository> repository = std::make_shared<FolderBlobRepository>(scratch.filePath("blobs"));
    QString archive = scratch.filePath(QStringLiteral("Export.ondrix"));
    ExportDestination destination = ExportDestination::file(QUrl::fromLocalFile(archive));
};

} // namespace

TEST(OndrixFileExporterTests, EntriesAndProgressFollowTheLayout) {
    Library library;
    library.repository->write("B1", "png", "png-bytes");
    library.repository->write("B2", "pdf", "pdf-bytes");
    // Used in two paragraphs of the note below, so the same attachment is met twice.
    const Attachment first = attachment("A1", "B1");
    const Section withAttachments = note("N", {paragraph("x", {first, attachment("A2", "B2")}), paragraph("y", {first}),
                                               paragraph("z", {attachment("A3", "B1"), attachment("A4", "MISSING")})});
    Document project;
    // One row per kind of source. The entries are compared in order, so folders come first, then
    // attachments, then the data file.
    const struct {
        const char *label;
        ExportSource source;
        bool withContext;
        QList<QByteArray> entries;
        const char *topKey;
        // Length of the array under topKey. The value -1 turns the check off for a document, whose
        // key is not checked as an array.
        qsizetype elements;
    } cases[] = {
        {"plain note", ExportSource::section({note("Plain", {paragraph("p")}), library.repository}), false,
         {"Archive/", "Archive/Attachments/", "Archive/Data.json"}, "sections", 1},
        {"no notes", ExportSource::sections({}), true, {"Archive/", "Archive/Attachments/", "Archive/Data.json"}, "sections", 0},
        {"empty project", ExportSource::document({project, library.repository}), false,
         {"Archive/", "Archive/Attachments/", "Archive/Data.json"}, "document", -1},
        // A1 twice, A1 and A3 sharing B1, A4 without a blob: one entry per blob file.
        {"shared blobs", ExportSource::section({withAttachments, library.repository}), false,
         {"Archive/", "Archive/Attachments/", "Archive/Attachments/B1.png", "Archive/Attachments/B2.pdf", "Archive/Data.json"},
         "sections", 1},
    };
    for (const auto &c : cases) {
        OndrixFileExporter exporter;
        ProgressLog progress;
        exporter.setProgressHandler(progress.handler());
        // Passed by pointer, so it is declared here to outlive the export call.
        const ExportContext context;
        // The cases share one destination, so each export must replace the archive before it;
        // leftover entries would show in the list of names.
        const QList<ExportProduct> products =
            exporter.exportSource(c.source, library.destination, std::nullopt, c.withContext ? &context : nullptr);
        ASSERT_EQ(products.size(), 1) << c.label;
        // The four steps are the same in each case, even where there are no attachments to write.
        EXPECT_EQ(progress.reports, (QList<float>{0.0f, 0.1f, 0.5f, 1.0f})) << c.label;
        QList<QByteArray> names = testsupport::zipEntryNames(library.archive);
        EXPECT_EQ(names, c.entries) << c.label;
        const QJsonObject data = dataFile(library.archive);
        EXPECT_EQ(data.contains("exportContext"), c.withContext) << c.label;
        EXPECT_TRUE(data.contains(QLatin1String(c.topKey))) << c.label;
        // The data file holds the top key and, if a context was passed, exportContext, and nothing
        // else.
        EXPECT_EQ(data.size(), c.withContext ? 2 : 1) << c.label;
        if (c.elements >= 0) {
            EXPECT_EQ(data.value(QLatin1String(c.topKey)).toArray().size(), c.elements) << c.label;
        }
    }
    // Reads the archive left by the last case, shared blobs, so that case has to stay at the end
    // of the table.
    EXPECT_EQ(entryBytes(library.archive, "Archive/Attachments/B1.png"), QByteArray("png-bytes"));
}

TEST(OndrixFileExporterTests, AnUnreadableBlobFailsBeforeTheOldArchiveIsTouched) {
    Library library;
    OndrixFileExporter exporter;
    exporter.exportSource(ExportSource::section({note("Old"), library.repository}), library.destination);
    // Keeps the whole file, so that the later comparisons notice a change in a single byte.
    const QByteArray before = fileBytes(library.archive);

    // A blob "file" that is a folder cannot be read, whatever the rights.
    ASSERT_TRUE(QDir().mkpath(library.scratch.filePath("blobs/B1.png")));
    // The failed read surfaces as a ZipArchiveError. The export has to fail before it replaces the
    // file at the destination.
    EXPECT_THROW(exporter.exportSource(ExportSource::section({note("New", {paragraph("p", {attachment("A", "B1")})}), library.repository}),
                                       library.destination),
                 orvex::ZipArchiveError);
    EXPECT_EQ(fileBytes(library.archive), before);

    // Unsupported pairings leave it alone too.
    EXPECT_THROW(exporter.exportSource(ExportSource::documents({}), library.destination), ExportError);
    EXPECT_EQ(fileBytes(library.archive), before);
}

// The two notes come with different repositories, and neither repository holds the other's blob.
// If one repository served both notes, an entry would be missing and entryBytes would return an
// empty array.
TEST(OndrixFileExporterTests, NotesFromDifferentRepositoriesTakeTheirOwnFiles) {
    Library library;
    const auto other = std::make_shared<FolderBlobRepository>(library.scratch.filePath("other"));
    library.repository->write("B1", "txt", "first");
    other->write("B2", "txt", "second");
    OndrixFileExporter().exportSource(
        ExportSource::sections({{note("1", {paragraph("p", {attachment("A1", "B1")})}), library.repository},
                                {note("2", {paragraph("p", {attachment("A2", "B2")})}), other}}),
        library.destination);
    EXPECT_EQ(entryBytes(library.archive, "Archive/Attachments/B1.txt"), QByteArray("first"));
    EXPECT_EQ(entryBytes(library.archive, "Archive/Attachments/B2.txt"), QByteArray("second"));
}

TEST(OndrixFileImporterTests, RoundTripStagesEveryBlobAndReidentifiesByDefault) {
    Library library;
    // A blob of 70000 bytes next to one of a few bytes, so that the comparison covers a long entry
    // and a short one.
    library.repository->write("B1", "png", QByteArray(70000, 'x'));
    library.repository->write("B2", "pdf", "pdf-bytes");
    Document project;
    project.setTitle("Trip");
    project.setSections({note("1", {paragraph("a", {attachment("A1", "B1")})}), note("2", {paragraph("b", {attachment("A2", "B2")})})});
    OndrixFileExporter().exportSource(ExportSource::document({project, library.repository}), library.destination);

    for (const bool reidentify : {true, false}) {
        OndrixFileImporter importer;
        // Checked before the setter runs, since it is the default that matters here.
        ASSERT_TRUE(importer.shouldReidentifyImportedValues());
        importer.setShouldReidentifyImportedValues(reidentify);
        ProgressLog progress;
        importer.setProgressHandler(progress.handler());
        const QList<ImportProduct> projects =
            importer.import(ImportSource::file(QUrl::fromLocalFile(library.archive)), ImportDestination::documents(std::nullopt));
        // Importing reports just the start and the end, unlike the four steps of the export.
        EXPECT_EQ(progress.reports, (QList<float>{0.0f, 1.0f}));
        ASSERT_EQ(projects.size(), 1);
        const Document &imported = std::get<ImportProduct::DocumentContent>(projects[0].content).document;
        EXPECT_EQ(imported.title(), "Trip");
        // info stays unset when no entry was skipped.
        EXPECT_FALSE(projects[0].info.has_value());
        const auto staging = projects[0].stagingBlobRepository;
        ASSERT_NE(staging, nullptr);
        // Staged files lie directly in the staging root, named by blob identifier and extension.
        EXPECT_EQ(fileBytes(staging->rootDirectoryURL().toLocalFile() + "/B1.png"), QByteArray(70000, 'x'));
        EXPECT_EQ(fileBytes(staging->rootDirectoryURL().toLocalFile() + "/B2.pdf"), QByteArray("pdf-bytes"));
        // The document's own identifier is appended to those of its notes, so one list covers the
        // whole tree.
        const QStringList before = identifiers(project.sections()) << project.identifier();
        const QStringList after = identifiers(imported.sections()) << imported.identifier();
        if (reidentify) {
            // Checks against the entire old list, so an identifier that merely moved to another
            // object is caught too.
            for (const QString &identifier : after)
                EXPECT_FALSE(before.contains(identifier));
        } else {
            EXPECT_EQ(after, before);
        }

        // The same archive and importer again, now aimed at an existing document. The result is
        // one product per note instead of one for the document.
        const QList<ImportProduct> notes =
            importer.import(ImportSource::file(QUrl::fromLocalFile(library.archive)), ImportDestination::sections("TARGET"));
        ASSERT_EQ(notes.size(), 2);
        // Both notes point to one shared staging repository, not to a copy each.
        EXPECT_EQ(notes[0].stagingBlobRepository, notes[1].stagingBlobRepository);
        for (const ImportProduct &product : notes)
            EXPECT_EQ(std::get<ImportProduct::SectionContent>(product.content).documentIdentifier, "TARGET");
    }
}

TEST(OndrixFileImporterTests, NotesImportedIntoACategoryBecomeAProjectNamedAfterTheFile) {
    Library library;
    // Two dots in the name: the title must lose just the last suffix, so Road.trip.ondrix becomes
    // Road.trip.
    const QString path = library.scratch.filePath("Road.trip.ondrix");
    OndrixFileExporter().exportSource(ExportSource::sections({}), ExportDestination::file(QUrl::fromLocalFile(path)));
    OndrixFileImporter importer;
    // An archive without notes gives no products for an existing project, whereas the category
    // import below still creates one empty project.
    const QList<ImportProduct> intoProject = importer.import(ImportSource::file(QUrl::fromLocalFile(path)), ImportDestination::sections("P"));
    EXPECT_TRUE(intoProject.isEmpty());
    const QList<ImportProduct> intoCategory =
        importer.import(ImportSource::file(QUrl::fromLocalFile(path)), ImportDestination::documents(QStringLiteral("C")));
    ASSERT_EQ(intoCategory.size(), 1);
    const auto &content = std::get<ImportProduct::DocumentContent>(intoCategory[0].content);
    EXPECT_EQ(content.document.title(), QStringLiteral("Road.trip"));
    EXPECT_TRUE(content.document.sections().isEmpty());
}

// Runs hand-made archives through the importer. Odd attachment entries are skipped and listed
// while the notes still arrive; a broken data file, an unusable blob identifier or two differing
// files of one name make the whole import fail.
TEST(OndrixFileImporterTests, HostileArchivesStageNothingOutsideAndSayWhatWasSkipped) {
    const QByteArray notes = R"({"sections": [{"title": "T", "paragraphs": []}]})";
    // Here the path steps sit in the JSON, not in an entry name, and the import must fail instead
    // of skipping something.
    const QByteArray unsafeBlob =
        R"({"sections": [{"title": "T", "paragraphs": [{"attachments": [{"identifier": "A", "blobIdentifier": "../../x"}]}]}]})";
    const struct {
        const char *label;
        QList<ZipFixtureEntry> entries;
        std::optional<ImportError::Case> importError;   // none with `succeeds` false: another error kind
        // False by default, so the rows for failing imports at the end of the table name just
        // their error.
        bool succeeds = false;
        QStringList skipped = {};
        QStringList staged = {};
        // Bytes replaced in the finished archive. Both strings have the same length, so the
        // offsets stored in the zip stay valid. Turning dupB.txt into dupA.txt gives two entries
        // of one name; turning MARKER-MARKER-01 into MARKER-MARKER-02 changes the content under an
        // unchanged checksum.
        QByteArray patchFrom = {};
        QByteArray patchTo = {};
    } cases[] = {
        {"traversal", {{"Archive/Attachments/../../escape.txt", "x"}, {"Archive/Attachments/ok.txt", "ok"}, {"Archive/Data.json", notes}},
         std::nullopt, true, {"Archive/Attachments/../../escape.txt"}, {"ok.txt"}},
        {"nested folder", {{"Archive/Attachments/sub/inner.txt", "x"}, {"Archive/Data.json", notes}}, std::nullopt, true,
         {"Archive/Attachments/sub/inner.txt"}},
        {"backslash", {{"Archive/Attachments/..\\..\\x.txt", "x"}, {"Archive/Data.json", notes}}, std::nullopt, true,
         {"Archive/Attachments/..\\..\\x.txt"}},
        {"symbolic link", {{"Archive/Attachments/link.txt", "/etc/passwd", false, true}, {"Archive/Data.json", notes}}, std::nullopt,
         true, {"Archive/Attachments/link.txt"}},
        {"name not UTF-8", {{"Archive/Attachments/caf\xe9.txt", "x"}, {"Archive/Data.json", notes}}, std::nullopt, true,
         {QString::fromUtf8("Archive/Attachments/caf\xe9.txt")}},
        {"damaged entry", {{"Archive/Attachments/bad.txt", "....MARKER-MARKER-01....", false, false, false}, {"Archive/Data.json", notes}},
         std::nullopt, true, {"Archive/Attachments/bad.txt"}, {}, "MARKER-MARKER-01", "MARKER-MARKER-02"},
        {"hidden name", {{"Archive/Attachments/.profile", "x"}, {"Archive/Data.json", notes}}, std::nullopt, true,
         {"Archive/Attachments/.profile"}},
        {"equal duplicates", {{"Archive/Attachments/dupA.txt", "same"}, {"Archive/Attachments/dupB.txt", "same"}, {"Archive/Data.json", notes}},
         std::nullopt, true, {}, {"dupA.txt"}, "dupB.txt", "dupA.txt"},
        {"differing duplicates", {{"Archive/Attachments/dupA.txt", "one"}, {"Archive/Attachments/dupB.txt", "two"}, {"Archive/Data.json", notes}},
         ImportError::Case::invalidFormat, false, {}, {}, "dupB.txt", "dupA.txt"},
        {"no data file", {{"Archive/data.json", notes}}, ImportError::Case::unzipFailed},
        {"data not JSON", {{"Archive/Data.json", "{not json"}}, ImportError::Case::jsonParsingFailed},
        {"data an array", {{"Archive/Data.json", "[]"}}, ImportError::Case::jsonParsingFailed},
        {"document a text", {{"Archive/Data.json", R"({"document": "x"})"}}, ImportError::Case::invalidFormat},
        {"sections of texts", {{"Archive/Data.json", R"({"sections": ["x"]})"}}, ImportError::Case::invalidFormat},
        {"unsafe blob identifier", {{"Archive/Data.json", unsafeBlob}}, ImportError::Case::invalidFormat},
    };
    for (const auto &c : cases) {
        const testsupport::ScratchFolder scratch;
        const QString path = scratch.filePath(QStringLiteral("in/hostile.ondrix"));
        QDir().mkpath(scratch.filePath("in"));
        ASSERT_TRUE(testsupport::writeZipFixture(path, c.entries)) << c.label;
        if (!c.patchFrom.isEmpty()) {
            ASSERT_TRUE(testsupport::patchFile(path, c.patchFrom, c.patchTo)) << c.label;
        }
        OndrixFileImporter importer;
        // Just ImportError is caught below. Another exception leaves the test body, and GoogleTest
        // reports it as a failure.
        try {
            const QList<ImportProduct> products =
                importer.import(ImportSource::file(QUrl::fromLocalFile(path)), ImportDestination::sections("P"));
            // Reached when the import returned, so a row that should have failed is reported here.
            EXPECT_TRUE(c.succeeds) << c.label;
            ASSERT_EQ(products.size(), 1) << c.label;
            const QDir staging(products[0].stagingBlobRepository->rootDirectoryURL().toLocalFile());
            // Hidden and system entries are listed as well; without those flags a staged .profile
            // or a dangling link would go unnoticed.
            EXPECT_EQ(staging.entryList(QDir::Files | QDir::Hidden | QDir::System), c.staged) << c.label;
            // Without info the fallback is an empty map and then an empty list, which matches rows
            // that expect nothing skipped.
            EXPECT_EQ(products[0].info.value_or(QVariantMap()).value(OndrixFileImporter::skippedEntriesInfoKey).toStringList(), c.skipped)
                << c.label;
        } catch (const ImportError &error) {
            EXPECT_FALSE(c.succeeds) << c.label << ": " << error.what();
            EXPECT_EQ(std::optional(error.errorCase()), c.importError) << c.label;
        }
        // Runs after success and failure alike, so a file written before an error is noticed too.
        EXPECT_FALSE(QFileInfo::exists(scratch.filePath("escape.txt"))) << c.label;
        EXPECT_FALSE(QFileInfo::exists(scratch.filePath("x.txt"))) << c.label;
    }
}

TEST(OndrixFileImporterTests, DamagedArchivesAndBombsFailWithTheArchiveError) {
    const testsupport::ScratchFolder scratch;
    const QString path = scratch.filePath("a.ondrix");
    // 4 MiB of zeros in one entry, four times the 1 MiB that the limit below allows.
    ASSERT_TRUE(testsupport::writeZipFixture(path, {{"Archive/Attachments/zeros", QByteArray(4 * 1024 * 1024, '\0')},
                                                    {"Archive/Data.json", R"({"sections": []})"}}));
    OndrixFileImporter importer;
    orvex::ZipArchiveLimits tight;
    // Just this limit is lowered; the others keep their defaults.
    tight.maximumEntrySize = 1024 * 1024;
    importer.setLimits(tight);
    try {
        (void)importer.import(ImportSource::file(QUrl::fromLocalFile(path)), ImportDestination::sections("P"));
        // Reached when the import returns. The try block is used because the error's case is
        // checked as well as its type.
        ADD_FAILURE() << "imported a bomb";
    } catch (const orvex::ZipArchiveError &error) {
        EXPECT_EQ(error.errorCase(), orvex::ZipArchiveError::Case::tooLarge);
    }

    const QByteArray whole = fileBytes(path);
    // A zip keeps its central directory at the end of the file, so cutting off the second half
    // removes the index needed to open it.
    testsupport::writtenFile(path, whole.left(whole.size() / 2));
    EXPECT_THROW((void)OndrixFileImporter().import(ImportSource::file(QUrl::fromLocalFile(path)), ImportDestination::sections("P")),
                 orvex::ZipArchiveError);
    // An empty file list is an error of the request, not of an archive, hence the different type.
    EXPECT_THROW((void)OndrixFileImporter().import(ImportSource::files({}), ImportDestination::sections("P")), ImportError);
}

TEST(OndrixFileImporterTests, AnArchiveThatExpandsFarBeyondItsSizeIsRefusedWithTheReason) {
    const testsupport::ScratchFolder scratch;
    const QString path = scratch.filePath("many.ondrix");
    QList<ZipFixtureEntry> entries{{"Archive/Data.json", R"({"sections": []})"}};
    // Six entries, zeros0 to zeros5, of 1 MiB each make 6 MiB. Deflate shrinks zeros to about a
    // thousandth, far beyond the factor of 200 named in the message.
    for (int index = 0; index < 6; ++index)
        entries.append({"Archive/Attachments/zeros" + QByteArray::number(index), QByteArray(1024 * 1024, '\0')});
    ASSERT_TRUE(testsupport::writeZipFixture(path, entries));
    OndrixFileImporter importer;
    orvex::ZipArchiveLimits limits;
    // Lowered to 4 MiB, so no single entry reaches it but the six together do.
    limits.archiveExpansionCheckThreshold = 4 * 1024 * 1024;
    importer.setLimits(limits);
    try {
        (void)importer.import(ImportSource::file(QUrl::fromLocalFile(path)), ImportDestination::sections("P"));
        ADD_FAILURE() << "imported an archive that expands beyond its size";
    } catch (const orvex::ZipArchiveError &error) {
        EXPECT_EQ(error.errorCase(), orvex::ZipArchiveError::Case::tooLarge);
        // An oversized entry gives the same error case, so the text is what shows that the
        // expansion check refused the archive.
        EXPECT_TRUE(error.description().contains(QStringLiteral("200 times its size"))) << error.description().toStdString();
    }
}
