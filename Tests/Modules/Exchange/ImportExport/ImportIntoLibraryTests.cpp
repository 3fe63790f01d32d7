#include <QPointF>
#include <atomic>
#include <stdexcept>
#include <thread>
#include "ImportExport/ImportIntoLibrary.h"
#include "ImportExport/Importer.h"
#include "ImportExport/PathExtension.h"
#include "LibraryManager/Models/SettingsParts/Category.h"
#include "LibraryManager/Services/UIDatabase/ImportProduct.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseDocumentQueries.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseImport.h"
#include "Modules/Library/LibraryManager/Services/UIDatabase/UIDatabaseQueryTestSupport.h"

using namespace ondrix;
using uidatabasetests::UIDatabaseQueryFixture;

namespace {

/// Hands on batches of one-paragraph notes "N0", "N1", … for one project,
/// and throws after `failAfter` batches when set. Counts the batches the
/// caller took and notes on which threads it ran.
class ImportIntoLibraryTestsImporter final : public Importer {
public:
    ImportIntoLibraryTestsImporter(QString project, QList<QList<Section>> batches, std::optional<int> failAfter = std::nullopt)
        : m_project(std::move(project)), m_batches(std::move(batches)), m_failAfter(failAfter) {}

    [[nodiscard]] QList<ImportDestination::Category> destinationCategories(ImportSource::Category) const override {
        return {ImportDestination::Category::sections};
    }
    [[nodiscard]] QList<PathExtension> pathExtensions(ImportSource::Category, ImportDestination::Category) const override {
        return {};
    }
    QList<ImportProduct> import(const ImportSource &, const ImportDestination &, const std::optional<QVariantMap> &) override {
        return {};
    }
    void importInBatches(const ImportSource &, const ImportDestination &, const std::optional<QVariantMap> &, qsizetype,
                         const BatchHandler &handOn) override {
        m_thread = std::this_thread::get_id();
        for (int index = 0; index < m_batches.size(); ++index) {
            if (m_failAfter && index == *m_failAfter)
                throw std::runtime_error("the file ends early");
            QList<ImportProduct> products;
            for (const Section &note : m_batches.at(index))
                products.append(ImportProduct{ImportProduct::SectionContent{note, m_project}, nullptr});
            handOn(std::move(products));
            ++handedOn;
        }
    }

    std::atomic<int> handedOn = 0;
    std::thread::id m_thread;

private:
    QString m_project;
    QList<QList<Section>> m_batches;
    std::optional<int> m_failAfter;
};

class ImportIntoLibraryTests : public UIDatabaseQueryFixture {
protected:
    void SetUp() override {
        UIDatabaseQueryFixture::SetUp();
        database->awake();
        database->start(false);
        addProject(m_project);
    }

    void addProject(const QString &identifier) {
        add(*database, {ImportProduct{ImportProduct::DocumentContent{project(identifier, s("Imports")), std::nullopt}, nullptr}},
            std::nullopt, nullptr);
    }

    /// `count` batches of `size` notes numbered on from batch to batch, each
    /// with `paragraphs` paragraphs.
    [[nodiscard]] QList<QList<Section>> batchesOfNotes(int count, int size, int paragraphs = 1) const {
        QList<QList<Section>> result;
        for (int batch = 0; batch < count; ++batch) {
            QList<Section> notes;
            for (int index = 0; index < size; ++index)
                notes.append(noteWithParagraphs(m_project + s("-N%1").arg(batch * size + index), m_project, 0, paragraphs));
            result.append(notes);
        }
        return result;
    }

    void run(Importer &importer) {
        importIntoLibrary(*database, importer, ImportSource::file(QUrl::fromLocalFile(s("/nowhere/notes.enex"))),
                          ImportDestination::sections(m_project), std::nullopt);
    }

    /// The project's notes in list order.
    [[nodiscard]] QStringList storedNotes() {
        QStringList identifiers;
        for (const Section &note : sectionsOfDocument(*database, m_project, DocumentParts::all))
            identifiers.append(note.identifier());
        return identifiers;
    }

    [[nodiscard]] QStringList numbered(int count) const {
        QStringList identifiers;
        for (int index = 0; index < count; ++index)
            identifiers.append(m_project + s("-N%1").arg(index));
        return identifiers;
    }

    QString m_project = s("P1");
};

} // namespace

// The importer reads on a thread of its own while earlier batches are
// added, and the batches' paragraphs are made ready there too (on a few
// threads when there are many); the notes still arrive whole and in the
// order read.
TEST_F(ImportIntoLibraryTests, EveryBatchIsAddedInTheOrderReadWhileTheImporterReadsAhead) {
    const struct {
        int batches;
        int size;
        int paragraphs;
    } cases[] = {{1, 1, 1}, {2, 3, 1}, {9, 4, 1}, {3, 2, 300}};
    for (const auto &c : cases) {
        m_project = s("P%1x%2x%3").arg(c.batches).arg(c.size).arg(c.paragraphs);
        addProject(m_project);
        ImportIntoLibraryTestsImporter importer(m_project, batchesOfNotes(c.batches, c.size, c.paragraphs));
        run(importer);
        EXPECT_EQ(storedNotes(), numbered(c.batches * c.size)) << c.batches << 'x' << c.size;
        for (const Section &note : sectionsOfDocument(*database, m_project, DocumentParts::all)) {
            ASSERT_EQ(note.paragraphs().size(), c.paragraphs) << note.identifier().toStdString();
            EXPECT_EQ(note.paragraphs().constLast().storeIdentifier(), std::optional<QString>(m_project));
            EXPECT_EQ(note.paragraphs().constLast().sectionIdentifier(), note.identifier());
        }
        EXPECT_NE(importer.m_thread, std::this_thread::get_id());
    }
}

TEST_F(ImportIntoLibraryTests, AnErrorOfTheImporterIsThrownAndTheBatchesBeforeItStayAdded) {
    ImportIntoLibraryTestsImporter importer(m_project, batchesOfNotes(5, 2), 3);
    EXPECT_THROW(run(importer), std::runtime_error);
    EXPECT_EQ(storedNotes(), numbered(6));
}

// A note whose event holds a value with no stored form fails the save of
// its batch: the error reaches the caller, the importer stops instead of
// reading on (or waiting for ever for room), and nothing after is added.
TEST_F(ImportIntoLibraryTests, AnErrorWhileAddingStopsTheImporterAndIsThrown) {
    QList<QList<Section>> batches = batchesOfNotes(40, 2);
    batches[1][0].setEventProperties(QVariantMap{{s("origin"), QPointF(1, 2)}});
    ImportIntoLibraryTestsImporter importer(m_project, batches);
    EXPECT_ANY_THROW(run(importer));
    EXPECT_LT(importer.handedOn.load(), 40);
    // The failed batch's notes may still be pending in the database's
    // context; none read after it is there.
    const QStringList stored = storedNotes();
    EXPECT_EQ(stored.mid(0, 2), numbered(2));
    EXPECT_LE(stored.size(), 4);
}
