/*
 * Drives an IOManager through its life and checks what it registers and which importer or exporter
 * it answers with. The fixture creates a library whose one component is the manager; a test then
 * calls the library's setup, fetches the manager from it and looks importers up by type or by a
 * file's extension. The order of registration matters throughout, since it decides which importer
 * wins an extension that two of them accept. One test goes further and imports a real file through
 * both importers found for it.
 */
#include "ImportExport/IOManager.h"
#include "ImportExport/Markdown/MarkdownExporter.h"
#include "ImportExport/Markdown/MarkdownImporter.h"

#include <gtest/gtest.h>
#include "ImportExport/IOComponent.h"
#include "ImportExport/Importer.h"
#include "Models/Document.h"
#include "ImportExport/OndrixFileExporter.h"
#include "ImportExport/OndrixFileImporter.h"
#include "LibraryManager/LibraryComponentRegistry.h"
#include "LibraryManager/LibraryComponentStateError.h"
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/RootsConfiguration.h"
#include "OrvexFoundation/Core/RawRepresentable.h"
#include "Support/TestSupport.h"

using namespace ondrix;
using S = LibraryComponentState;

namespace {

// SetUp creates the library but does not set it up, so a test that needs registered components
// calls library->setup() first. The scratch folder is declared before the library and is therefore
// destroyed after it, which keeps the library's root in place for as long as the library lives.
class IOManagerTests : public ::testing::Test {
protected:
    void SetUp() override {
        const QUrl root = QUrl::fromLocalFile(scratch.filePath(QStringLiteral("Library")));
        LibraryComponentRegistry registry;
        // The library gets its manager from this factory, and the lists passed to create ask for
        // that one component and no services.
        registry.setComponentFactory(LibraryComponentType::ioManager,
                                     [](LibraryManager &manager) { return std::make_shared<IOManager>(manager); });
        library = LibraryManager::create(RootsConfiguration::custom(root, root), QList<LibraryComponentType>{LibraryComponentType::ioManager},
                                         QList<LibraryServiceType>{}, registry);
    }

    testsupport::ScratchFolder scratch;
    std::shared_ptr<LibraryManager> library;
};

} // namespace

TEST(IOComponentTypeTests, RawValuesAreSpacedByTen) {
    // The last two rows hold numbers that belong to no type. They must give nullopt, which a bare
    // cast from the number would not do.
    const struct {
        qint16 raw;
        std::optional<IOComponentType> type;
    } cases[] = {{0, IOComponentType::ondrix}, {10, IOComponentType::simplenote}, {20, IOComponentType::markdown},
                 {30, IOComponentType::appleNotes}, {40, IOComponentType::evernote}, {2, std::nullopt}, {-10, std::nullopt}};
    for (const auto &c : cases)
        EXPECT_EQ(orvex::fromRawValue<IOComponentType>(c.raw), c.type) << c.raw;
}

TEST_F(IOManagerTests, BeforeSetupEveryLookupFindsNothing) {
    // Built directly instead of through the library's setup, so it stays uninitialized. Lookups in
    // that state answer with null or an empty list and do not throw.
    IOManager manager(*library);
    EXPECT_EQ(manager.state(), S::uninitialized);
    EXPECT_TRUE(manager.importers().isEmpty());
    EXPECT_TRUE(manager.exporters().isEmpty());
    EXPECT_EQ(manager.importer(IOComponentType::ondrix), nullptr);
    EXPECT_EQ(manager.documentImporter(QUrl::fromLocalFile(QStringLiteral("/x/a.ondrix"))), nullptr);
}

TEST_F(IOManagerTests, SetupRegistersTheFamiliesAndLooksUpByTypeAndExtension) {
    library->setup();
    const std::shared_ptr<IOManager> manager = library->ioManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->state(), S::setUp);
    QList<IOComponentType> registered;
    for (const auto &entry : manager->components())
        registered.append(entry.first);
    // The expected order is taken from setupOrder() itself, so a new family needs no change here.
    // The check after it pins Markdown to the second place, on which the ".TXT" row further down
    // depends.
    QList<IOComponentType> expectedOrder;
    for (const auto &entry : IOManager::setupOrder())
        expectedOrder.append(entry.first);
    EXPECT_EQ(registered, expectedOrder);
    EXPECT_EQ(registered.value(1), IOComponentType::markdown);
    for (const IOComponentType type : {IOComponentType::ondrix, IOComponentType::markdown, IOComponentType::appleNotes,
                                       IOComponentType::simplenote, IOComponentType::evernote}) {
        ASSERT_NE(manager->component(type), nullptr) << rawValue(type);
        EXPECT_EQ(manager->component(type)->ioComponentType(), type);
        EXPECT_NE(manager->importer(type), nullptr) << rawValue(type);
    }
    const std::shared_ptr<IOComponent> ondrix = manager->component(IOComponentType::ondrix);
    ASSERT_NE(ondrix, nullptr);
    EXPECT_EQ(ondrix->state(), S::setUp);
    EXPECT_EQ(ondrix->ioManager(), manager);
    EXPECT_EQ(ondrix->libraryComponentType(), LibraryComponentType::ioComponent);

    // The cast gives null for an importer of another class, so the assertion has to come before
    // the pointer is used.
    auto *importer = dynamic_cast<OndrixFileImporter *>(manager->importer(IOComponentType::ondrix));
    ASSERT_NE(importer, nullptr);
    EXPECT_TRUE(importer->shouldReidentifyImportedValues());
    EXPECT_EQ(manager->importer(IOComponentType::ondrix), importer);   // the same instance on every read
    EXPECT_NE(dynamic_cast<OndrixFileExporter *>(manager->exporter(IOComponentType::ondrix)), nullptr);
    EXPECT_NE(dynamic_cast<MarkdownExporter *>(manager->exporter(IOComponentType::markdown)), nullptr);
    auto *markdown = dynamic_cast<MarkdownImporter *>(manager->importer(IOComponentType::markdown));
    ASSERT_NE(markdown, nullptr);
    EXPECT_EQ(manager->importers().constFirst(), importer);
    EXPECT_EQ(manager->importers().value(1), markdown);
    // Evernote can be read but not written: its importer was found in the loop above, while its
    // exporter is null.
    EXPECT_EQ(manager->exporter(IOComponentType::evernote), nullptr);
    Importer *const evernote = manager->importer(IOComponentType::evernote);
    Importer *const simplenote = manager->importer(IOComponentType::simplenote);

    // For a file name, asProjects is the importer expected from documentImporter and asNotes the
    // one from sectionImporter, with null where none fits. The rows show that case does not matter
    // and that only the last part of the path counts: "/a.ondrix/Trip" has no extension although
    // its folder does.
    const struct {
        const char *file;
        Importer *asProjects;
        Importer *asNotes;
    } cases[] = {
        {"/a/Trip.ondrix", importer, importer},
        {"/a/Trip.ONDRIX", importer, importer},
        {"/a/Trip.OnDrIx", importer, importer},
        {"/a/Trip.json", nullptr, nullptr},
        {"/a/Trip", nullptr, nullptr},
        {"/a/Trip.md", nullptr, markdown},
        {"/a/Trip.Rmd", nullptr, markdown},
        {"/a.ondrix/Trip", nullptr, nullptr},
        {"/a/Export.enex", nullptr, evernote},
        {"/a/Export.ENEX", nullptr, evernote},
        {"/a/notes.zip", simplenote, nullptr},
        {"/a/note.TXT", simplenote, markdown},   // both accept it; Markdown is set up first
    };
    for (const auto &c : cases) {
        const QUrl url = QUrl::fromLocalFile(QString::fromLatin1(c.file));
        EXPECT_EQ(manager->documentImporter(url), c.asProjects) << c.file;
        EXPECT_EQ(manager->sectionImporter(url), c.asNotes) << c.file;
    }
}

// A ".TXT" file has two importers, one per destination; both read it as
// Markdown, so a project made of it and the notes added from it agree.
TEST_F(IOManagerTests, ATextFileReadsAsMarkdownThroughBothImportersOfItsExtension) {
    library->setup();
    const std::shared_ptr<IOManager> manager = library->ioManager();
    // The text holds two headed parts with a "---" line between them, so both importers should
    // come to two notes, "Packing" and "Menu".
    const QUrl url = QUrl::fromLocalFile(
        testsupport::writtenFile(scratch.filePath(QStringLiteral("Trip.TXT")), "# Packing\n- tent\n---\n# Menu\nsoup"));
    Importer *const asProjects = manager->documentImporter(url);
    Importer *const asNotes = manager->sectionImporter(url);
    ASSERT_NE(asProjects, nullptr);
    ASSERT_NE(asNotes, nullptr);

    // For the documents destination the whole file comes back as one product, with the notes
    // inside its document. For the sections destination below, each note is a product of its own,
    // so the titles are gathered in two different ways before they are compared.
    const QList<ImportProduct> projects = asProjects->import(ImportSource::file(url), ImportDestination::documents(std::nullopt));
    ASSERT_EQ(projects.size(), 1);
    QStringList projectTitles;
    // std::get throws when a product holds the other kind of content, so a wrong kind fails the
    // test here rather than giving wrong titles.
    for (const Section &note : std::get<ImportProduct::DocumentContent>(projects.constFirst().content).document.sections())
        projectTitles.append(note.title());
    QStringList noteTitles;
    for (const ImportProduct &product : asNotes->import(ImportSource::file(url), ImportDestination::sections(QStringLiteral("P"))))
        noteTitles.append(std::get<ImportProduct::SectionContent>(product.content).section.title());
    EXPECT_EQ(projectTitles, (QStringList{"Packing", "Menu"}));
    EXPECT_EQ(noteTitles, projectTitles);
}

TEST_F(IOManagerTests, StepsMoveManagerAndComponentsAndASecondSetupChangesNothing) {
    library->setup();
    const std::shared_ptr<IOManager> manager = library->ioManager();
    const std::shared_ptr<IOComponent> ondrix = manager->component(IOComponentType::ondrix);
    // The library's setup has already set the manager up, so a second call must throw. Finding the
    // same component pointer afterwards shows that the refused call did not rebuild anything.
    EXPECT_THROW(manager->setup(), LibraryComponentStateError);
    EXPECT_EQ(manager->component(IOComponentType::ondrix), ondrix);
    EXPECT_EQ(manager->state(), S::setUp);

    // The rows run in order on one manager, each starting from the state the row before left, so
    // they cannot be moved around. Starting with true ends in suspended, and it takes unsuspend to
    // reach started.
    const struct {
        const char *step;
        std::function<void()> run;
        S manager;
        S component;
    } steps[] = {
        {"awake", [&] { manager->awake(); }, S::awake, S::awake},
        {"start suspended", [&] { manager->start(true); }, S::suspended, S::suspended},
        {"unsuspend", [&] { manager->unsuspend(); }, S::started, S::started},
        {"suspend", [&] { manager->suspend(); }, S::suspended, S::suspended},
        {"tear down", [&] { manager->tearDown(); }, S::tornDown, S::tornDown},
    };
    for (const auto &s : steps) {
        s.run();
        EXPECT_EQ(manager->state(), s.manager) << s.step;
        // The component was fetched before the first step and is held throughout, so this shows
        // the manager's steps reaching that same object.
        EXPECT_EQ(ondrix->state(), s.component) << s.step;
    }
    EXPECT_EQ(manager->components().size(), IOManager::setupOrder().size());   // tear-down keeps them registered
    // Torn down is final as far as awake goes: the manager refuses the step instead of beginning
    // again.
    EXPECT_THROW(manager->awake(), LibraryComponentStateError);
}
