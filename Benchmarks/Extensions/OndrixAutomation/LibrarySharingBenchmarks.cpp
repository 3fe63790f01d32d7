// Several programs creating notes in one library at once: eight
// worker processes, each opening the library as the automation program
// does and creating its share of the notes through create-note links,
// against one such process creating all of them alone. The figure is notes
// per second over the whole run, process starts included; the concurrent
// run should keep at least half the single process's rate in total.
//
//   build/Benchmarks/OndrixLibrarySharingBenchmarks
//
// The same executable is the worker: "--worker <count> <project>".
#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <chrono>
#include <cstdio>
#include <vector>
#include "DataSources/Automations/AutomationAuthorization.h"
#include "DataSources/Automations/AutomationRequestRunner.h"
#include "DataSources/Automations/Automator.h"
#include "DataSources/Stack/WindowDataSourceStack.h"
#include "LibraryManager/LibraryComponentRegistry.h"
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/RootsConfiguration.h"

namespace {

// The two constants give 8 * 25 = 200 notes, the total that both benchmarks create. The total has
// to divide evenly by the number of processes (200 / 1 = 200, 200 / 8 = 25), since a remainder
// would be counted in the rate but created by no worker.
constexpr int processCount = 8;
constexpr int notesPerProcess = 25;

// Set in main before the benchmarks run; runWorkers starts this same executable again through it.
QString program;

// A count of 0 creates the project Bench and no notes; a larger count creates that many notes and
// relies on Bench being there already. The result is the exit code that runWorkers checks: 1 when
// one or more links failed.
int runWorker(int count, const QString &tag) {
    using namespace ondrix;
    const std::shared_ptr<LibraryManager> library = LibraryManager::create(
        RootsConfiguration::application(),
        QList<LibraryComponentType>{LibraryComponentType::storeManager, LibraryComponentType::calendarManager},
        QList<LibraryServiceType>{LibraryServiceType::uiDatabase}, LibraryComponentRegistry::standard());
    library->setup();
    library->awake();
    library->start(false);
    // The inner block ends this function's hold on the automator before the library is torn down
    // below.
    int failures = 0;
    {
        const auto automator = std::make_shared<Automator>(WindowDataSourceStack::create(library, std::nullopt));
        const StandardAutomationAuthorization authorization;
        if (count == 0) {
            if (!runAutomationURL(QStringLiteral("ondrix://x-callback-url/create-project?title=Bench&select=false"),
                                  *automator, authorization).succeeded)
                ++failures;
        }
        // A failed link does not stop the loop: its reason goes to stderr and the remaining notes
        // are still tried.
        for (int index = 0; index < count; ++index) {
            // The tag differs for each process, so titles do not collide between workers. Tag P3
            // and index 7 make "P3 7", which is encoded as P3%207.
            const QString url = QStringLiteral("ondrix://x-callback-url/create-note?project-title=Bench&select=false&title=") +
                                QString::fromLatin1(QUrl::toPercentEncoding(tag + QStringLiteral(" %1").arg(index))) +
                                QStringLiteral("&text=Some%20words");
            const AutomationOutcome outcome = runAutomationURL(url, *automator, authorization);
            if (!outcome.succeeded) {
                std::fprintf(stderr, "%s\n", qPrintable(outcome.reason));
                ++failures;
            }
        }
    }
    library->waitUntilFinished();
    library->tearDown();
    return failures == 0 ? 0 : 1;
}

/// Starts `processes` workers at once, each creating `notes` notes, and
/// waits for all; false when one failed.
bool runWorkers(const QProcessEnvironment &environment, int processes, int notes) {
    std::vector<std::unique_ptr<QProcess>> running;
    for (int index = 0; index < processes; ++index) {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment);
        // Passes the workers' stderr through, so the reason for a failed link shows up in the
        // benchmark's own output.
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(program, {QStringLiteral("--worker"), QString::number(notes), QStringLiteral("P%1").arg(index)});
        running.push_back(std::move(process));
    }
    // Waiting begins only after the last start, which is what lets the workers overlap. Once
    // false, this stays false, but the loop still waits for the remaining workers.
    bool succeeded = true;
    for (const auto &process : running) {
        process->waitForFinished(600000);
        succeeded = succeeded && process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
    }
    return succeeded;
}

void createNotes(benchmark::State &state, int processes) {
    const int total = processCount * notesPerProcess;
    double seconds = 0;
    for (auto _ : state) {
        // A new folder for each iteration, so no run begins with the notes of the one before.
        QTemporaryDir folder;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ONDRIX_GROUP_CONTAINERS_ROOT"), folder.filePath(QStringLiteral("groups")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), folder.filePath(QStringLiteral("data")));
        // One worker with a count of 0 makes the project that the note links name. It runs before
        // the clock starts, so its cost is not in the figure.
        if (!runWorkers(environment, 1, 0)) {
            state.SkipWithError("the project could not be made");
            return;
        }
        const auto start = std::chrono::steady_clock::now();
        const bool succeeded = runWorkers(environment, processes, total / processes);
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!succeeded) {
            state.SkipWithError("a worker failed");
            return;
        }
        state.SetIterationTime(elapsed);
        seconds += elapsed;
    }
    // The rate over all iterations together: three runs of 4 seconds each would give 200 * 3 / 12
    // = 50 notes per second.
    state.counters["notes/s"] = benchmark::Counter(double(total) * double(state.iterations()) / seconds);
    state.counters["processes"] = processes;
}

void BM_NotesByOneProcessAlone(benchmark::State &state) { createNotes(state, 1); }
void BM_NotesByEightProcessesAtOnce(benchmark::State &state) { createNotes(state, processCount); }

BENCHMARK(BM_NotesByOneProcessAlone)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_NotesByEightProcessesAtOnce)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv) {
    QCoreApplication application(argc, argv);
    program = QCoreApplication::applicationFilePath();
    // Workers must branch off before the benchmark library sees the arguments, because it would
    // report "--worker" as unrecognized and the process would exit with 1. A count that is not a
    // number becomes 0, which asks for the project.
    if (argc == 4 && QByteArray(argv[1]) == "--worker")
        return runWorker(QString::fromLocal8Bit(argv[2]).toInt(), QString::fromLocal8Bit(argv[3]));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
