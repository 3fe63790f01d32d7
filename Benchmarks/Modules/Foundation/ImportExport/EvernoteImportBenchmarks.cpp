// Importing note-service exports of 1,000, 5,000 and 10,000 generated notes
// (one in five with an image) into a fresh library on disk: the importer and
// the UI database's add together, and the importer alone (its share of the
// whole). A generated file of
// about 1 GB (ENEX_LARGE_MEGABYTES, 0 to leave out) measures peak memory of
// the streamed reading.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include "ImportExport/Evernote/EvernoteImporter.h"
#include "LibraryManager/LibraryComponentRegistry.h"
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/Models/SettingsParts/Category.h"
#include "LibraryManager/RootsConfiguration.h"
#include "LibraryManager/Services/UIDatabase/UIDatabase.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseImport.h"
#include "Models/Document.h"

using namespace ondrix;

namespace {

QTemporaryDir &enexFolder() {
    // Removed with everything in it when the process ends.
    static QTemporaryDir folder;
    return folder;
}

// Written once per process with the generator script of the source tree.
QString generatedENEX(const QStringList &arguments, const QString &name) {
    const QString path = enexFolder().filePath(name);
    // An existing file is reused whatever the arguments are, so a name must stand for one set of
    // arguments, as notes-1000.enex does for "--notes 1000".
    if (!QFile::exists(path)) {
        const QString script = QStringLiteral(ONDRIX_BENCHMARK_SOURCE_DIR "/scripts/generate-enex");
        // Waits for the script to end. The output path comes right after the script, before the
        // options.
        QProcess::execute(QStringLiteral("python3"), QStringList{script, path} + arguments);
    }
    return path;
}

struct FreshLibrary {
    // Members are destroyed in reverse order, so the folder is deleted only after the database and
    // manager pointers are released.
    QTemporaryDir scratch;
    std::shared_ptr<LibraryManager> manager;
    std::shared_ptr<UIDatabase> database;
    QString project;

    FreshLibrary() {
        const QUrl root = QUrl::fromLocalFile(scratch.path());
        manager = LibraryManager::create(RootsConfiguration::custom(root, root), QList{LibraryComponentType::storeManager},
                                         QList{LibraryServiceType::uiDatabase}, LibraryComponentRegistry::standard());
        // The order counts: the manager is set up before its database is fetched, and the database
        // is woken and started before anything is added.
        manager->setup();
        database = manager->uiDatabase();
        database->awake();
        database->start(false);
        // An empty document is stored so that imported sections have a place to go; its identifier
        // is the destination the benchmark passes to the importer.
        Document document;
        project = document.identifier();
        add(*database, {ImportProduct{ImportProduct::DocumentContent{document, std::nullopt}, nullptr}}, std::nullopt, nullptr);
    }
    ~FreshLibrary() {
        // Pending work is waited for before the tear-down. An exception from the tear-down is
        // swallowed, because one leaving a destructor would end the process.
        manager->waitUntilFinished();
        try {
            manager->tearDown();
        } catch (const std::exception &) {
        }
    }
};

void reportPeakMemory(benchmark::State &state) {
    // The peak belongs to the whole process up to this moment, not to one benchmark, so the order
    // of the runs affects the value.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peakRSS_MiB"] = double(usage.ru_maxrss) / 1024.0;
}

void BM_EvernoteImportIntoLibrary(benchmark::State &state) {
    const int notes = int(state.range(0));
    const QString path = generatedENEX({QStringLiteral("--notes"), QString::number(notes)}, QStringLiteral("notes-%1.enex").arg(notes));
    for (auto _ : state) {
        state.PauseTiming();
        // Held by pointer so that the library can be closed at a chosen moment while timing is
        // paused. A plain local would be destroyed at the end of the iteration, with the clock
        // running again.
        auto library = std::make_unique<FreshLibrary>();
        state.ResumeTiming();
        const QList<ImportProduct> products =
            EvernoteImporter().import(ImportSource::file(QUrl::fromLocalFile(path)), ImportDestination::sections(library->project));
        // The whole list of products is in memory before the add begins, so the peak covers both
        // the products and the database's work.
        add(*library->database, products, std::nullopt, nullptr);
        state.PauseTiming();
        if (products.size() != notes)
            state.SkipWithError("not every note was imported");
        library.reset();
        // The clock must run again before the iteration ends, since the next one starts by pausing
        // it. The products are freed after this line, so their release is timed, as it is in
        // BM_EvernoteImporterOnly.
        state.ResumeTiming();
    }
    // kIsRate divides the total by the measured time: 1,000 notes in 2 iterations are 2,000 notes
    // over the time of both.
    state.counters["notes_per_s"] = benchmark::Counter(double(notes) * double(state.iterations()), benchmark::Counter::kIsRate);
    reportPeakMemory(state);
}

void BM_EvernoteImporterOnly(benchmark::State &state) {
    const int notes = int(state.range(0));
    // Same name and arguments as in BM_EvernoteImportIntoLibrary, so both read the same file and
    // it is generated once. For one size, the difference in time is the database's share.
    const QString path = generatedENEX({QStringLiteral("--notes"), QString::number(notes)}, QStringLiteral("notes-%1.enex").arg(notes));
    for (auto _ : state) {
        // No library is opened here; the destination is a bare identifier, and the products are
        // not added anywhere.
        const QList<ImportProduct> products =
            EvernoteImporter().import(ImportSource::file(QUrl::fromLocalFile(path)), ImportDestination::sections(QStringLiteral("P")));
        benchmark::DoNotOptimize(products);
    }
    state.counters["notes_per_s"] = benchmark::Counter(double(notes) * double(state.iterations()), benchmark::Counter::kIsRate);
    reportPeakMemory(state);
}

// Only the reading: the sections are dropped as they are made, so what
// stays resident is the streamed reader's own memory.
void BM_EvernoteLargeFilePeakMemory(benchmark::State &state) {
    // Unset means 1024. A value that is not a number reads as 0 and so leaves the benchmark out,
    // as a negative one does.
    const int megabytes = qEnvironmentVariableIsSet("ENEX_LARGE_MEGABYTES") ? qEnvironmentVariableIntValue("ENEX_LARGE_MEGABYTES") : 1024;
    if (megabytes <= 0) {
        state.SkipWithError("ENEX_LARGE_MEGABYTES is 0");
        return;
    }
    // The name does not carry the size, which works because the variable is read for a single size
    // per process.
    const QString path = generatedENEX({QStringLiteral("--megabytes"), QString::number(megabytes)}, QStringLiteral("large.enex"));
    for (auto _ : state) {
        const QList<ImportProduct> products =
            EvernoteImporter().import(ImportSource::file(QUrl::fromLocalFile(path)), ImportDestination::sections(QStringLiteral("P")));
        state.counters["notes"] = double(products.size());
    }
    // The file's real size on disk, which need not equal the megabytes asked for.
    state.counters["file_MiB"] = double(QFileInfo(path).size()) / 1024.0 / 1024.0;
    reportPeakMemory(state);
}

} // namespace

BENCHMARK(BM_EvernoteImportIntoLibrary)->Arg(1000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_EvernoteImporterOnly)->Arg(1000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(2);
// Registered last, so the smaller imports of this file have already run when its peak is read.
BENCHMARK(BM_EvernoteLargeFilePeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);
