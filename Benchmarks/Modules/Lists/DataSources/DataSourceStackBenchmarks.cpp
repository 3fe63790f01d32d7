// A window's data-source stack over a library with one project of 5,000
// notes and one small project.
//
//   StackSelectionToGroups  the sidebar selection moving from the small
//                    project to the big one, from the stack's select until
//                    the note list holds the new groups and their rows (the
//                    document content's fetch, filtering, grouping, the
//                    handlers and signals between). Counters: plain_fetch_ms
//                    (the same note rows fetched from the object store as
//                    property dictionaries, measured in the same run first)
//                    and fetch_ratio (time against the plain fetch; goal at
//                    most 3).
//   StackEditedNoteSaveToGroups  a save that changed one note of the big
//                    project, shown in the window, from the save
//                    notification until the stack has the groups made
//                    again and the note list its rows, as after every typed
//                    save.
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include "DataSources/SectionList/SectionListDataSource.h"
#include "DataSources/SectionList/SectionListItemGroupViewModel.h"
#include "DataSources/Stack/WindowDataSourceStack.h"
#include "LibraryManager/LibraryComponentRegistry.h"
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/RootsConfiguration.h"
#include "LibraryManager/Services/UIDatabase/SaveContext.h"
#include "LibraryManager/Services/UIDatabase/SaveInfo.h"
#include "LibraryManager/Services/UIDatabase/UIDatabase.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseDocumentWriting.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseModel.h"
#include "Models/Document.h"
#include "Models/Section.h"
#include "OrvexFoundation/ObjectStore/Predicate.h"
#include "Platform/Notifications/NotificationCenter.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int bigNoteCount = 5000;
const QString bigProject = QStringLiteral("Big");
const QString smallProject = QStringLiteral("Small");

void writeProject(ondrix::UIDatabase &database, const QString &identifier, int noteCount) {
    ondrix::Document project = ondrix::Document::withIdentifier(identifier);
    project.setTitle(identifier + QStringLiteral(" project"));
    QList<ondrix::Section> notes;
    for (int note = 0; note < noteCount; ++note) {
        ondrix::Section section;
        section.setIdentifier(identifier + QStringLiteral("-N%1").arg(note));
        section.setStoreIdentifier(identifier);
        section.setTitle(QStringLiteral("Note %1").arg(note));
        section.setType(ondrix::SectionType::regular);
        section.setPriority(float(noteCount - note));
        notes.append(section);
    }
    project.setSections(notes);
    ondrix::update(database, project);
}

class StackLibrary {
public:
    StackLibrary() {
        const QUrl root = QUrl::fromLocalFile(m_folder.path());
        manager = ondrix::LibraryManager::create(ondrix::RootsConfiguration::custom(root, root),
                                                 QList<ondrix::LibraryComponentType>{ondrix::LibraryComponentType::storeManager},
                                                 QList<ondrix::LibraryServiceType>{ondrix::LibraryServiceType::uiDatabase},
                                                 ondrix::LibraryComponentRegistry::standard());
        manager->setup();
        database = manager->uiDatabase();
        writeProject(*database, bigProject, bigNoteCount);
        writeProject(*database, smallProject, 3);
        database->save(ondrix::SaveContext(nullptr, {}, ondrix::ContextFlags::suppressStoreUpdates));
        stack = ondrix::WindowDataSourceStack::create(manager, std::nullopt);
    }
    ~StackLibrary() {
        stack.reset();
        manager->waitUntilFinished();
        manager->tearDown();
    }

    qsizetype plainFetch() {
        qsizetype rows = 0;
        const auto inProject =
            orvex::Predicate::comparison(QStringLiteral("storeIdentifier"), orvex::Predicate::Operator::equalTo, bigProject);
        database->performAndWaitThrowingError(
            [&] { rows += database->propertyDictionaries(ondrix::UIDatabaseModel::section, &inProject, {}, 0).size(); });
        return rows;
    }

    /// The rows of the list's first group.
    qsizetype shownRows() { return stack->sectionListDataSource()->groupViewModels().front().items().size(); }

    std::shared_ptr<ondrix::LibraryManager> manager;
    std::shared_ptr<ondrix::UIDatabase> database;
    std::shared_ptr<ondrix::WindowDataSourceStack> stack;

private:
    QTemporaryDir m_folder;
};

double plainFetchSeconds(StackLibrary &library) {
    constexpr int rounds = 5;
    const auto start = Clock::now();
    for (int round = 0; round < rounds; ++round)
        benchmark::DoNotOptimize(library.plainFetch());
    return std::chrono::duration<double>(Clock::now() - start).count() / rounds;
}

void StackSelectionToGroups(benchmark::State &state) {
    StackLibrary library;
    const double plain = plainFetchSeconds(library);
    const ondrix::ChangeContext context;
    double total = 0;
    for (auto _ : state) {
        (void)library.stack->select(QStringList{smallProject}, false, context);
        const auto start = Clock::now();
        (void)library.stack->select(QStringList{bigProject}, false, context);
        benchmark::DoNotOptimize(library.shownRows());
        total += std::chrono::duration<double>(Clock::now() - start).count();
    }
    if (library.shownRows() != bigNoteCount)
        state.SkipWithError("the big project's notes are not shown");
    const double seconds = total / double(state.iterations());
    state.counters["plain_fetch_ms"] = plain * 1000;
    state.counters["fetch_ratio"] = seconds / plain;
}
BENCHMARK(StackSelectionToGroups)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

void StackEditedNoteSaveToGroups(benchmark::State &state) {
    StackLibrary library;
    const ondrix::ChangeContext context;
    (void)library.stack->select(QStringList{bigProject}, false, context);
    auto info = std::make_shared<ondrix::SaveInfo>(ondrix::SaveContext());
    info->section.updated = {bigProject + QStringLiteral("-N17")};
    info->section.containingChangedParagraphs = {bigProject + QStringLiteral("-N17")};
    const QVariantMap userInfo{{ondrix::saveInfoKey(), QVariant::fromValue(std::shared_ptr<const ondrix::SaveInfo>(info))}};
    for (auto _ : state) {
        platform::NotificationCenter::defaultCenter().post(ondrix::UIDatabase::didSaveNotification, nullptr, userInfo);
        benchmark::DoNotOptimize(library.stack->sectionIdentifierGroups().size());
        benchmark::DoNotOptimize(library.shownRows());
    }
}
BENCHMARK(StackEditedNoteSaveToGroups)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

} // namespace
