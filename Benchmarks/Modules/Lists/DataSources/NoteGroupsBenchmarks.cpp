// The note list of one project of 5,000 notes, from its notes in the UI
// database to the groups and rows the list shows.
//
//   ProjectSelectionToGroups  the project's notes fetched, grouped, ordered
//                    for display, handed to the note list and its group view
//                    models built: the part of a sidebar selection change
//                    that follows the document content's fetch. Counters:
//                    plain_fetch_ms (the same note rows fetched from the
//                    object store as property dictionaries, measured in the
//                    same run first) and fetch_ratio (time against the plain
//                    fetch; goal at most 3).
//   EditedNoteSaveToGroups    a save that changed one note of the project
//                    reaching the note list (its row cleared) and the groups
//                    made again from a fresh fetch, as after every typed save.
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include "DataSources/NoteGroups/NoteGroups.h"
#include "DataSources/SectionList/SectionListDataSource.h"
#include "DataSources/Sidebar/SidebarItem.h"
#include "LibraryManager/LibraryComponentRegistry.h"
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/Models/SettingsParts/Category.h"
#include "LibraryManager/RootsConfiguration.h"
#include "LibraryManager/Services/UIDatabase/SaveContext.h"
#include "LibraryManager/Services/UIDatabase/SaveInfo.h"
#include "LibraryManager/Services/UIDatabase/UIDatabase.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseDocumentQueries.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseDocumentWriting.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseModel.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseSettingsParts.h"
#include "Models/Document.h"
#include "Models/Section.h"
#include "OrvexFoundation/ObjectStore/Predicate.h"
#include "Platform/Notifications/NotificationCenter.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int groupsNoteCount = 5000;
// The same string is the project's identifier, each note's store identifier and the value
// plainFetch filters on, so the fetches find the notes only while all three agree.
const QString projectIdentifier = QStringLiteral("Big");

// Holds one filled library for as long as a benchmark function runs. plainFetch and showProject
// read the same notes, one as bare rows and one through grouping and view models, so their times
// can be compared.
class BigProjectLibrary {
public:
    BigProjectLibrary() {
        const QUrl root = QUrl::fromLocalFile(m_folder.path());
        manager = ondrix::LibraryManager::create(ondrix::RootsConfiguration::custom(root, root),
                                                 QList<ondrix::LibraryComponentType>{ondrix::LibraryComponentType::storeManager},
                                                 QList<ondrix::LibraryServiceType>{ondrix::LibraryServiceType::uiDatabase},
                                                 ondrix::LibraryComponentRegistry::standard());
        manager->setup();
        database = manager->uiDatabase();
        const ondrix::Category category(QStringLiteral("C"), QStringLiteral("Work"));
        ondrix::update(*database, category);
        ondrix::Document project = ondrix::Document::withIdentifier(projectIdentifier);
        project.setTitle(QStringLiteral("Big project"));
        QList<ondrix::Section> notes;
        for (int note = 0; note < groupsNoteCount; ++note) {
            ondrix::Section section;
            section.setIdentifier(QStringLiteral("N%1").arg(note));
            section.setStoreIdentifier(projectIdentifier);
            section.setTitle(QStringLiteral("Note %1").arg(note));
            // Priorities run against the order of creation: N0 gets 5000, N1 gets 4999 and N4999
            // gets 1, so sorting by rising priority has to reverse the list. Whole numbers of this
            // size are exact in a float, so no two notes tie.
            section.setPriority(float(groupsNoteCount - note));
            notes.append(section);
        }
        project.setSections(notes);
        ondrix::update(*database, project);
        database->save(ondrix::SaveContext(nullptr, {}, ondrix::ContextFlags::suppressStoreUpdates));

        categoryItem = ondrix::SidebarItem::forCategory(category);
        projectItem = ondrix::SidebarItem::forDocument(project);
        // The project sits below the category only in these sidebar items; no category
        // relationship is written to the database here.
        categoryItem->setChildren({projectItem});
        sectionList = std::make_shared<ondrix::SectionListDataSource>(manager, std::nullopt);
    }
    // The list goes first because it was made with the manager, then pending work is waited for,
    // and only then is the manager torn down.
    ~BigProjectLibrary() {
        sectionList.reset();
        manager->waitUntilFinished();
        manager->tearDown();
    }

    qsizetype plainFetch() {
        qsizetype rows = 0;
        const auto inProject = orvex::Predicate::comparison(QStringLiteral("storeIdentifier"),
                                                            orvex::Predicate::Operator::equalTo, projectIdentifier);
        database->performAndWaitThrowingError(
            [&] { rows += database->propertyDictionaries(ondrix::UIDatabaseModel::section, &inProject, {}, 0).size(); });
        return rows;
    }

    /// Fetch, group, hand over and build the rows.
    qsizetype showProject(const ondrix::Context &context) {
        const QList<ondrix::Section> notes = ondrix::sectionsOfDocument(*database, projectIdentifier, ondrix::DocumentParts::sections);
        QList<ondrix::SectionIdentifierGroup> groups = ondrix::NoteGroups::sectionIdentifierGroups(
            ondrix::NoteGroups::groupedSections(notes), {projectItem}, {categoryItem}, *database);
        sectionList->setSectionIdentifierGroups(std::move(groups), context);
        // front() needs at least one group, which the project's notes provide. The row count gives
        // callers a result that depends on the view models.
        return sectionList->groupViewModels().front().items().size();
    }

    std::shared_ptr<ondrix::LibraryManager> manager;
    std::shared_ptr<ondrix::UIDatabase> database;
    std::shared_ptr<ondrix::SectionListDataSource> sectionList;
    ondrix::SidebarItemPtr categoryItem;
    ondrix::SidebarItemPtr projectItem;

private:
    // Members are initialized before the constructor body runs, so the path is ready there. Being
    // declared last, the folder is also the first member destroyed, which is why the destructor
    // body must finish the manager's work beforehand.
    QTemporaryDir m_folder;
};

double plainFetchSeconds(BigProjectLibrary &library) {
    constexpr int rounds = 5;
    const auto start = Clock::now();
    for (int round = 0; round < rounds; ++round)
        benchmark::DoNotOptimize(library.plainFetch());
    return std::chrono::duration<double>(Clock::now() - start).count() / rounds;
}

// Google Benchmark may call this function several times while it settles on an iteration count.
// Each call fills a new library and measures its own plain fetch, so both sides of the ratio come
// from the same database.
void ProjectSelectionToGroups(benchmark::State &state) {
    BigProjectLibrary library;
    const double plain = plainFetchSeconds(library);
    const ondrix::ChangeContext context;
    double total = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(library.showProject(context));
        total += std::chrono::duration<double>(Clock::now() - start).count();
    }
    const double seconds = total / double(state.iterations());
    state.counters["plain_fetch_ms"] = plain * 1000;
    // With a plain fetch of 10 ms and a mean round of 25 ms this gives 2.5, within the goal of 3.
    state.counters["fetch_ratio"] = seconds / plain;
}
BENCHMARK(ProjectSelectionToGroups)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void EditedNoteSaveToGroups(benchmark::State &state) {
    BigProjectLibrary library;
    const ondrix::ChangeContext context;
    library.showProject(context);
    // The save is only announced: this hand-made record names N17 as changed, but nothing is
    // written in the loop. The timing covers the reaction to a save, not the save itself.
    auto info = std::make_shared<ondrix::SaveInfo>(ondrix::SaveContext());
    info->section.updated = {QStringLiteral("N17")};
    info->section.containingChangedParagraphs = {QStringLiteral("N17")};
    // The pointer is converted to the const form before it is wrapped, because QVariant stores the
    // exact type and a pointer to non-const SaveInfo would count as a different one.
    const QVariantMap userInfo{{ondrix::saveInfoKey(), QVariant::fromValue(std::shared_ptr<const ondrix::SaveInfo>(info))}};
    for (auto _ : state) {
        // Posting comes before showProject so that the list handles the change first and the
        // groups are then built on top of it, in each round.
        platform::NotificationCenter::defaultCenter().post(ondrix::UIDatabase::didSaveNotification, nullptr, userInfo);
        benchmark::DoNotOptimize(library.showProject(context));
    }
}
BENCHMARK(EditedNoteSaveToGroups)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
