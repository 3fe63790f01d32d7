// The cloud service over a container folder with a library of 10,000 notes
// (100 projects of 100 notes, each note with 5 paragraphs, saved note by
// note as the editor saves):
// - BM_CloudFirstSyncAgainstCopy: side by side in each iteration, a plain
//   copy of the library's store files, the first upload of the library (one
//   update per store, as the revision manager hands them over: as many
//   stores at once as the service takes, the next as soon as one ends) and
//   the first download into an empty installation; the counters "uploadRatio" and
//   "downloadRatio" are each one's real time over the copy's (goal 10 or
//   less each), with each step's seconds and process CPU seconds beside them;
// - BM_CloudInitialUpload, BM_CloudInitialDownload: each alone;
// - BM_StoreFilesCopyAndRead: the same store files copied and every row read
//   back with SQLite;
// - BM_CloudSyncOneEdit: one edit in that library going out from one
//   installation and coming into another; the counters "outCPU" and "inCPU"
//   are the process's CPU seconds of each (goal 0.1 or less each).
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <QUuid>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <memory>
#include "LibraryManager/Components/BucketManager/Store.h"
#include "LibraryManager/Components/BucketManager/StoreManager.h"
#include "LibraryManager/Components/BucketManager/StoreUpdateInfo.h"
#include "LibraryManager/Components/ChangeSetManager/ChangeSetManager.h"
#include "LibraryManager/LibraryComponentRegistry.h"
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/RootsConfiguration.h"
#include "LibraryManager/Services/Sync/CloudKit/CloudKitService.h"
#include "Models/Paragraph.h"
#include "Models/ParagraphStyle.h"
#include "Models/Section.h"
#include "OrvexFoundation/KeyValueStore/ChangeLogStore.h"
#include "OrvexFoundation/PropertyDictionary/PropertyValue.h"
#include "Platform/CloudKit/LocalCloudContainer.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Operations/OperationQueue.h"
#include "Platform/Values/AttributedString.h"
#include "Platform/Values/Value.h"

namespace {

using namespace ondrix;

// Builds a library of synthetic notes once, then measures how long its stores take to be copied,
// uploaded and downloaded through a container that is a local folder. templateRoot() makes the
// library, and the benchmarks work on copies of it, so each begins from the same unsynced state.
// An Installation joins a library and a cloud service, and its methods start work on the service
// and run the main queue until that work has ended. filledContainer() keeps one uploaded container
// for the download benchmark. Steps with separate counters are timed by hand with
// processCPUSeconds() and secondsSince().
constexpr int projectCount = 100;
constexpr int syncNotesPerProject = 100;
constexpr int syncParagraphsPerNote = 5;

// Three digits are enough for indexes below 1,000 and keep text order equal to number order:
// PROJECT-007 sorts before PROJECT-050. uploadAll() sorts the identifiers as text.
QString projectIdentifier(int index) { return QStringLiteral("PROJECT-%1").arg(index, 3, 10, QLatin1Char('0')); }

// Flattens one object's properties into keys of the form type:identifier:property, such as
// Section:ABC:title, so that a note and its paragraphs fit in one map without clashing.
void addEntries(QVariantMap &entries, const QString &typeName, const QString &identifier, const QVariantMap &dictionary) {
    const QString prefix = typeName + QLatin1Char(':') + identifier + QLatin1Char(':');
    // A property without a value is entered as an explicit null and not left out, so its key still
    // reaches the store.
    for (auto entry = dictionary.cbegin(); entry != dictionary.cend(); ++entry)
        entries.insert(prefix + entry.key(), orvex::valueRepresentsNil(entry.value()) ? platform::nullValue() : entry.value());
}

/// What the editor's save of one note hands its store.
QVariantMap noteEntries(const QString &project, int index) {
    // Gives the note and its five paragraphs as one map, to be set on the store in a single call.
    // The identifiers are not set here; the entries use the ones that the Section and Paragraph
    // objects carry.
    Section note;
    note.setTitle(QStringLiteral("Note %1 of %2").arg(index).arg(project));
    note.setPriority(float(index));
    note.setStoreIdentifier(project);
    QList<Paragraph> paragraphs;
    for (int line = 0; line < syncParagraphsPerNote; ++line) {
        Paragraph paragraph = Paragraph::withText(
            platform::AttributedString(QStringLiteral("Line %1 of note %2, with some words to make it a line").arg(line).arg(index)),
            ParagraphStyle());
        paragraph.setPriority(float(line));
        paragraphs.append(paragraph);
    }
    note.setParagraphs(paragraphs);
    QVariantMap entries;
    addEntries(entries, QStringLiteral("Section"), note.identifier(), note.propertyDictionaryExcludingChildren());
    // Reads the paragraphs back from the note and not from the local list, so anything
    // setParagraphs() changes in them is part of the entries.
    for (const Paragraph &paragraph : note.paragraphs())
        addEntries(entries, QStringLiteral("Paragraph"), paragraph.identifier(), paragraph.propertyDictionaryExcludingChildren());
    return entries;
}

// Sums the CPU time of the process's threads, so work done on the service's queues is counted as
// well as that of the calling thread. One reading means little by itself; callers subtract two of
// them. 2 seconds and 500,000,000 nanoseconds give 2.5.
double processCPUSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The steady clock is not moved by changes to the system time, so a difference cannot jump or turn
// negative.
double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Copies the files below one folder to the same relative places below another: from/Stores/a goes
// to to/Stores/a. Hidden files are included, but folders without files are not recreated.
// QFile::copy does not overwrite, so a target that already exists makes this return false; callers
// pass a fresh folder.
bool copyFolder(const QString &from, const QString &to) {
    QDirIterator files(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        const QString target = QDir(to).filePath(QDir(from).relativeFilePath(path));
        // QFile::copy does not create missing folders, so the target's parent must exist first.
        QDir().mkpath(QFileInfo(target).absolutePath());
        // A lock file its holder let go of while the copy ran is no part of
        // the library; anything else that cannot be copied is a failure.
        if (!QFile::copy(path, target) && QFileInfo::exists(path))
            return false;
    }
    return true;
}

/// A library at a root with a store manager, a change-set manager and the
/// cloud service over a container folder; driven by hand, as the revision
/// manager would.
struct Installation {
    // The service is built on a reference to the manager, so the manager is declared first and is
    // released last.
    std::shared_ptr<LibraryManager> manager;
    std::shared_ptr<CloudKitService> service;

    // The order matters: the library is set up, awake and started before the service is made on
    // it, and the service gets its database before its own setup. The library is created with an
    // empty list of services, so the cloud service runs only when a method here calls it.
    Installation(const QString &root, const QString &container) {
        QDir().mkpath(root + QStringLiteral("/Stores"));
        LibraryComponentRegistry registry;
        registry.setComponentFactory(LibraryComponentType::storeManager,
                                     [](LibraryManager &m) { return std::make_shared<StoreManager>(m); });
        registry.setComponentFactory(LibraryComponentType::changeSetManager,
                                     [](LibraryManager &m) { return std::make_shared<ChangeSetManager>(m); });
        manager = LibraryManager::create(RootsConfiguration::custom(QUrl::fromLocalFile(root), QUrl::fromLocalFile(root)),
                                         QList<LibraryComponentType>{LibraryComponentType::storeManager,
                                                                     LibraryComponentType::changeSetManager},
                                         QList<LibraryServiceType>{}, registry);
        manager->setup();
        manager->awake();
        manager->start(false);
        service = std::make_shared<CloudKitService>(*manager);
        // As the service makes it, remembering its writes in the library.
        service->setDatabase(std::make_shared<platform::LocalCloudContainer>(
            container, manager->currentDeviceIdentifier(), std::function<qint64()>(), root + QStringLiteral("/container.state")));
        service->setup();
        service->awake();
        service->setIsEnabled(true);
    }
    // Waits for queued operations before anything is torn down, then takes the service down before
    // the manager it refers to.
    ~Installation() {
        settle();
        service->tearDown();
        manager->tearDown();
    }
    // A copy would share the manager and the service, and both destructors would tear them down.
    Installation(const Installation &) = delete;
    Installation &operator=(const Installation &) = delete;

    [[nodiscard]] StoreManager &stores() const { return *manager->component<StoreManager>(); }
    // Runs the main queue until the primary queue is empty and then until the cloud queue is, for
    // at most ten minutes each. The main queue has to be run here because no event loop runs it in
    // a benchmark.
    void settle() const {
        for (const auto &queue : {service->primaryOperationQueue(), service->cloudOperationQueue()})
            platform::DispatchQueue::main()->runUntil([&queue] { return queue->operationCount() == 0; }, std::chrono::minutes(10));
    }
    // Turns a call that reports through a completion into one that blocks. The caller passes a
    // function that takes the completion and starts the work; sync() and download() are built on
    // this. The result is false when the completion was given an error.
    template <typename Start>
    bool await(Start &&start) {
        // The flags are shared with the completion and not kept on the stack, so they stay valid
        // for as long as the completion exists, even beyond this call.
        auto done = std::make_shared<std::atomic<bool>>(false);
        auto failed = std::make_shared<std::atomic<bool>>(false);
        start([done, failed](platform::ErrorPointer error) {
            // The outcome is stored before done, so a thread that sees done set also sees the
            // final value of failed.
            failed->store(error != nullptr);
            done->store(true);
        });
        platform::DispatchQueue::main()->runUntil([&done] { return done->load(); }, std::chrono::minutes(10));
        settle();
        return !failed->load();
    }
    // Sends the changes of one store, with the same kind of update that uploadAll() makes for each
    // store, and returns after the service's queues have been waited for.
    bool sync(const std::shared_ptr<Store> &store) {
        const StoreUpdateInfo info(store->identifier(), StoreType::document, orvex::Timestamp(), orvex::Timestamp(), {},
                                   SourceTypes::local, std::nullopt);
        return await([&](auto done) { service->processUpdate(store, info, done); });
    }
    // Asks the service for what the container holds; no store has to be named, so this also serves
    // an installation that is still empty.
    bool download() {
        return await([&](auto done) { service->enqueueRemoteUpdate(done); });
    }
    // Keeps up to width stores in progress at once. With a width of 4, the first four stores start
    // together, started - ended is then 4 and no more begin; when one ends the difference falls to
    // 3 and the fifth starts. After a failure the outer loop ends, and settle() still waits for
    // the stores already handed over.
    bool uploadAll() {
        QStringList identifiers = QStringList(stores().storeIdentifiers().values());
        // Sorting gives the same upload order in each run, whatever order the store manager
        // returns the identifiers in.
        identifiers.sort();
        // At least 1, since a width of 0 would let no store start and the loop could not finish.
        const qsizetype width = std::max(1, service->maximumConcurrentStoreUpdates());
        auto ended = std::make_shared<std::atomic<qsizetype>>(0);
        auto failed = std::make_shared<std::atomic<bool>>(false);
        qsizetype started = 0;
        while (ended->load() < identifiers.size() && !failed->load()) {
            while (started < identifiers.size() && started - ended->load() < width) {
                const auto store = stores().store(identifiers.at(started++), true);
                const StoreUpdateInfo info(store->identifier(), StoreType::document, orvex::Timestamp(), orvex::Timestamp(),
                                           {}, SourceTypes::local, std::nullopt);
                service->processUpdate(store, info, [ended, failed](platform::ErrorPointer error) {
                    // The failure is recorded before the count goes up, so when ended shows that a
                    // store is finished, its error is already visible.
                    if (error)
                        failed->store(true);
                    ended->fetch_add(1);
                });
            }
            platform::DispatchQueue::main()->runUntil(
                [&] { return failed->load() || started - ended->load() < width || ended->load() >= identifiers.size(); },
                std::chrono::minutes(10));
        }
        settle();
        return !failed->load();
    }
};

/// The 10,000-note library that never synced (its root), made once.
const QString &templateRoot() {
    // The folder is static, so it lasts until the program ends. Other code here only copies from
    // the root or reads its path; working in it directly would change the starting point of the
    // benchmarks that run later.
    static QTemporaryDir folder;
    static const bool made = [] {
        const QString container = folder.filePath(QStringLiteral("unused-container"));
        Installation library(folder.filePath(QStringLiteral("root")), container);
        // Disabled before the first store is made, so that these saves are not meant for the
        // container and the library stays unsynced.
        library.service->setIsEnabled(false);
        for (int project = 0; project < projectCount; ++project) {
            const auto store = library.stores().make(projectIdentifier(project));
            for (int note = 0; note < syncNotesPerProject; ++note) {
                // Each note is set and saved by itself, which gives a store 100 separate saves,
                // 10,000 in the whole library. One save per store would leave a different history
                // to upload.
                store->setEntriesFromDictionary(noteEntries(store->identifier(), note));
                store->saveNow();
            }
        }
        return true;
    }();
    static const QString root = made ? folder.filePath(QStringLiteral("root")) : QString();
    return root;
}

/// A container that holds the whole library, uploaded once.
const QString &filledContainer() {
    // Works on a copy so that the template stays unsynced. The path is empty when the upload
    // failed, and the caller must check for that. The container outlives the installation that
    // filled it, which is torn down when the lambda returns.
    static QTemporaryDir folder;
    static const bool made = [] {
        const QString root = folder.filePath(QStringLiteral("root"));
        copyFolder(templateRoot(), root);
        Installation library(root, folder.filePath(QStringLiteral("container")));
        return library.uploadAll();
    }();
    static const QString container = made ? folder.filePath(QStringLiteral("container")) : QString();
    return container;
}

// Counts the values that are not empty in the tables of one database, or returns -1 if it cannot
// be opened. A row with 5, 'abc', NULL and '' adds 2: SQLite gives the number as text of one byte,
// while NULL and the empty string have no bytes.
qint64 readAllRows(const QString &databasePath) {
    sqlite3 *database = nullptr;
    qint64 values = 0;
    if (sqlite3_open_v2(databasePath.toUtf8().constData(), &database, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite usually hands back a connection even when opening fails, and it must still be
        // closed. Closing a null one does nothing.
        sqlite3_close(database);
        return -1;
    }
    // The names are gathered first and the statement finalized, so the same variable can be used
    // again for each table.
    QStringList tables;
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(database, "SELECT name FROM sqlite_master WHERE type = 'table'", -1, &statement, nullptr);
    while (sqlite3_step(statement) == SQLITE_ROW)
        tables.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0))));
    sqlite3_finalize(statement);
    for (const QString &table : std::as_const(tables)) {
        // The quotes let a table name that is an SQL keyword or has unusual characters pass as a
        // name.
        const QByteArray query = "SELECT * FROM \"" + table.toUtf8() + "\"";
        sqlite3_prepare_v2(database, query.constData(), -1, &statement, nullptr);
        while (sqlite3_step(statement) == SQLITE_ROW)
            for (int column = 0; column < sqlite3_column_count(statement); ++column) {
                (void)sqlite3_column_blob(statement, column);
                // The size is asked for after the blob, the order SQLite recommends, because
                // fetching the blob may convert the value and change its length.
                values += sqlite3_column_bytes(statement, column) > 0;
            }
        sqlite3_finalize(statement);
    }
    sqlite3_close(database);
    return values;
}

// Each iteration uploads a fresh copy of the library into a new container, since a second upload
// from the same installation would find its changes already sent. Copying, opening and tearing
// down happen while the timer is paused.
void BM_CloudInitialUpload(benchmark::State &state) {
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir folder;
        const QString root = folder.filePath(QStringLiteral("root"));
        if (!copyFolder(templateRoot(), root)) {
            state.SkipWithError("could not copy the library");
            return;
        }
        auto library = std::make_unique<Installation>(root, folder.filePath(QStringLiteral("container")));
        state.ResumeTiming();
        if (!library->uploadAll()) {
            state.SkipWithError("the upload failed");
            return;
        }
        state.PauseTiming();
        // Torn down explicitly while the timer is paused; left to the end of the scope, it would
        // run after timing resumes.
        library.reset();
        state.ResumeTiming();
    }
    state.counters["notes"] = projectCount * syncNotesPerProject;
}
// Two iterations are fixed because each one has to prepare a whole library. The service works on
// queues, so the CPU time is that of the process and the reported time is real time.
BENCHMARK(BM_CloudInitialUpload)->Unit(benchmark::kMillisecond)->Iterations(2)->MeasureProcessCPUTime()->UseRealTime();

// The timer is not paused here, so the benchmark's own time also covers preparation and teardown.
// The figures to read are the counters, which are summed step by step from the readings taken in
// the loop.
void BM_CloudFirstSyncAgainstCopy(benchmark::State &state) {
    const QString stores = templateRoot() + QStringLiteral("/Stores");
    double copySeconds = 0;
    double uploadSeconds = 0;
    double downloadSeconds = 0;
    double copyCPU = 0;
    double uploadCPU = 0;
    double downloadCPU = 0;
    for (auto _ : state) {
        QTemporaryDir folder;
        // The floor: the store files copied, nothing more.
        auto start = std::chrono::steady_clock::now();
        double cpuStart = processCPUSeconds();
        if (!copyFolder(stores, folder.filePath(QStringLiteral("copy")))) {
            state.SkipWithError("could not copy the stores");
            return;
        }
        copySeconds += secondsSince(start);
        copyCPU += processCPUSeconds() - cpuStart;

        const QString root = folder.filePath(QStringLiteral("root"));
        const QString container = folder.filePath(QStringLiteral("container"));
        // This second copy gives the uploader its whole root and is left out of copySeconds, which
        // covers only the Stores folder.
        if (!copyFolder(templateRoot(), root)) {
            state.SkipWithError("could not copy the library");
            return;
        }
        auto uploader = std::make_unique<Installation>(root, container);
        // Both clocks are read again after the installation is open, so its setup is not charged
        // to the upload.
        start = std::chrono::steady_clock::now();
        cpuStart = processCPUSeconds();
        if (!uploader->uploadAll()) {
            state.SkipWithError("the upload failed");
            return;
        }
        uploadSeconds += secondsSince(start);
        uploadCPU += processCPUSeconds() - cpuStart;
        // Closed before the download clocks start, so that its teardown does not count as download
        // time.
        uploader.reset();

        auto downloader = std::make_unique<Installation>(folder.filePath(QStringLiteral("downloader")), container);
        start = std::chrono::steady_clock::now();
        cpuStart = processCPUSeconds();
        // A download that ends without an error but leaves fewer than 100 stores also counts as
        // failed; otherwise a partial download would look fast.
        if (!downloader->download() || downloader->stores().storeIdentifiers().size() < projectCount) {
            state.SkipWithError("the download failed");
            return;
        }
        downloadSeconds += secondsSince(start);
        downloadCPU += processCPUSeconds() - cpuStart;
        downloader.reset();
    }
    // The sums are divided to give the cost of one iteration. The ratios further down need no
    // division, as the count cancels out: 1 second of copying and 8 of uploading over two
    // iterations give 8, as 0.5 and 4 do for one.
    const double iterations = double(state.iterations());
    // On a busy machine the real times wander; the CPU seconds of each step
    // show what the code itself costs.
    state.counters["copyCPU"] = copyCPU / iterations;
    state.counters["uploadCPU"] = uploadCPU / iterations;
    state.counters["downloadCPU"] = downloadCPU / iterations;
    state.counters["copySeconds"] = copySeconds / iterations;
    state.counters["uploadSeconds"] = uploadSeconds / iterations;
    state.counters["downloadSeconds"] = downloadSeconds / iterations;
    state.counters["uploadRatio"] = uploadSeconds / copySeconds;
    state.counters["downloadRatio"] = downloadSeconds / copySeconds;
}
BENCHMARK(BM_CloudFirstSyncAgainstCopy)->Unit(benchmark::kMillisecond)->Iterations(2)->MeasureProcessCPUTime()->UseRealTime();

// The container is filled before the loop and shared by the iterations, while each iteration opens
// a new, empty root. Only the download and the check of the store count are timed.
void BM_CloudInitialDownload(benchmark::State &state) {
    const QString container = filledContainer();
    if (container.isEmpty()) {
        state.SkipWithError("the library could not be uploaded");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir folder;
        auto library = std::make_unique<Installation>(folder.filePath(QStringLiteral("root")), container);
        state.ResumeTiming();
        if (!library->download() || library->stores().storeIdentifiers().size() < projectCount) {
            state.SkipWithError("the download failed");
            return;
        }
        state.PauseTiming();
        library.reset();
        state.ResumeTiming();
    }
    state.counters["notes"] = projectCount * syncNotesPerProject;
}
BENCHMARK(BM_CloudInitialDownload)->Unit(benchmark::kMillisecond)->Iterations(2)->MeasureProcessCPUTime()->UseRealTime();

void BM_StoreFilesCopyAndRead(benchmark::State &state) {
    const QString stores = templateRoot() + QStringLiteral("/Stores");
    qint64 values = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir folder;
        state.ResumeTiming();
        if (!copyFolder(stores, folder.path())) {
            state.SkipWithError("could not copy the stores");
            return;
        }
        // Reset in each iteration, so the counter shows the values of one copy of the library and
        // not a sum over the iterations.
        values = 0;
        // Only files with the change log's database name are opened, so other files in the store
        // folders are copied but not read.
        QDirIterator databases(folder.path(), {orvex::ChangeLogStore::databaseFileName()}, QDir::Files,
                               QDirIterator::Subdirectories);
        while (databases.hasNext())
            values += readAllRows(databases.next());
    }
    state.counters["values"] = double(values);
}
BENCHMARK(BM_StoreFilesCopyAndRead)->Unit(benchmark::kMillisecond)->Iterations(2)->MeasureProcessCPUTime()->UseRealTime();

/// One edit in the 10,000-note library: sent by one installation, taken in
/// by another, both already in step with the container.
void BM_CloudSyncOneEdit(benchmark::State &state) {
    // Both installations stay open for the whole benchmark and are brought in step before the
    // loop, so an iteration carries only the new edit and not the first sync.
    QTemporaryDir folder;
    const QString container = folder.filePath(QStringLiteral("container"));
    const QString hereRoot = folder.filePath(QStringLiteral("here"));
    if (!copyFolder(templateRoot(), hereRoot)) {
        state.SkipWithError("could not copy the library");
        return;
    }
    Installation here(hereRoot, container);
    Installation there(folder.filePath(QStringLiteral("there")), container);
    if (!here.uploadAll() || !there.download()) {
        state.SkipWithError("the library could not be brought in step");
        return;
    }
    // Project 50 of 100, so PROJECT-050, which here has from the copied template.
    const auto store = here.stores().store(projectIdentifier(projectCount / 2), true);
    int edit = 0;
    double out = 0;
    double in = 0;
    for (auto _ : state) {
        // The number in the text changes each time, so every iteration brings a real change to the
        // same entry. Saving comes before the first CPU reading and is not part of outCPU.
        store->setEntriesFromDictionary({{QStringLiteral("Paragraph:EDITED:text"), QStringLiteral("edit %1").arg(++edit)}});
        store->saveNow();
        double start = processCPUSeconds();
        if (!here.sync(store)) {
            state.SkipWithError("the edit did not go out");
            return;
        }
        out += processCPUSeconds() - start;
        // Both installations run in this process, and the CPU clock cannot tell them apart. The
        // split works because sync() waits for the sender's queues before the receiver starts.
        start = processCPUSeconds();
        if (!there.download()) {
            state.SkipWithError("the edit did not come in");
            return;
        }
        in += processCPUSeconds() - start;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["outCPU"] = out / double(state.iterations());
    state.counters["inCPU"] = in / double(state.iterations());
}
BENCHMARK(BM_CloudSyncOneEdit)->Unit(benchmark::kMillisecond)->Iterations(20)->MeasureProcessCPUTime()->UseRealTime();

} // namespace
