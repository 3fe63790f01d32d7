// The sidebar tree of a large library: 2,000 projects of 10 notes each in
// 200 categories (20 top-level ones with 9 subcategories each), a tenth of
// the projects archived, built from the UI database.
//
//   SidebarTreeBuild the whole tree built again after its cache was dropped.
//                    Counters: plain_fetch_ms (fetching the same rows, projects,
//                    notes, categories and their relationships, from the object
//                    store as property dictionaries, measured in the same run
//                    first: what any sidebar build costs at least),
//                    frame_fraction (time against a 16.7 ms frame) and
//                    fetch_ratio (time against the plain fetch; goal at most 3).
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include "DataSources/Sidebar/SidebarDataSource.h"
#include "DataSources/Sidebar/SidebarItem.h"
#include "LibraryManager/LibraryComponentRegistry.h"
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/Models/SettingsParts/Category.h"
#include "LibraryManager/Models/SettingsParts/CategoryRelationship.h"
#include "LibraryManager/RootsConfiguration.h"
#include "LibraryManager/Services/UIDatabase/SaveContext.h"
#include "LibraryManager/Services/UIDatabase/UIDatabase.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseDocumentWriting.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseModel.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseSettingsParts.h"
#include "Models/Document.h"
#include "Models/Section.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int projectCount = 2000;
constexpr int notesPerProject = 10;
constexpr int topLevelCategoryCount = 20;
// Together with the parents this makes 20 × (1 + 9) = 200 categories, so the 2,000 projects spread
// evenly at ten per category.
constexpr int subcategoriesPerCategory = 9;

class SidebarLibrary {
public:
    SidebarLibrary() {
        const QUrl root = QUrl::fromLocalFile(m_folder.path());
        manager = ondrix::LibraryManager::create(ondrix::RootsConfiguration::custom(root, root),
                                                 QList<ondrix::LibraryComponentType>{ondrix::LibraryComponentType::storeManager},
                                                 QList<ondrix::LibraryServiceType>{ondrix::LibraryServiceType::uiDatabase},
                                                 ondrix::LibraryComponentRegistry::standard());
        manager->setup();
        database = manager->uiDatabase();
        QList<ondrix::Category> categories;
        for (int top = 0; top < topLevelCategoryCount; ++top) {
            ondrix::Category category(QStringLiteral("C%1").arg(top), QStringLiteral("Category %1").arg(top));
            category.setPriority(float(top));
            ondrix::update(*database, category);
            categories.append(category);
            for (int sub = 0; sub < subcategoriesPerCategory; ++sub) {
                // Titles such as "Sub 0" repeat under each parent, so the identifier carries the
                // parent's number as well: C3-4 is the fifth child of C3.
                ondrix::Category child(QStringLiteral("C%1-%2").arg(top).arg(sub), QStringLiteral("Sub %1").arg(sub));
                child.setParentIdentifier(category.identifier());
                ondrix::update(*database, child);
                categories.append(child);
            }
        }
        for (int index = 0; index < projectCount; ++index) {
            ondrix::Document project = ondrix::Document::withIdentifier(QStringLiteral("P%1").arg(index));
            project.setTitle(QStringLiteral("Project %1").arg(index));
            if (index % 10 == 0)
                project.setStatus(ondrix::DocumentStatus::archived);
            QList<ondrix::Section> notes;
            for (int note = 0; note < notesPerProject; ++note) {
                ondrix::Section section;
                // The project's number is part of the identifier because note numbers start again
                // at 0 in each project; without it, notes of different projects would share
                // identifiers.
                section.setIdentifier(QStringLiteral("P%1-N%2").arg(index).arg(note));
                section.setStoreIdentifier(project.identifier());
                section.setTitle(QStringLiteral("Note %1").arg(note));
                section.setPriority(float(note));
                notes.append(section);
            }
            project.setSections(notes);
            ondrix::update(*database, project);
            // The list holds each top-level category followed by its nine children, so positions
            // 0, 10, 20 and so on are the top-level ones. Project 10 is archived and goes to C1,
            // while project 11 is not and goes to C1-0. The archived projects therefore all land
            // in top-level categories and the others all in subcategories; changing either modulus
            // or the list order changes that mix.
            ondrix::update(*database, ondrix::CategoryRelationship(categories.at(index % categories.size()), project, 0));
        }
        // Everything above is saved in one go, before the sidebar's data source is made.
        database->save(ondrix::SaveContext(nullptr, {}, ondrix::ContextFlags::suppressStoreUpdates));
        sidebar = std::make_shared<ondrix::SidebarDataSource>(manager);
    }
    // The sidebar is released before the manager it was made with. The wait and the teardown
    // belong in this body, as the temporary folder, declared last, is removed before the other
    // members go.
    ~SidebarLibrary() {
        sidebar.reset();
        manager->waitUntilFinished();
        manager->tearDown();
    }

    // Reads whole entities without a predicate, all in one block on the database. The constructor
    // supplies 2,000 projects, 20,000 notes, 200 categories and 2,000 relationships, so about
    // 24,200 rows are expected; it adds no smart overviews of its own.
    qsizetype plainFetch() {
        qsizetype rows = 0;
        database->performAndWaitThrowingError([&] {
            for (const QString &entity : {ondrix::UIDatabaseModel::document, ondrix::UIDatabaseModel::section,
                                          ondrix::UIDatabaseModel::category, ondrix::UIDatabaseModel::categoryRelationship,
                                          ondrix::UIDatabaseModel::smartOverview})
                rows += database->propertyDictionaries(entity, nullptr, {}, 0).size();
        });
        return rows;
    }

    std::shared_ptr<ondrix::LibraryManager> manager;
    std::shared_ptr<ondrix::UIDatabase> database;
    std::shared_ptr<ondrix::SidebarDataSource> sidebar;

private:
    QTemporaryDir m_folder;
};

void SidebarTreeBuild(benchmark::State &state) {
    SidebarLibrary shared;
    // The plain fetch in the same run, first.
    constexpr int fetchRounds = 5;
    const auto fetchStart = Clock::now();
    for (int round = 0; round < fetchRounds; ++round)
        benchmark::DoNotOptimize(shared.plainFetch());
    const double plainFetchSeconds = std::chrono::duration<double>(Clock::now() - fetchStart).count() / fetchRounds;
    const ondrix::ChangeContext context;
    double total = 0;
    for (auto _ : state) {
        // Without this, later rounds could be answered from the cached tree instead of building
        // it. It runs before the inner clock starts, so the counters leave it out, whereas the
        // time Google Benchmark reports for the round includes it.
        shared.sidebar->clearCache(context);
        const auto start = Clock::now();
        benchmark::DoNotOptimize(shared.sidebar->sidebarItems());
        total += std::chrono::duration<double>(Clock::now() - start).count();
    }
    const double seconds = total / double(state.iterations());
    state.counters["plain_fetch_ms"] = plainFetchSeconds * 1000;
    // One frame at 60 Hz is 1/60 s, so a build of 5 ms gives 0.3 and anything above 1 takes longer
    // than a frame.
    state.counters["frame_fraction"] = seconds / (1.0 / 60.0);
    // Both values are means in seconds from the same library: the build over all iterations, the
    // fetch over five rounds.
    state.counters["fetch_ratio"] = seconds / plainFetchSeconds;
}
BENCHMARK(SidebarTreeBuild)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
