/*
 * Runs the JSON exporter and importer on real files in a scratch folder and checks what lands on
 * disk, what comes back and which progress values are reported. The exporter tests read the
 * written file as plain JSON, so they don't lean on the importer; the round trip then joins both
 * sides through one file. The failure tests pin the kind of error and the last progress value,
 * which differs between the two sides: a refused export stays at 0.0, while a failed import still
 * ends at 1.0.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include "ImportExport/ExportError.h"
#include "ImportExport/ImportError.h"
#include "ImportExport/JSONExporter.h"
#include "ImportExport/JSONImporter.h"
#include "ImportExportFixtures.h"
#include "Support/TestSupport.h"

using namespace ondrix;
using namespace importexporttests;

namespace {

// Uses EXPECT because the fatal ASSERT macros need a function returning void. If the file can't be
// opened or holds no JSON object, the result is an empty object and the caller's own checks fail
// too.
QJsonObject writtenObject(const QString &path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QJsonDocument::fromJson(file.readAll()).object();
}

// The only attachment sits in the first note. Its blob identifier BLOB-1 is compared after the
// round trip and replaced as text for the unsafe blob case, so a change here must be made in both
// tests.
Document sampleProject() {
    Document project;
    project.setTitle(QStringLiteral("Plans"));
    project.setSections({note(QStringLiteral("One"), {paragraph(QStringLiteral("a"), {attachment(QStringLiteral("A-1"), QStringLiteral("BLOB-1"))})}),
                         note(QStringLiteral("Two"), {paragraph(QStringLiteral("b"))})});
    return project;
}

} // namespace

TEST(JSONExporterTests, NotesAreWrappedInAFreshProjectInListOrder) {
    const testsupport::ScratchFolder scratch;
    // The titles 3, 1, 2 are in neither rising nor falling order, so an exporter that sorted its
    // notes would fail. The flag picks the single-section source and may be set only where the
    // list has a note, because constFirst() needs one.
    const struct {
        const char *label;
        QList<Section> notes;
        bool single;
    } cases[] = {
        {"one note", {note(QStringLiteral("Only"))}, true},
        {"three notes", {note(QStringLiteral("3")), note(QStringLiteral("1")), note(QStringLiteral("2"))}, false},
        {"no notes", {}, false},
    };
    for (const auto &c : cases) {
        // The label doubles as the file name, so labels must differ and hold only characters that
        // a file name allows.
        const QString path = scratch.filePath(QString::fromLatin1(c.label) + QStringLiteral(".json"));
        JSONExporter exporter;
        ProgressLog progress;
        exporter.setProgressHandler(progress.handler());
        QList<RepositedSection> reposited;
        for (const Section &section : c.notes)
            reposited.append({section, nullptr});
        const ExportSource source = c.single ? ExportSource::section(reposited.constFirst()) : ExportSource::sections(reposited);
        const QList<ExportProduct> products = exporter.exportSource(source, ExportDestination::file(QUrl::fromLocalFile(path)));
        // Fatal, since the next line indexes the list. The empty note list must give one product
        // as well.
        ASSERT_EQ(products.size(), 1) << c.label;
        EXPECT_EQ(products[0].url(), QUrl::fromLocalFile(path));
        // The values don't depend on the number of notes: none, one and three all give just 0.0
        // and 1.0.
        EXPECT_EQ(progress.reports, (QList<float>{0.0f, 1.0f})) << c.label;

        const QJsonObject project = writtenObject(path);
        // The wrapping project has the default title even when a single note is exported; it
        // doesn't borrow "Only" from that note.
        EXPECT_EQ(project.value("title").toString(), Document::defaultTitle()) << c.label;
        const QJsonArray sections = project.value("sections").toArray();
        ASSERT_EQ(sections.size(), c.notes.size()) << c.label;
        // Compares by position, which is what proves the list order. The size check above keeps
        // the index within the JSON array.
        for (qsizetype index = 0; index < c.notes.size(); ++index) {
            EXPECT_EQ(sections[index].toObject().value("title").toString(), c.notes[index].title()) << c.label;
            // Each written note must point to the project that now wraps it, not to any store it
            // had before.
            EXPECT_EQ(sections[index].toObject().value("storeIdentifier").toString(), project.value("identifier").toString());
        }
        // The project needs an identifier of its own; reusing that of a note would make two values
        // share one.
        for (const Section &section : c.notes)
            EXPECT_NE(project.value("identifier").toString(), section.identifier());
    }
}

TEST(JSONExporterTests, UnsupportedPairingsWriteNothing) {
    const testsupport::ScratchFolder scratch;
    // The target exists beforehand, so a refused export that had already truncated or replaced it
    // would show up in the final comparison with "old".
    const QString path = testsupport::writtenFile(scratch.filePath(QStringLiteral("keep.json")), "old");
    JSONExporter exporter;
    ProgressLog progress;
    exporter.setProgressHandler(progress.handler());
    // The first row has a supported destination but an unsupported source, the second the reverse.
    // The second also passes the path of an existing file as the directory.
    const struct {
        ExportSource source;
        ExportDestination destination;
    } cases[] = {
        {ExportSource::documents({}), ExportDestination::file(QUrl::fromLocalFile(path))},
        {ExportSource::document({Document(), nullptr}), ExportDestination::directory(QUrl::fromLocalFile(path))},
    };
    for (const auto &c : cases) {
        // An exception of another type isn't caught here and fails the test through the framework.
        try {
            (void)exporter.exportSource(c.source, c.destination);
            ADD_FAILURE() << "exported";
        } catch (const ExportError &error) {
            EXPECT_EQ(error.errorCase(), ExportError::Case::unsupportedConfiguration);
            EXPECT_EQ(error.sourceCategory(), c.source.category());
            EXPECT_EQ(error.destinationCategory(), c.destination.category());
        }
    }
    // One exporter and one log serve both rows, so the list holds one 0.0 per refused call and no
    // 1.0.
    EXPECT_EQ(progress.reports, (QList<float>{0.0f, 0.0f}));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("old"));
}

TEST(JSONImporterTests, RoundTripKeepsIdentifiersOnlyWhenReidentifyingIsOff) {
    const testsupport::ScratchFolder scratch;
    const QString path = scratch.filePath(QStringLiteral("plans.json"));
    const Document project = sampleProject();
    // Written once, outside the loop, so both passes read the same bytes and differ only in the
    // importer's setting.
    JSONExporter().exportSource(ExportSource::document({project, nullptr}), ExportDestination::file(QUrl::fromLocalFile(path)));

    for (const bool reidentify : {false, true}) {
        JSONImporter importer;
        // Has to come before the setter, or it would no longer see the default.
        EXPECT_TRUE(importer.shouldReidentifyImportedValues());   // on unless cleared
        importer.setShouldReidentifyImportedValues(reidentify);
        ProgressLog progress;
        importer.setProgressHandler(progress.handler());
        const QList<ImportProduct> products =
            importer.import(ImportSource::file(QUrl::fromLocalFile(path)), ImportDestination::documents(QStringLiteral("CAT")));
        ASSERT_EQ(products.size(), 1);
        EXPECT_EQ(progress.reports, (QList<float>{0.0f, 1.0f}));
        // std::get throws if the product holds another kind of content, so this line also checks
        // that a document came back.
        const auto &content = std::get<ImportProduct::DocumentContent>(products[0].content);
        EXPECT_EQ(content.categoryIdentifier, std::optional<QString>(QStringLiteral("CAT")));
        EXPECT_EQ(products[0].stagingBlobRepository, nullptr);
        EXPECT_EQ(products[0].sources, QList<ImportSource>{ImportSource::file(QUrl::fromLocalFile(path))});
        const Document &imported = content.document;
        ASSERT_EQ(imported.sections().size(), 2);
        EXPECT_EQ(imported.sections()[0].title(), QStringLiteral("One"));
        // Checked in both passes: new identifiers for the document's values must not touch the
        // reference to the blob.
        EXPECT_EQ(imported.sections()[0].paragraphs()[0].attachments()[0].blobIdentifier(), QStringLiteral("BLOB-1"));
        // The document's own identifier is appended last in both lists, so with reidentifying off
        // they can be compared as a whole, order included.
        const QStringList before = identifiers(project.sections()) << project.identifier();
        const QStringList after = identifiers(imported.sections()) << imported.identifier();
        if (reidentify) {
            // Looks for each new identifier anywhere in the old list, not just at the same
            // position, so swapped identifiers would fail too.
            for (const QString &identifier : after)
                EXPECT_FALSE(before.contains(identifier)) << identifier.toStdString();
            // Once the document has a new identifier, its notes must refer to that one; keeping
            // the old value would leave them pointing at the exported project.
            for (const Section &section : imported.sections())
                EXPECT_EQ(section.storeIdentifier(), std::optional<QString>(imported.identifier()));
        } else {
            EXPECT_EQ(after, before);
        }
    }
}

TEST(JSONImporterTests, BadInputFailsClearlyAndReportsOneLast) {
    const testsupport::ScratchFolder scratch;
    QByteArray deep;
    // Each round opens an object and an array and closes neither: 5000 rounds nest 10000 levels.
    // The import must end in an error, not run out of stack.
    for (int level = 0; level < 5000; ++level)
        deep += "{\"sections\":[";
    QJsonObject unsafe = QJsonDocument::fromJson(sampleProject().prettyPrintedJSON().value()).object();
    {
        QByteArray text = QJsonDocument(unsafe).toJson();
        // Puts a path that climbs out of its folder where the blob identifier was. If BLOB-1 no
        // longer occurred in the text, nothing would be replaced and the case would fail by
        // importing.
        text.replace("BLOB-1", "../../escape");
        testsupport::writtenFile(scratch.filePath(QStringLiteral("unsafe.json")), text);
    }
    testsupport::writtenFile(scratch.filePath(QStringLiteral("text.json")), "not json");
    testsupport::writtenFile(scratch.filePath(QStringLiteral("array.json")), "[1, 2]");
    testsupport::writtenFile(scratch.filePath(QStringLiteral("deep.json")), deep);
    // The "into notes" row uses a file that isn't JSON, yet expects unsupportedConfiguration: the
    // pairing must be refused before the contents can cause an error.
    const struct {
        const char *label;
        ImportSource source;
        ImportDestination destination;
        std::optional<ImportError::Case> importError;   // none: another error kind
    } cases[] = {
        {"into notes", ImportSource::file(QUrl::fromLocalFile(scratch.filePath("text.json"))), ImportDestination::sections("P"),
         ImportError::Case::unsupportedConfiguration},
        {"several files", ImportSource::files({}), ImportDestination::documents(std::nullopt), ImportError::Case::unsupportedConfiguration},
        {"missing", ImportSource::file(QUrl::fromLocalFile(scratch.filePath("missing.json"))), ImportDestination::documents(std::nullopt),
         ImportError::Case::fileNotFound},
        {"not JSON", ImportSource::file(QUrl::fromLocalFile(scratch.filePath("text.json"))), ImportDestination::documents(std::nullopt), std::nullopt},
        {"array", ImportSource::file(QUrl::fromLocalFile(scratch.filePath("array.json"))), ImportDestination::documents(std::nullopt), std::nullopt},
        {"deeply nested", ImportSource::file(QUrl::fromLocalFile(scratch.filePath("deep.json"))), ImportDestination::documents(std::nullopt), std::nullopt},
        {"unsafe blob", ImportSource::file(QUrl::fromLocalFile(scratch.filePath("unsafe.json"))), ImportDestination::documents(std::nullopt),
         ImportError::Case::invalidFormat},
    };
    for (const auto &c : cases) {
        JSONImporter importer;
        ProgressLog progress;
        importer.setProgressHandler(progress.handler());
        // In rows without an expected case, an ImportError fails too, because its case is compared
        // with an empty optional. Such rows pass only through the orvex::Error branch.
        try {
            (void)importer.import(c.source, c.destination);
            ADD_FAILURE() << c.label << " imported";
        } catch (const ImportError &error) {
            EXPECT_EQ(std::optional(error.errorCase()), c.importError) << c.label;
        } catch (const orvex::Error &) {
            EXPECT_FALSE(c.importError.has_value()) << c.label;
        }
        // Holds for every row, even the refused pairings, so a progress display is always brought
        // to its end.
        EXPECT_EQ(progress.reports, (QList<float>{0.0f, 1.0f})) << c.label;
    }
}
