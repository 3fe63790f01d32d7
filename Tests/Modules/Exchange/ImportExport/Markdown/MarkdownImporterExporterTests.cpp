/*
 * Checks the Markdown importer and exporter as a whole: which sources, destinations and extensions
 * they offer, how notes get their titles, and what is reported or thrown on failure. The fixture's
 * helpers write input into a scratch folder and read output back, so the calls under test work on
 * real files. Paragraph parsing is barely touched; the concern here is files, products and
 * progress.
 */
#include <QFile>
#include "ImportExport/ExportError.h"
#include "ImportExport/ImportError.h"
#include "ImportExport/Markdown/MarkdownExporter.h"
#include "ImportExport/Markdown/MarkdownImporter.h"
#include "ImportExport/SectionConversionError.h"
#include "Modules/Exchange/ImportExport/ImportExportFixtures.h"
#include "Modules/Exchange/ImportExport/Markdown/MarkdownTestSupport.h"
#include "Modules/Library/LibraryManager/LibraryTestSupport.h"
#include "Support/TestSupport.h"

using namespace ondrix;
using namespace importexporttests;

namespace {

// The framework builds a new fixture for each test, so the members are not shared between tests.
class MarkdownImporterExporterTests : public ::testing::Test {
protected:
    // WriteOnly truncates, so writing a name again replaces the earlier contents; the title cases
    // reuse B.md this way. The file is closed when the function returns, before the importer opens
    // it.
    QUrl write(const QString &name, const QByteArray &bytes) const {
        const QString path = scratch.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return QUrl::fromLocalFile(path);
    }
    // Gives empty bytes both for a file that can't be opened and for an empty one, so compare the
    // result only with text that isn't empty.
    QByteArray contents(const QString &name) const {
        QFile file(scratch.filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // std::get throws when a product isn't a section, so a wrong kind of product fails the test
    // instead of being skipped.
    static QStringList titles(const QList<ImportProduct> &products) {
        QStringList result;
        for (const ImportProduct &product : products)
            result.append(std::get<ImportProduct::SectionContent>(product.content).section.title());
        return result;
    }

    librarytests::ScratchDefaults defaults;
    testsupport::ScratchFolder scratch;
};

} // namespace

TEST_F(MarkdownImporterExporterTests, WhatEachSideOffers) {
    MarkdownImporter importer;
    using IS = ImportSource::Category;
    using ID = ImportDestination::Category;
    // Both file sources lead to notes only. Unsupported categories and pairings are answered with
    // an empty list rather than an exception.
    EXPECT_EQ(importer.destinationCategories(IS::file), QList<ID>{ID::sections});
    EXPECT_EQ(importer.destinationCategories(IS::files), QList<ID>{ID::sections});
    EXPECT_TRUE(importer.destinationCategories(IS::directory).isEmpty());
    EXPECT_TRUE(importer.destinationCategories(IS::application).isEmpty());
    EXPECT_EQ(importer.pathExtensions(IS::files, ID::sections), PathExtension::allMarkdown());
    EXPECT_TRUE(importer.pathExtensions(IS::file, ID::documents).isEmpty());

    MarkdownExporter exporter;
    using ES = ExportSource::Category;
    using ED = ExportDestination::Category;
    // Whatever the source, the result is one .md file. A directory has no extension, which is told
    // by an empty optional.
    for (ES category : {ES::section, ES::sections, ES::document}) {
        EXPECT_EQ(exporter.destinationCategories(category), QList<ED>{ED::file});
        EXPECT_EQ(exporter.pathExtension(category, ED::file), PathExtension::md);
        EXPECT_EQ(exporter.pathExtension(category, ED::directory), std::nullopt);
    }
    // Several documents have no destination at all, so even the file pairing has no extension.
    EXPECT_TRUE(exporter.destinationCategories(ES::documents).isEmpty());
    EXPECT_EQ(exporter.pathExtension(ES::documents, ED::file), std::nullopt);
}

TEST_F(MarkdownImporterExporterTests, UntitledNotesAreNamedAfterTheirFile) {
    // A lone untitled note takes the bare file name. With several notes a number is added that
    // counts only the untitled ones: in the second row the third note is "B 2", not "B 3". Only
    // the last suffix is cut, so Notes.v2.markdown gives "Notes.v2", and an empty file gives no
    // product.
    const struct {
        const char *file;
        QByteArray markdown;
        QStringList titles;
    } cases[] = {
        {"B.md", "just text", {"B"}},
        {"B.md", "one\n---\n# Heading\ntwo\n---\nthree", {"B 1", "Heading", "B 2"}},
        {"Notes.v2.markdown", "x", {"Notes.v2"}},
        {"B.md", "", {}},
    };
    for (const auto &c : cases) {
        MarkdownImporter importer;
        const QList<ImportProduct> products = importer.import(ImportSource::file(write(QString::fromLatin1(c.file), c.markdown)),
                                                              ImportDestination::sections(QStringLiteral("DOC")));
        EXPECT_EQ(titles(products), c.titles) << c.markdown.toStdString();
        for (const ImportProduct &product : products) {
            EXPECT_EQ(std::get<ImportProduct::SectionContent>(product.content).documentIdentifier, "DOC");
            EXPECT_EQ(product.stagingBlobRepository, nullptr);
            EXPECT_EQ(product.info, std::nullopt);
        }
    }
}

TEST_F(MarkdownImporterExporterTests, ImportProgressAndFailures) {
    const QUrl first = write(QStringLiteral("a.md"), "a");
    const QUrl second = write(QStringLiteral("b.md"), "b\n---\nc");
    MarkdownImporter importer;
    ProgressLog progress;
    importer.setProgressHandler(progress.handler());
    const ImportSource both = ImportSource::files({first, second});
    const QList<ImportProduct> products = importer.import(both, ImportDestination::sections(QStringLiteral("DOC")));
    EXPECT_EQ(titles(products), (QStringList{"a", "b 1", "b 2"}));
    // A product names the whole two-file source it was requested with, not the single file it came
    // from.
    EXPECT_EQ(products.constFirst().sources, QList<ImportSource>{both});
    // The middle value 0.5 comes twice, so progress may repeat a value but doesn't go back.
    EXPECT_EQ(progress.reports, (QList<float>{0.0f, 0.5f, 0.5f, 1.0f}));

    // The importer keeps its handler, which still fills this log, so old reports must go before
    // each new comparison.
    progress.reports.clear();
    // The bytes FF and FE never occur in UTF-8. The space after them matters to the compiler:
    // without it the b of "bytes" would be read as a hex digit of the escape.
    const QUrl broken = write(QStringLiteral("c.md"), QByteArray("ok \xff\xfe bytes"));
    try {
        (void)importer.import(ImportSource::files({first, broken, second}), ImportDestination::sections(QStringLiteral("DOC")));
        ADD_FAILURE() << "bytes that are not UTF-8 were read";
    } catch (const SectionConversionError &error) {
        EXPECT_EQ(error.errorCase(), SectionConversionError::Case::stringGenerationFailed);
    }
    // One of three files gets through, so the log stops at a third. The failure ends the import
    // without a closing 1.0, unlike in the JSON importer.
    EXPECT_EQ(progress.reports, (QList<float>{0.0f, 1.0f / 3.0f}));

    progress.reports.clear();
    EXPECT_THROW((void)importer.import(ImportSource::file(first), ImportDestination::documents(std::nullopt)), ImportError);
    EXPECT_EQ(progress.reports, QList<float>{0.0f});
    EXPECT_THROW((void)importer.import(ImportSource::file(QUrl::fromLocalFile(scratch.filePath(QStringLiteral("none.md")))),
                                       ImportDestination::sections(QStringLiteral("DOC"))),
                 ImportError);
}

TEST_F(MarkdownImporterExporterTests, ExportWritesOneFileAndReplacesItWhole) {
    Document project;
    project.setSections({note(QStringLiteral("One"), {paragraph(QStringLiteral("a"))}), note(QStringLiteral("Two"))});
    const QUrl url = QUrl::fromLocalFile(scratch.filePath(QStringLiteral("Project.md")));
    write(QStringLiteral("Project.md"), QByteArray(10000, 'x'));   // a longer file is replaced, not overwritten in part

    MarkdownExporter exporter;
    ProgressLog progress;
    exporter.setProgressHandler(progress.handler());
    const ExportSource source = ExportSource::document(RepositedDocument{project, nullptr});
    const QList<ExportProduct> products = exporter.exportSource(source, ExportDestination::file(url));
    ASSERT_EQ(products.size(), 1);
    EXPECT_EQ(products[0].url(), url);
    EXPECT_EQ(progress.reports, (QList<float>{0.0f, 0.5f, 1.0f}));
    // Comparing the full text would expose any leftover x. The rule stands only between notes, and
    // a note without paragraphs still writes its heading.
    EXPECT_EQ(contents(QStringLiteral("Project.md")), "# One\n\na\n\n\n\n\n\n---\n\n# Two\n\n\n\n");

    progress.reports.clear();
    const QUrl folder = QUrl::fromLocalFile(scratch.filePath(QStringLiteral("out")));
    // The refusal must come before anything touches the disk, hence the check that the folder
    // wasn't created.
    EXPECT_THROW((void)exporter.exportSource(source, ExportDestination::directory(folder)), ExportError);
    EXPECT_FALSE(QFile::exists(folder.toLocalFile()));
    EXPECT_EQ(progress.reports, QList<float>{0.0f});
    // Refused for its category, although the list holds just one document.
    EXPECT_THROW((void)exporter.exportSource(ExportSource::documents({RepositedDocument{project, nullptr}}),
                                             ExportDestination::file(url)),
                 ExportError);

    // The parent folders don't exist. Only the fact of an error is fixed here, not its type.
    const QUrl unwritable = QUrl::fromLocalFile(scratch.filePath(QStringLiteral("missing/folder/x.md")));
    EXPECT_ANY_THROW((void)exporter.exportSource(source, ExportDestination::file(unwritable)));
}
