/*
 * Runs the Simplenote importer on files written to a scratch folder and checks its products,
 * progress reports and errors. One test imports a zip archive and expects a document for each text
 * entry, whatever its folder or the case of its extension. The other imports single files as a
 * document or as sections, then walks a table of sources that must be refused. One importer serves
 * all calls of that second test, so a refusal has to leave it usable for the next import.
 */
#include <gtest/gtest.h>
#include "ImportExport/ImportError.h"
#include "ImportExport/SectionConversionError.h"
#include "ImportExport/Simplenote/SimplenoteImporter.h"
#include "Models/Document.h"
#include "Models/Paragraph.h"
#include "Models/ParagraphStyle.h"
#include "OrvexFoundation/Archives/ZipArchive.h"
#include "OrvexFoundation/Archives/ZipEntry.h"
#include "../ImportExportFixtures.h"
#include "Support/TestSupport.h"

using namespace ondrix;

namespace {

// An archive laid out as the service's own export: the JSON of all notes,
// one text file per active note named after its first line, trashed notes
// in a folder, Windows line ends and tags appended.
QString simplenoteExport(const testsupport::ScratchFolder &scratch) {
    const QString path = scratch.filePath(QStringLiteral("notes.zip"));
    // The entry gets its content through a callback, so the inner lambda copies the bytes: a
    // reference to the parameter would dangle once this helper has returned.
    const auto entry = [](const QString &name, const QByteArray &bytes) {
        return orvex::ZipEntry::data(name, true, [bytes] { return bytes; });
    };
    // The order of these six entries matters to the test below, which expects both the products
    // and the progress fractions to follow it.
    orvex::ZipArchive::openForUpdating(path, true).updateEntries({
        orvex::ZipEntry::folder(QStringLiteral("source/")),
        entry(QStringLiteral("source/notes.json"), R"({"activeNotes":[{"id":"1","content":"Groceries\r\nmilk"}],"trashedNotes":[]})"),
        entry(QStringLiteral("Groceries.txt"), "Groceries\r\nmilk\r\nbread\r\n\r\nTags:\r\n  home, food"),
        entry(QStringLiteral("Ideas.TXT"), "Ideas\nfly"),
        orvex::ZipEntry::folder(QStringLiteral("trash/")),
        entry(QStringLiteral("trash/Old.txt"), "Old\nstuff"),
    });
    return path;
}

// Flattens all sections into one list of paragraph texts, so borders between sections do not show
// in the result.
QStringList simplenoteLines(const Document &project) {
    QStringList lines;
    for (const Section &section : project.sections())
        for (const Paragraph &paragraph : section.paragraphs())
            lines.append(paragraph.contentText().string());
    return lines;
}

} // namespace

// Three of the six entries are text files. The folders and notes.json give no product, although
// the JSON holds a note as well.
TEST(SimplenoteImporterTests, anExportArchiveGivesOneProjectPerTextEntry) {
    const testsupport::ScratchFolder scratch;
    const QString archive = simplenoteExport(scratch);
    SimplenoteImporter importer;
    importexporttests::ProgressLog progress;
    importer.setProgressHandler(progress.handler());
    const QList<ImportProduct> products =
        importer.import(ImportSource::file(QUrl::fromLocalFile(archive)), ImportDestination::documents(QStringLiteral("C")));
    ASSERT_EQ(products.size(), 3);
    QStringList origins;
    for (const ImportProduct &product : products) {
        const auto &content = std::get<ImportProduct::DocumentContent>(product.content);
        EXPECT_EQ(content.categoryIdentifier, QStringLiteral("C"));
        // The title stays the default one: neither the entry's name nor its first line is used for
        // it.
        EXPECT_EQ(content.document.title(), Document::defaultTitle());
        EXPECT_FALSE(product.stagingBlobRepository);
        // The info URL is the archive's path followed by the entry's name. Cutting the archive
        // path and one slash turns ".../notes.zip/trash/Old.txt" into "trash/Old.txt".
        origins.append(product.info->value(SimplenoteImporter::associatedURLInfoKey).toUrl().path().mid(archive.size() + 1));
    }
    EXPECT_EQ(origins, (QStringList{"Groceries.txt", "Ideas.TXT", "trash/Old.txt"}));
    // The Windows line ends leave no carriage returns behind, and the tag lines stay ordinary text
    // with their indentation.
    EXPECT_EQ(simplenoteLines(std::get<ImportProduct::DocumentContent>(products.at(0).content).document),
              (QStringList{"Groceries", "milk", "bread", "Tags:", "  home, food"}));   // read as Markdown: no blank lines
    // Each middle value is the number of entries before a text entry divided by all six: the text
    // entries stand at indexes 2, 3 and 5. The start and the end add 0 and 1.
    EXPECT_EQ(progress.reports, (QList<float>{0.0f, 2.0f / 6, 3.0f / 6, 5.0f / 6, 1.0f}));
}

TEST(SimplenoteImporterTests, singleFilesAndTheirFaults) {
    const testsupport::ScratchFolder scratch;
    const QString text = testsupport::writtenFile(scratch.filePath(QStringLiteral("Note.TXT")), "Title\nbody");
    // The byte 0xE9 opens a multi-byte sequence in UTF-8, but nothing follows it, so the file
    // cannot be decoded as UTF-8.
    const QString latin1 = testsupport::writtenFile(scratch.filePath(QStringLiteral("Caf.txt")), "Caf\xe9");
    const QString other = testsupport::writtenFile(scratch.filePath(QStringLiteral("Note.md")), "x");
    SimplenoteImporter importer;
    const QList<ImportProduct> asProject =
        importer.import(ImportSource::file(QUrl::fromLocalFile(text)), ImportDestination::documents(std::nullopt));
    ASSERT_EQ(asProject.size(), 1);
    // For a plain file the associated URL is the file itself, without an entry name behind it.
    EXPECT_EQ(asProject.constFirst().info->value(SimplenoteImporter::associatedURLInfoKey).toUrl(), QUrl::fromLocalFile(text));

    // Read as Markdown: a rule line splits the file, a leading level-1
    // heading names its note, and the markers become paragraph kinds.
    const QString twoNotes =
        testsupport::writtenFile(scratch.filePath(QStringLiteral("two.txt")), "# Trip\r\n- tent\r\n---\r\n# Menu\r\n**soup**");
    const QList<ImportProduct> asNotes =
        importer.import(ImportSource::file(QUrl::fromLocalFile(twoNotes)), ImportDestination::sections(QStringLiteral("P")));
    // The "---" line gives two sections. Each heading moves into its section's title, so just one
    // paragraph is left in each.
    ASSERT_EQ(asNotes.size(), 2);
    const Section &trip = std::get<ImportProduct::SectionContent>(asNotes.at(0).content).section;
    EXPECT_EQ(trip.title(), QStringLiteral("Trip"));
    ASSERT_EQ(trip.paragraphs().size(), 1);
    EXPECT_EQ(trip.paragraphs().constFirst().contentText().string(), QStringLiteral("tent"));
    EXPECT_TRUE(trip.paragraphs().constFirst().paragraphStyle().isList());
    const Section &menu = std::get<ImportProduct::SectionContent>(asNotes.at(1).content).section;
    EXPECT_EQ(menu.title(), QStringLiteral("Menu"));
    ASSERT_EQ(menu.paragraphs().size(), 1);
    EXPECT_EQ(menu.paragraphs().constFirst().contentText().string(), QStringLiteral("soup"));
    EXPECT_EQ(std::get<ImportProduct::SectionContent>(asNotes.at(1).content).documentIdentifier, QStringLiteral("P"));
    // Products for sections carry no info, unlike the document products above, so callers must
    // test it before reading the associated URL.
    EXPECT_FALSE(asNotes.at(0).info);

    // The expectation is a predicate over the exception because the rows end in two different
    // error types.
    struct Refusal {
        const char *name;
        ImportSource source;
        ImportDestination destination;
        std::function<bool(const std::exception &)> expected;
    };
    // Builds a predicate for one error case. The pointer form of dynamic_cast yields null for
    // another exception type, so a wrong type gives a failed check and not a second exception.
    const auto importError = [](ImportError::Case errorCase) {
        return [errorCase](const std::exception &error) {
            const auto *found = dynamic_cast<const ImportError *>(&error);
            return found && found->errorCase() == errorCase;
        };
    };
    // The last row passes a list holding a single valid text file: it is the list form of source
    // that is refused, not the number or kind of files.
    const Refusal refusals[] = {
        {"Latin-1 bytes", ImportSource::file(QUrl::fromLocalFile(latin1)), ImportDestination::documents(std::nullopt),
         [](const std::exception &error) {
             const auto *found = dynamic_cast<const SectionConversionError *>(&error);
             return found && found->errorCase() == SectionConversionError::Case::stringGenerationFailed;
         }},
        {"another extension", ImportSource::file(QUrl::fromLocalFile(other)), ImportDestination::documents(std::nullopt),
         importError(ImportError::Case::invalidFileExtension)},
        {"several files", ImportSource::files({QUrl::fromLocalFile(text)}), ImportDestination::documents(std::nullopt),
         importError(ImportError::Case::unsupportedConfiguration)},
    };
    for (const Refusal &refusal : refusals) {
        // Each row has its own log, so the reports compared below belong to this import alone.
        importexporttests::ProgressLog progress;
        importer.setProgressHandler(progress.handler());
        try {
            (void)importer.import(refusal.source, refusal.destination);
            // Reached just when import returns normally, which means that the source was accepted.
            ADD_FAILURE() << refusal.name;
        } catch (const std::exception &error) {
            EXPECT_TRUE(refusal.expected(error)) << refusal.name;
        }
        // A refused import still reports 1 at the end, with nothing in between, so a progress
        // display is not left hanging.
        EXPECT_EQ(progress.reports, (QList<float>{0.0f, 1.0f})) << refusal.name;
    }
    EXPECT_EQ(importer.destinationCategories(ImportSource::Category::file),
              (QList{ImportDestination::Category::documents, ImportDestination::Category::sections}));
    // Zip archives are offered for documents alone; as sections, just plain text files can be
    // imported.
    EXPECT_EQ(importer.pathExtensions(ImportSource::Category::file, ImportDestination::Category::documents),
              (QList{PathExtension::txt, PathExtension::zip}));
    EXPECT_EQ(importer.pathExtensions(ImportSource::Category::file, ImportDestination::Category::sections), QList{PathExtension::txt});
}
