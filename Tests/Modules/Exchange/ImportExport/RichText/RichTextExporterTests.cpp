/*
 * Runs the rich text and Word exporters against a scratch folder and reads the written files back
 * as plain text. The attachment presentation decides whether rich text becomes a single file or a
 * package folder, while Word stays a single file. A source and destination pair the exporter can't
 * handle ends in an error that names both categories, after the first progress report and before
 * anything is written. Settings changed between two exports of one exporter apply to the second.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <gtest/gtest.h>
#include "ImportExport/ExportError.h"
#include "ImportExport/RichText/RichTextExporter.h"
#include "ImportExport/Word/WordExporter.h"
#include "LibraryManager/Services/UIDatabase/RepositedDocument.h"
#include "Models/Document.h"
#include "Models/Paragraph.h"
#include "Models/ParagraphStyle.h"
#include "Models/Section.h"
#include "Modules/Exchange/ImportExport/ImportExportFixtures.h"
#include "Modules/Library/LibraryManager/LibraryTestSupport.h"
#include "Modules/NoteText/TextTransformation/ScreenStyleSheets/ScreenStyleSheetDouble.h"
#include "Platform/TextStyles/RichTextReader.h"
#include "Platform/Values/AttributedString.h"
#include "Support/TestSupport.h"

using namespace ondrix;
using ES = ExportSource::Category;
using ED = ExportDestination::Category;

namespace {

// No dates are set, so the title line of an exported note has just its marker and title.
Section exporterNote(const QString &title, const QString &body) {
    Section section;
    section.setTitle(title);
    section.setType(SectionType::regular);
    section.setParagraphs({Paragraph::withText(platform::AttributedString(body), ParagraphStyle())});
    return section;
}

// A file that can't be opened reads as empty, so the tests check that the file or its folder
// exists before they look at the contents.
QByteArray exporterFileContents(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class RichTextExporterTests : public ::testing::Test {
protected:
    librarytests::ScratchDefaults defaults;
    testsupport::ScratchFolder scratch;
    std::shared_ptr<transformertest::RichTextStyleSheetDouble> styleSheet =
        std::make_shared<transformertest::RichTextStyleSheetDouble>();
};

} // namespace

TEST_F(RichTextExporterTests, ExtensionsFollowThePresentationAndTheDestination) {
    RichTextExporter richText(styleSheet);
    WordExporter word(styleSheet);
    // Has to come before the loop below, which changes the presentation: a new exporter starts out
    // with plain rtf.
    EXPECT_EQ(richText.pathExtension(ES::document, ED::file), PathExtension::rtf);
    for (const auto presentation : {RichTextAttachmentPresentation::embedded, RichTextAttachmentPresentation::screen}) {
        richText.setAttachmentPresentation(presentation);
        word.setAttachmentPresentation(presentation);
        EXPECT_EQ(richText.pathExtension(ES::sections, ED::file), PathExtension::rtfd);
        EXPECT_EQ(word.pathExtension(ES::sections, ED::file), PathExtension::doc);
    }
    for (const Exporter *exporter : {static_cast<const Exporter *>(&richText), static_cast<const Exporter *>(&word)}) {
        // No extension is the answer for an unsupported pair, whether the destination is wrong, as
        // here, or the source, as in the next check.
        EXPECT_EQ(exporter->pathExtension(ES::section, ED::directory), std::nullopt);
        EXPECT_EQ(exporter->pathExtension(ES::documents, ED::file), std::nullopt);
        EXPECT_EQ(exporter->destinationCategories(ES::document), QList<ED>{ED::file});
        EXPECT_TRUE(exporter->destinationCategories(ES::documents).isEmpty());
    }
}

TEST_F(RichTextExporterTests, AProjectBecomesOneFileOrOnePackage) {
    Document project;
    project.setTitle(QStringLiteral("P"));
    project.setDisplaySortOrder(DisplaySortOrder::oldestFirst);
    project.setSections({exporterNote("A", "a"), exporterNote("B", "b")});
    const ExportSource source = ExportSource::document(RepositedDocument{project, nullptr});
    RichTextExporter exporter(styleSheet);
    importexporttests::ProgressLog progress;
    exporter.setProgressHandler(progress.handler());

    const QString rtf = scratch.filePath(QStringLiteral("P.rtf"));
    const QList<ExportProduct> products = exporter.exportSource(source, ExportDestination::file(QUrl::fromLocalFile(rtf)));
    // Two notes make steps of one half: zero at the start, then 0.5 and 1.0.
    EXPECT_EQ(progress.reports, (QList<float>{0.0f, 0.5f, 1.0f}));
    ASSERT_EQ(products.size(), 1);
    EXPECT_EQ(products.first().url(), QUrl::fromLocalFile(rtf));
    // The project counts as one source, although it holds two notes.
    EXPECT_EQ(products.first().sources().size(), 1);
    EXPECT_TRUE(QFileInfo(rtf).isFile());
    // Each note is followed by two newlines and the notes are joined by one more, so three
    // newlines stand between them and two at the end.
    EXPECT_EQ(platform::plainTextOfRichTextDocument(exporterFileContents(rtf)),
              QStringLiteral("\u25CB A\na\n\n\n\u25CB B\nb\n\n"));

    // The same exporter, told to embed, writes a package: the converter
    // made for the first export takes the new presentation.
    exporter.setAttachmentPresentation(RichTextAttachmentPresentation::embedded);
    // Set after the first export, so the footer can show up in the second one only.
    exporter.setIncludeAdvertisement(true);
    const QString rtfd = scratch.filePath(QStringLiteral("P.rtfd"));
    (void)exporter.exportSource(source, ExportDestination::file(QUrl::fromLocalFile(rtfd)));
    ASSERT_TRUE(QFileInfo(rtfd).isDir());
    // The notes have no attachments, so the text is the one file in the package.
    EXPECT_EQ(QDir(rtfd).entryList(QDir::Files), QStringList{QStringLiteral("TXT.rtf")});
    EXPECT_TRUE(platform::plainTextOfRichTextDocument(exporterFileContents(rtfd + QStringLiteral("/TXT.rtf")))
                    ->endsWith(QStringLiteral("Made with Ondrix. Get it for free at ondrix.app\n\n")));
}

TEST_F(RichTextExporterTests, UnsupportedSourcesAndDestinationsWriteNothing) {
    RichTextExporter richText(styleSheet);
    WordExporter word(styleSheet);
    const QString target = scratch.filePath(QStringLiteral("x"));
    // The first pair fails by its source, which has no destination at all, and the second by its
    // destination, a directory.
    const struct {
        ExportSource source;
        ExportDestination destination;
    } cases[] = {
        {ExportSource::documents({}), ExportDestination::file(QUrl::fromLocalFile(target))},
        {ExportSource::section(RepositedSection{exporterNote("A", "a"), nullptr}),
         ExportDestination::directory(QUrl::fromLocalFile(target))},
    };
    for (Exporter *exporter : {static_cast<Exporter *>(&richText), static_cast<Exporter *>(&word)}) {
        for (const auto &c : cases) {
            importexporttests::ProgressLog progress;
            // The log lives for one round, so the handler has to be set anew before each export.
            exporter->setProgressHandler(progress.handler());
            try {
                (void)exporter->exportSource(c.source, c.destination);
                // Reached only when the export returns normally; without this line a missing error
                // would pass unnoticed.
                ADD_FAILURE() << "no error";
            } catch (const ExportError &error) {
                EXPECT_EQ(error.errorCase(), ExportError::Case::unsupportedConfiguration);
                EXPECT_EQ(error.sourceCategory(), c.source.category());
                EXPECT_EQ(error.destinationCategory(), c.destination.category());
            }
            // Zero is reported before the pair is rejected, and no later step follows.
            EXPECT_EQ(progress.reports, QList<float>{0.0f});
        }
    }
    // All four exports share this target, so one check at the end covers them.
    EXPECT_FALSE(QFileInfo::exists(target));
}

TEST_F(RichTextExporterTests, WordWritesOneDocumentWhateverThePresentation) {
    WordExporter word(styleSheet);
    // This presentation makes the rich text exporter write a folder, so a regular file here shows
    // that Word ignores it for the output form.
    word.setAttachmentPresentation(RichTextAttachmentPresentation::embedded);
    const QString doc = scratch.filePath(QStringLiteral("N.doc"));
    (void)word.exportSource(ExportSource::sections({}), ExportDestination::file(QUrl::fromLocalFile(doc)));
    ASSERT_TRUE(QFileInfo(doc).isFile());
    const QByteArray data = exporterFileContents(doc);
    // RTF measures margins in twips, twenty to a point: 720 is 36 points at the sides and 900 is
    // 45 points at top and bottom.
    EXPECT_TRUE(data.contains("\\margl720\\margr720\\margt900\\margb900"));
    // The reader's result is optional and equals a plain string only when it holds one, so a
    // document that can't be read fails here too.
    EXPECT_EQ(platform::plainTextOfRichTextDocument(data), QString()) << "an empty list is an empty document";
}
