// What one create-note link costs the desktop: a fresh automation program
// per link, on a scratch library that already has the project, against a bare
// Qt program (this executable run as "--bare-insert <file>", which links only
// Qt Core and SQLite) that opens a SQLite file and inserts one row. The link
// should take at most twice the bare program's time; "link/bare" is the ratio
// of the two medians when both benchmarks run in one invocation.
//
// BM_CreateNoteLink/1000 runs the link in a project of a thousand notes made
// by links first (some seconds of setup), where it should cost no more than
// in a new library.
//
//   build/Benchmarks/OndrixCreateNoteLinkBenchmarks --benchmark_repetitions=3
#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <sqlite3.h>
#include <unistd.h>
#include <vector>

namespace {

QString program;
double bareSeconds = 0;

int bareInsert(const char *path) {
    sqlite3 *database = nullptr;
    if (sqlite3_open(path, &database) != SQLITE_OK) {
        sqlite3_close(database);
        return 1;
    }
    const bool inserted =
        sqlite3_exec(database, "CREATE TABLE IF NOT EXISTS notes (identifier INTEGER PRIMARY KEY, title TEXT)", nullptr,
                     nullptr, nullptr) == SQLITE_OK &&
        sqlite3_exec(database, "INSERT INTO notes (title) VALUES ('Groceries')", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(database);
    return inserted ? 0 : 1;
}

/// A home of its own for the programs: XDG folders and an app-group
/// container, so that nothing of the user's desktop takes part.
class CreateNoteLinkScratch {
public:
    CreateNoteLinkScratch() : m_environment(QProcessEnvironment::systemEnvironment()) {
        const QString root = m_folder.path();
        for (const char *name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_DIRS",
                                 "XDG_CONFIG_DIRS", "ONDRIX_GROUP_CONTAINERS_ROOT"}) {
            const QString folder = root + QLatin1Char('/') + QString::fromLatin1(name).toLower();
            QDir().mkpath(folder);
            m_environment.insert(QString::fromLatin1(name), folder);
        }
        // Callbacks are opened by a program that does nothing.
        m_environment.insert(QStringLiteral("BROWSER"), QStringLiteral("true"));
    }

    [[nodiscard]] QString filePath(const QString &name) const { return m_folder.filePath(name); }
    [[nodiscard]] const QProcessEnvironment &environment() const { return m_environment; }

    /// Runs the program to its end; the seconds it took, none when it failed.
    std::optional<double> run(const QString &path, const QStringList &arguments) {
        QProcess process;
        process.setProcessEnvironment(m_environment);
        const auto start = std::chrono::steady_clock::now();
        process.start(path, arguments);
        if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            return std::nullopt;
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

private:
    QTemporaryDir m_folder;
    QProcessEnvironment m_environment;
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void BM_BareQtProgramInsertingOneRow(benchmark::State &state) {
    CreateNoteLinkScratch scratch;
    const QString database = scratch.filePath(QStringLiteral("bare.sqlite"));
    std::vector<double> times;
    for (auto _ : state) {
        const std::optional<double> seconds = scratch.run(program, {QStringLiteral("--bare-insert"), database});
        if (!seconds) {
            state.SkipWithError("the bare program failed");
            return;
        }
        state.SetIterationTime(*seconds);
        times.push_back(*seconds);
    }
    bareSeconds = median(times);
    state.counters["median ms"] = bareSeconds * 1000;
}

/// Makes the project, then `notes` notes in it by links, several programs
/// at once as the desktop may start them; false when one failed.
bool fillCreateNoteLinkLibrary(CreateNoteLinkScratch &scratch, const QString &automation, int notes) {
    if (!scratch.run(automation, {QStringLiteral("ondrix://x-callback-url/create-project?title=Inbox&select=false")}))
        return false;
    constexpr int atOnce = 4;
    for (int first = 0; first < notes; first += atOnce) {
        std::vector<std::unique_ptr<QProcess>> running;
        for (int index = first; index < std::min(notes, first + atOnce); ++index) {
            auto process = std::make_unique<QProcess>();
            process->setProcessEnvironment(scratch.environment());
            process->start(automation, {QStringLiteral("ondrix://x-callback-url/create-note?project-title=Inbox&select=false"
                                                       "&title=Earlier%20%1&text=eggs")
                                            .arg(index)});
            running.push_back(std::move(process));
        }
        for (const std::unique_ptr<QProcess> &process : running) {
            if (!process->waitForFinished(120000) || process->exitStatus() != QProcess::NormalExit ||
                process->exitCode() != 0)
                return false;
        }
    }
    return true;
}

/// A link in a project that already holds state.range(0) notes (the project
/// and its notes are made before the clock runs): it should cost what it
/// costs in a new library.
void BM_CreateNoteLink(benchmark::State &state) {
    CreateNoteLinkScratch scratch;
    const QString automation = QStringLiteral(ONDRIX_AUTOMATION_PROGRAM);
    if (!fillCreateNoteLinkLibrary(scratch, automation, int(state.range(0)))) {
        state.SkipWithError("the library could not be made");
        return;
    }
    // What the filling left for the disk is written now, not during the
    // timed links (whose flushes would wait for it).
    ::sync();
    std::vector<double> times;
    int index = 0;
    for (auto _ : state) {
        const QString link = QStringLiteral("ondrix://x-callback-url/create-note?project-title=Inbox&select=false"
                                            "&title=Groceries%20%1&text=milk%20and%20bread")
                                 .arg(++index);
        const std::optional<double> seconds = scratch.run(automation, {link});
        if (!seconds) {
            state.SkipWithError("the link failed");
            return;
        }
        state.SetIterationTime(*seconds);
        times.push_back(*seconds);
    }
    state.counters["median ms"] = median(times) * 1000;
    if (bareSeconds > 0)
        state.counters["link/bare"] = median(times) / bareSeconds;
}

BENCHMARK(BM_BareQtProgramInsertingOneRow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_CreateNoteLink)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30)->Arg(0)->Arg(1000);

} // namespace

int main(int argc, char **argv) {
    if (argc == 3 && QByteArray(argv[1]) == "--bare-insert") {
        QCoreApplication application(argc, argv);
        return bareInsert(argv[2]);
    }
    QCoreApplication application(argc, argv);
    program = QCoreApplication::applicationFilePath();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
