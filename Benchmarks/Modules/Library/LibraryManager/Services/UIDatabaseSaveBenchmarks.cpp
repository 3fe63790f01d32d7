// The UI database against real stores, in a project of 1,000 paragraphs:
//
//   SaveOneEditedParagraph  one paragraph's text changed and saved: the
//                           store entry of the difference, then the commit.
//   ApplyRemoteRun          a run of 1,000 changed paragraphs from another
//                           device applied and saved without writing back;
//                           main_thread_ms is the part spent in the saves on
//                           the main context.
//   ApplyRemoteRunWithUndo  the same with the undo service recording the
//                           main context: the run is pushed with undo
//                           registration switched off on the main queue.
#include <QTemporaryDir>
#include <QUrl>
#include <benchmark/benchmark.h>
#include <chrono>
#include "LibraryManager/Components/BucketManager/Store.h"
#include "LibraryManager/Components/BucketManager/StoreManager.h"
#include "LibraryManager/Components/BucketManager/StoreUpdateInfo.h"
#include "LibraryManager/LibraryComponentRegistry.h"
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/RootsConfiguration.h"
#include "LibraryManager/Services/UIDatabase/UIDatabase.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseModel.h"
#include "OrvexFoundation/ObjectStore/ManagedObject.h"
#include "OrvexFoundation/ObjectStore/ManagedObjectContext.h"
#include "Platform/Notifications/NotificationCenter.h"

namespace {

using Clock = std::chrono::steady_clock;
// Both the identifier of the document object and the store identifier of every inserted object, so
// the store lookup and the remote updates address the same project.
const QString project = QStringLiteral("BENCHMARK-PROJECT");
constexpr int paragraphCount = 1000;

// Zero-padded to six digits, so 7 gives P-000007. The fixture and the remote runs both name
// paragraphs through this function, which is what makes a run change existing paragraphs.
QString paragraphIdentifier(int index) { return QStringLiteral("P-%1").arg(index, 6, 10, QLatin1Char('0')); }

struct SaveBenchLibrary {
    explicit SaveBenchLibrary(bool withUndo = false) {
        const QUrl root = QUrl::fromLocalFile(folder.path());
        QList<ondrix::LibraryServiceType> services{ondrix::LibraryServiceType::uiDatabase};
        if (withUndo)
            services.append(ondrix::LibraryServiceType::undoService);
        manager = ondrix::LibraryManager::create(ondrix::RootsConfiguration::custom(root, root),
                                                 QList<ondrix::LibraryComponentType>{ondrix::LibraryComponentType::storeManager},
                                                 services, ondrix::LibraryComponentRegistry::standard());
        manager->setup();
        database = manager->uiDatabase();
        // With undo the manager is woken and started as a whole; otherwise only the database is.
        if (withUndo) {
            manager->awake();
            manager->start(false);
        } else {
            database->awake();
            database->start(false);
        }
        // The inserts run on the database's context. The block fills the vector by reference, and
        // the call waits for it, so the vector is complete before the save below.
        database->performAndWaitThrowingError([&] {
            auto &context = *database->managedObjectContext();
            insert(context, ondrix::UIDatabaseModel::document, project, {});
            insert(context, ondrix::UIDatabaseModel::section, QStringLiteral("N-1"), {});
            for (int index = 0; index < paragraphCount; ++index)
                paragraphs.push_back(insert(context, ondrix::UIDatabaseModel::paragraph, paragraphIdentifier(index),
                                            {{QStringLiteral("sectionIdentifier"), QStringLiteral("N-1")},
                                             {QStringLiteral("text"), QStringLiteral("Paragraph %1").arg(index)}}));
        });
        // Commits the setup before any benchmark loop starts, so the first measured save carries
        // only its own edit and not the thousand inserts.
        database->save(ondrix::SaveContext());
        store = database->store(project, false);
    }

    // Stores the identifiers twice: as attributes of the object and inside its properties
    // dictionary. The dictionary is taken by value and completed before it is set, so a paragraph
    // ends up with four keys: sectionIdentifier, text, identifier and storeIdentifier. The text
    // lives only in the dictionary.
    static std::shared_ptr<orvex::ManagedObject> insert(orvex::ManagedObjectContext &context, const QString &entity,
                                                        const QString &identifier, QVariantMap properties) {
        auto object = context.insertNewObject(entity);
        properties.insert(QStringLiteral("identifier"), identifier);
        properties.insert(QStringLiteral("storeIdentifier"), project);
        object->setValue(identifier, QStringLiteral("identifier"));
        object->setValue(project, QStringLiteral("storeIdentifier"));
        // The document and the section pass no section identifier, so that attribute stays unset
        // for them.
        if (properties.contains(QStringLiteral("sectionIdentifier")))
            object->setValue(properties.value(QStringLiteral("sectionIdentifier")), QStringLiteral("sectionIdentifier"));
        object->setValue(properties, QStringLiteral("properties"));
        return object;
    }

    // Declared first and therefore destroyed last: the objects, store, database and manager
    // references are released before the directory is removed.
    QTemporaryDir folder;
    std::shared_ptr<ondrix::LibraryManager> manager;
    std::shared_ptr<ondrix::UIDatabase> database;
    std::shared_ptr<ondrix::Store> store;
    std::vector<std::shared_ptr<orvex::ManagedObject>> paragraphs;
};

void SaveOneEditedParagraph(benchmark::State &state) {
    SaveBenchLibrary library;
    int round = 0;
    for (auto _ : state) {
        // Wraps around after the last paragraph: round 1000 edits paragraph 0 again, but with
        // "Edited 1000" in place of "Edited 0", so every save has a real difference to write.
        const auto &paragraph = library.paragraphs[size_t(round % paragraphCount)];
        library.database->performAndWaitThrowingError([&] {
            // This is a copy of the dictionary. The edit reaches the object only when the whole
            // dictionary is set again, which also keeps the other keys.
            QVariantMap properties = paragraph->value(QStringLiteral("properties")).toMap();
            properties.insert(QStringLiteral("text"), QStringLiteral("Edited %1").arg(round));
            paragraph->setValue(properties, QStringLiteral("properties"));
        });
        library.database->save(ondrix::SaveContext());
        ++round;
    }
}
// No iteration count is fixed, so the library picks one and may call the function several times,
// each time with a new fixture.
BENCHMARK(SaveOneEditedParagraph)->Unit(benchmark::kMillisecond);

void applyRemoteRuns(benchmark::State &state, bool withUndo) {
    SaveBenchLibrary library(withUndo);
    double mainThread = 0;
    Clock::time_point saveStarted;
    auto &center = platform::NotificationCenter::defaultCenter();
    // The observers are added after the fixture is built, so its setup save is not counted. One
    // start time is shared by both blocks, which relies on each will-save being followed by its
    // did-save before the next begins.
    const auto willSave = center.addObserver(ondrix::UIDatabase::willSaveNotification, library.database.get(),
                                             [&](const platform::Notification &) { saveStarted = Clock::now(); });
    const auto didSave = center.addObserver(ondrix::UIDatabase::didSaveNotification, library.database.get(),
                                            [&](const platform::Notification &) {
                                                mainThread += std::chrono::duration<double, std::milli>(Clock::now() - saveStarted).count();
                                            });
    int round = 0;
    for (auto _ : state) {
        // The round number is part of each text, so paragraph 5 goes from "Remote 0 5" to "Remote
        // 1 5" and no run repeats the values already stored.
        ondrix::StoreUpdateInfo::PropertyChanges changes;
        for (int index = 0; index < paragraphCount; ++index)
            changes.insert(ondrix::PropertyChangeIdentifier(QStringLiteral("Paragraph"), paragraphIdentifier(index), QStringLiteral("text")),
                           QStringLiteral("Remote %1 %2").arg(round).arg(index));
        library.database->processUpdate(library.store,
                                        ondrix::StoreUpdateInfo(project, ondrix::StoreType::document, {}, {}, changes,
                                                                ondrix::SourceTypes::remote, std::nullopt),
                                        [](platform::ErrorPointer) {});
        // Ends the iteration only when the queued work is done; without it the time could miss
        // part of the run, and its saves could fall into the next round.
        library.database->waitUntilFinished();
        ++round;
    }
    // The blocks refer to local variables while the center is shared by the process, so both must
    // be removed before this function returns.
    center.removeObserver(willSave);
    center.removeObserver(didSave);
    // An average per run, not per save: saves within a run add up, so 60 ms over three runs
    // reports 20.
    state.counters["main_thread_ms"] = benchmark::Counter(mainThread / double(state.iterations()));
}

void ApplyRemoteRun(benchmark::State &state) { applyRemoteRuns(state, false); }
BENCHMARK(ApplyRemoteRun)->Unit(benchmark::kMillisecond);

void ApplyRemoteRunWithUndo(benchmark::State &state) { applyRemoteRuns(state, true); }
BENCHMARK(ApplyRemoteRunWithUndo)->Unit(benchmark::kMillisecond);

} // namespace
