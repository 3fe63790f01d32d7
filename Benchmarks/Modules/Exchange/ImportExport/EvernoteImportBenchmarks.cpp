// Importing note-service exports into a fresh library on disk, the whole
// way: reading, converting and adding in batches as the importer reads, with
// the saves. The exports come from the shared generator of realistic notes
// (shared/validation/enex/make-large-enex.py beside the checkout: 10 to 30
// blocks of styled paragraphs, links, nested lists, to-dos, a table in one
// note of three, a PNG in one of five).
//
// BM_EvernoteImportAgainstYarle runs our import and the open-source
// converter yarle on the same files of 1,000 and 5,000 notes in one run and
// reports both times, the ratio (how many times faster ours is) and our
// linearity (the time of 5,000 over the time of 1,000). yarle is not part of
// the build; install it with `npm install -g yarle-evernote-to-md` (its
// `yarle` must then be on the PATH) or point ONDRIX_YARLE at the command that
// runs it (for a checkout of its source built with `npx tsc --project src`:
// "node /path/to/yarle/dist/dropTheRope.js"). Without it that benchmark
// reports only our side.
//
// BM_EvernoteLargeFilePeakMemory imports a generated file of about 1 GB
// (ENEX_LARGE_MEGABYTES, 0 to leave it out) into a library and reports the
// peak memory of the import alone.
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include "ImportExport/Evernote/EvernoteImporter.h"
#include "ImportExport/ImportIntoLibrary.h"
#include "LibraryManager/LibraryComponentRegistry.h"
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/Models/SettingsParts/Category.h"
#include "LibraryManager/RootsConfiguration.h"
#include "LibraryManager/Services/UIDatabase/UIDatabase.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseDocumentQueries.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseImport.h"
#include "Models/Document.h"

using namespace ondrix;

namespace {

QTemporaryDir &enexFolder() {
    // Removed with everything in it when the process ends.
    static QTemporaryDir folder;
    return folder;
}

// The shared generator beside the checkout (one level further up for a worktree).
QString enexGenerator() {
    for (const char *relative : {"/../shared/validation/enex/make-large-enex.py", "/../../shared/validation/enex/make-large-enex.py"}) {
        const QString path = QStringLiteral(ONDRIX_BENCHMARK_SOURCE_DIR) + QLatin1String(relative);
        if (QFile::exists(path))
            return QDir::cleanPath(path);
    }
    return {};
}

// Written once per process; empty when the generator is missing.
QString generatedENEX(int notes) {
    const QString path = enexFolder().filePath(QStringLiteral("notes-%1.enex").arg(notes));
    if (!QFile::exists(path)) {
        const QString generator = enexGenerator();
        if (generator.isEmpty())
            return {};
        QProcess::execute(QStringLiteral("python3"),
                          {generator, QString::number(notes), QStringLiteral("--seed"), QStringLiteral("7"), QStringLiteral("-o"), path});
    }
    return QFile::exists(path) ? path : QString();
}

struct FreshLibrary {
    QTemporaryDir scratch;
    std::shared_ptr<LibraryManager> manager;
    std::shared_ptr<UIDatabase> database;
    QString project;

    FreshLibrary() {
        const QUrl root = QUrl::fromLocalFile(scratch.path());
        manager = LibraryManager::create(RootsConfiguration::custom(root, root), QList{LibraryComponentType::storeManager},
                                         QList{LibraryServiceType::uiDatabase}, LibraryComponentRegistry::standard());
        manager->setup();
        database = manager->uiDatabase();
        database->awake();
        database->start(false);
        Document document;
        project = document.identifier();
        add(*database, {ImportProduct{ImportProduct::DocumentContent{document, std::nullopt}, nullptr}}, std::nullopt, nullptr);
    }
    ~FreshLibrary() {
        manager->waitUntilFinished();
        try {
            manager->tearDown();
        } catch (const std::exception &) {
        }
    }

    [[nodiscard]] qsizetype noteCount() {
        return sectionsOfDocument(*database, project, DocumentParts::sections).size();
    }
};

/// The process's peak resident memory since the last reset, in MiB.
double peakResidentMiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').constFirst().toDouble() / 1024.0;
    }
    return 0;
}

/// What one import of a file gave.
struct ImportRun {
    double seconds = 0;
    qsizetype notes = 0;
    /// The process's peak resident memory when the import ended, before the
    /// notes are read back to count them (reading back 150,000 notes at once
    /// is the benchmark's own cost, not the import's).
    double peakMiB = 0;
};

/// Our whole import of the file into a fresh library (set-up and read-back
/// not counted in its time); the number of notes it holds afterwards.
ImportRun timedImport(const QString &path) {
    FreshLibrary library;
    EvernoteImporter importer;
    QElapsedTimer timer;
    timer.start();
    importIntoLibrary(*library.database, importer, ImportSource::file(QUrl::fromLocalFile(path)),
                      ImportDestination::sections(library.project), std::nullopt);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    const double peak = peakResidentMiB();
    return {seconds, library.noteCount(), peak};
}

/// The command that runs yarle, or none.
QStringList yarleCommand() {
    const QString configured = qEnvironmentVariable("ONDRIX_YARLE");
    if (!configured.isEmpty())
        return configured.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString installed = QStandardPaths::findExecutable(QStringLiteral("yarle"));
    return installed.isEmpty() ? QStringList() : QStringList{installed};
}

/// Seconds yarle takes to convert the file into Markdown notes; none when it
/// cannot be run or wrote no note.
std::optional<double> timedYarle(const QStringList &command, const QString &path, int notes) {
    QTemporaryDir output;
    const QString config = output.filePath(QStringLiteral("config.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return std::nullopt;
    file.write(QJsonDocument(QJsonObject{{QStringLiteral("enexSources"), QJsonArray{path}},
                                         {QStringLiteral("outputDir"), output.filePath(QStringLiteral("out"))}})
                   .toJson());
    file.close();
    QProcess process;
    process.setWorkingDirectory(output.path());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(command.constFirst(), command.mid(1) + QStringList{QStringLiteral("--configFile"), config});
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        return std::nullopt;
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    qsizetype written = 0;
    QDirIterator it(output.filePath(QStringLiteral("out")), {QStringLiteral("*.md")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++written;
    }
    return written >= notes ? std::optional(seconds) : std::nullopt;
}

void BM_EvernoteImportIntoLibrary(benchmark::State &state) {
    const int notes = int(state.range(0));
    const QString path = generatedENEX(notes);
    if (path.isEmpty()) {
        state.SkipWithError("the shared ENEX generator is not beside this checkout");
        return;
    }
    double seconds = 0;
    for (auto _ : state) {
        const ImportRun run = timedImport(path);
        state.SetIterationTime(run.seconds);
        seconds += run.seconds;
        if (run.notes != notes)
            state.SkipWithError("not every note was imported");
    }
    state.counters["notes_per_s"] = double(notes) * double(state.iterations()) / seconds;
}

void BM_EvernoteImportAgainstYarle(benchmark::State &state) {
    const QString small = generatedENEX(1000);
    const QString large = generatedENEX(5000);
    if (small.isEmpty() || large.isEmpty()) {
        state.SkipWithError("the shared ENEX generator is not beside this checkout");
        return;
    }
    const QStringList yarle = yarleCommand();
    for (auto _ : state) {
        const auto [ours1000, notes1000, peak1000] = timedImport(small);
        const auto [ours5000, notes5000, peak5000] = timedImport(large);
        if (notes1000 != 1000 || notes5000 != 5000)
            state.SkipWithError("not every note was imported");
        state.counters["ours_1000_s"] = ours1000;
        state.counters["ours_5000_s"] = ours5000;
        state.counters["ours_1000_notes_per_s"] = 1000 / ours1000;
        state.counters["ours_5000_notes_per_s"] = 5000 / ours5000;
        state.counters["linearity_5000_over_1000"] = ours5000 / ours1000;
        if (yarle.isEmpty())
            continue;
        const std::optional<double> yarle1000 = timedYarle(yarle, small, 1000);
        const std::optional<double> yarle5000 = timedYarle(yarle, large, 5000);
        if (!yarle1000 || !yarle5000) {
            state.SkipWithError("yarle did not convert the files");
            continue;
        }
        state.counters["yarle_1000_s"] = *yarle1000;
        state.counters["yarle_5000_s"] = *yarle5000;
        state.counters["ratio_1000"] = *yarle1000 / ours1000;
        state.counters["ratio_5000"] = *yarle5000 / ours5000;
    }
}

// The peak is reset first, so earlier benchmarks of the run do not count.
void BM_EvernoteLargeFilePeakMemory(benchmark::State &state) {
    const int megabytes = qEnvironmentVariableIsSet("ENEX_LARGE_MEGABYTES") ? qEnvironmentVariableIntValue("ENEX_LARGE_MEGABYTES") : 1024;
    if (megabytes <= 0) {
        state.SkipWithError("ENEX_LARGE_MEGABYTES is 0");
        return;
    }
    // The generator's notes average about 6.9 kB.
    const int notes = int(qint64(megabytes) * 1024 * 1024 / 6900);
    const QString path = generatedENEX(notes);
    if (path.isEmpty()) {
        state.SkipWithError("the shared ENEX generator is not beside this checkout");
        return;
    }
    for (auto _ : state) {
        QFile reset(QStringLiteral("/proc/self/clear_refs"));
        if (reset.open(QIODevice::WriteOnly))
            reset.write("5");
        reset.close();
        const ImportRun run = timedImport(path);
        state.SetIterationTime(run.seconds);
        state.counters["notes"] = double(run.notes);
        state.counters["notes_per_s"] = double(run.notes) / run.seconds;
        state.counters["peakRSS_MiB"] = run.peakMiB;
    }
    state.counters["file_MiB"] = double(QFileInfo(path).size()) / 1024.0 / 1024.0;
    QFile::remove(path);
}

} // namespace

BENCHMARK(BM_EvernoteImportIntoLibrary)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
BENCHMARK(BM_EvernoteImportAgainstYarle)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_EvernoteLargeFilePeakMemory)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);
