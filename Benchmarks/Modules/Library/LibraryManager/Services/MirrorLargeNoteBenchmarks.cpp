// One mirrored note of 20 MB of ordinary Markdown (headings, paragraphs,
// bulleted, numbered and to-do lists, emphasis and links) taken through the
// mirror's three steps on a large file: the file dropped into the mirror
// folder and read back into a project of its own, one line appended to it
// by another program and read back into that project, and the project
// written into the folder again. Each step's growth of the peak resident
// memory over what the process held before it, its time, and the longest
// line the log received (the note's text must never be logged).
//
// The case runs in a child process (this executable again, with only this
// case selected): the peak of a process only grows, so the figures are this
// case's own whatever ran before it.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <vector>
#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include "LibraryManager/Components/BucketManager/Store.h"
#include "LibraryManager/Components/BucketManager/StoreUpdateInfo.h"
#include "LibraryManager/FileSystemObserver/FDFileSystemEventCenter.h"
#include "LibraryManager/LibraryComponentRegistry.h"
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/RootsConfiguration.h"
#include "LibraryManager/Services/MirrorService/LibraryMirror.h"
#include "LibraryManager/Services/MirrorService/MirrorService.h"
#include "LibraryManager/Services/UIDatabase/UIDatabase.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseDocumentQueries.h"
#include "Models/Document.h"
#include "Models/Paragraph.h"
#include "Models/Section.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Values/AttributedString.h"

extern char **environ;

using namespace ondrix;

namespace {

constexpr const char *mirrorLargeNoteChildVariable = "ONDRIX_MIRROR_LARGE_NOTE_FIGURES";

/// A field of /proc/self/status ("VmRSS", "VmHWM") in MB.
double mirrorLargeNoteStatusMegabytes(const char *field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(QByteArray(field) + ':'))
            return line.mid(qsizetype(std::strlen(field)) + 1).trimmed().split(' ').constFirst().toDouble() / 1024.0;
    return 0;
}

/// Gives freed memory back and sets the peak to what the process holds now;
/// returns that.
double mirrorLargeNoteResetPeak() {
    ::malloc_trim(0);
    QFile reset(QStringLiteral("/proc/self/clear_refs"));
    if (reset.open(QIODevice::WriteOnly))
        reset.write("5");
    reset.close();
    return mirrorLargeNoteStatusMegabytes("VmRSS");
}

/// One note of `megabytes` MB of varied Markdown: a title, then sections of
/// a heading, paragraphs with emphasis and links, a bulleted, a numbered and
/// a to-do list.
QByteArray mirrorLargeNoteText(qsizetype megabytes) {
    QByteArray text = "# A long note\n\n";
    text.reserve(megabytes * 1024 * 1024 + 4096);
    for (int section = 0; text.size() < megabytes * 1024 * 1024; ++section) {
        const QByteArray number = QByteArray::number(section);
        text += "## Section " + number + "\n\n";
        text += "Paragraph one of section " + number +
                " tells what the section is about, with **a bold phrase** and *an emphasised one* in the middle of "
                "an ordinary sentence that runs on for a while.\n\n";
        text += "A second paragraph links to [the example site](https://example.com/page/" + number +
                ") and names `code` inline before it ends.\n\n";
        for (int item = 0; item < 4; ++item)
            text += "- Bulleted item " + QByteArray::number(item) + " of section " + number + "\n";
        text += "\n";
        for (int item = 1; item <= 3; ++item)
            text += QByteArray::number(item) + ". Numbered step " + QByteArray::number(item) + " of section " + number + "\n";
        text += "\n- [ ] An open task of section " + number + "\n- [x] A finished task of section " + number + "\n\n";
        text += "> A quoted line in section " + number + "\n\n";
    }
    return text;
}

/// The library, its UI database and mirror service, with one Markdown mirror.
/// The folder's file events are held back past the end of the case: each
/// step's scan is the one the case starts, not another one that a burst of
/// events starts at some point of it.
struct MirrorLargeNoteLibrary {
    MirrorLargeNoteLibrary() {
        orvex::Log().setLevel(orvex::Logger::Level::verbose);
        orvex::Log().setLogFilePath(QDir(scratch.path()).filePath(QStringLiteral("log.txt")));
        const QUrl root = QUrl::fromLocalFile(QDir(scratch.path()).filePath(QStringLiteral("Library")));
        QDir().mkpath(root.toLocalFile());
        LibraryComponentRegistry registry = LibraryComponentRegistry::standard();
        registry.setServiceFactory(LibraryServiceType::mirrorService, [this](LibraryManager &libraryManager) {
            return std::make_shared<MirrorService>(libraryManager, eventCenter);
        });
        manager = LibraryManager::create(RootsConfiguration::custom(root, root),
                                         QList<LibraryComponentType>{LibraryComponentType::storeManager,
                                                                     LibraryComponentType::ioManager},
                                         QList<LibraryServiceType>{LibraryServiceType::uiDatabase,
                                                                   LibraryServiceType::mirrorService},
                                         registry);
        manager->setup();
        manager->awake();
        manager->start(false);
        database = manager->uiDatabase();
        service = manager->mirrorService();
        folder = QDir(scratch.path()).filePath(QStringLiteral("Mirror"));
        mirror = std::make_shared<LibraryMirror>(QStringLiteral("LARGE-NOTE-MIRROR"), QStringLiteral("Mirror"),
                                                 QUrl::fromLocalFile(folder), IOComponentType::markdown, std::nullopt);
        service->add(mirror);
        service->waitUntilFinished();
        service->waitUntilFinished();
    }
    ~MirrorLargeNoteLibrary() {
        manager->waitUntilFinished();
        manager->tearDown();
        orvex::Log().setLogFilePath(std::nullopt);
    }

    /// Saves the file as editors do: a temporary file, then a rename.
    bool write(const QString &name, const QByteArray &bytes) const {
        const QString temporary = QDir(folder).filePath(QLatin1Char('.') + name + QStringLiteral(".swp"));
        QFile file(temporary);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            return false;
        file.close();
        return ::rename(QFile::encodeName(temporary).constData(),
                        QFile::encodeName(QDir(folder).filePath(name)).constData()) == 0;
    }
    void scan() const {
        service->updateQueue()->async([this] { service->collectChanges(mirror); });
        service->waitUntilFinished();
        service->waitUntilFinished();
    }
    /// Hands the project's store change to the service and waits until it is
    /// written.
    void exportProject(const QString &identifier) const {
        const StoreUpdateInfo info(identifier, StoreType::document, {}, {}, {}, SourceTypes::all, std::nullopt);
        std::atomic<bool> done = false;
        service->processUpdate(std::make_shared<Store>(identifier, StoreType::document), info,
                               [&done](const platform::ErrorPointer &) { done = true; });
        platform::DispatchQueue::main()->runUntil([&] { return done.load(); }, std::chrono::minutes(10));
        service->waitUntilFinished();
    }
    [[nodiscard]] qsizetype longestLogLine() const {
        QFile log(QDir(scratch.path()).filePath(QStringLiteral("log.txt")));
        if (!log.open(QIODevice::ReadOnly))
            return 0;
        qsizetype longest = 0;
        for (const QByteArray &line : log.readAll().split('\n'))
            longest = std::max(longest, line.size());
        return longest;
    }

    QTemporaryDir scratch;
    FDFileSystemEventCenter eventCenter{std::chrono::hours(1)};
    std::shared_ptr<LibraryManager> manager;
    std::shared_ptr<UIDatabase> database;
    std::shared_ptr<MirrorService> service;
    QString folder;
    std::shared_ptr<LibraryMirror> mirror;
};

/// Whether the project's note holds `line` among its last few lines (the
/// order of its last lines is the pairing's business, which its tests check).
bool mirrorLargeNoteEndsWith(UIDatabase &database, const QString &identifier, const QString &line) {
    const std::optional<Document> project = document(database, identifier, DocumentParts::all);
    if (!project || project->sections().size() != 1)
        return false;
    const QList<Paragraph> &paragraphs = project->sections().constFirst().paragraphs();
    int looked = 0;
    for (auto paragraph = paragraphs.crbegin(); paragraph != paragraphs.crend() && looked < 3; ++paragraph) {
        if (paragraph->markedDeleted() || paragraph->contentText().string().trimmed().isEmpty())
            continue;
        if (paragraph->contentText().string().trimmed() == line)
            return true;
        ++looked;
    }
    return false;
}

/// The three steps in this process; the figures as "name value" lines.
QByteArray mirrorLargeNoteSteps(qsizetype megabytes) {
    QByteArray figures;
    const auto figure = [&](const char *name, double value) {
        figures += QByteArray(name) + ' ' + QByteArray::number(value, 'f', 3) + '\n';
    };
    const auto seconds = [](auto started) {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    };
    QByteArray text = mirrorLargeNoteText(megabytes);
    figure("file_MB", double(text.size()) / (1024.0 * 1024.0));
    MirrorLargeNoteLibrary library;
    const QString name = QStringLiteral("Long note.md");
    if (!library.write(name, text))
        return figures + "error the file could not be written\n";

    double before = mirrorLargeNoteResetPeak();
    auto started = std::chrono::steady_clock::now();
    library.scan();
    figure("new_s", seconds(started));
    figure("new_peak_growth_MB", mirrorLargeNoteStatusMegabytes("VmHWM") - before);
    const QList<Document> found = documents(*library.database, std::nullopt, {}, 0, DocumentParts::document);
    if (found.size() != 1)
        return figures + "error the file was not read back\n";
    const QString identifier = found.constFirst().identifier();

    text += "\nA line another program appended\n";
    if (!library.write(name, text))
        return figures + "error the file could not be edited\n";
    text = QByteArray();
    before = mirrorLargeNoteResetPeak();
    started = std::chrono::steady_clock::now();
    library.scan();
    figure("edit_s", seconds(started));
    figure("edit_peak_growth_MB", mirrorLargeNoteStatusMegabytes("VmHWM") - before);
    if (!mirrorLargeNoteEndsWith(*library.database, identifier, QStringLiteral("A line another program appended")))
        return figures + "error the appended line did not reach the project\n";

    QFile::remove(QDir(library.folder).filePath(name));
    before = mirrorLargeNoteResetPeak();
    started = std::chrono::steady_clock::now();
    library.exportProject(identifier);
    figure("export_s", seconds(started));
    figure("export_peak_growth_MB", mirrorLargeNoteStatusMegabytes("VmHWM") - before);
    QFile exported(QDir(library.folder).filePath(name));
    if (!exported.open(QIODevice::ReadOnly) || !exported.readAll().contains("A line another program appended"))
        return figures + "error the project was not written back\n";
    figure("longest_log_line", double(library.longestLogLine()));
    return figures;
}

// Peak memory growth of each step (counters *_peak_growth_MB, and the worst
// as a multiple of the file, peak_per_file), their times (*_s), and the
// longest log line in characters.
void mirrorLargeNoteRoundTrip(benchmark::State &state) {
    const qsizetype megabytes = state.range(0);
    if (const char *figuresPath = std::getenv(mirrorLargeNoteChildVariable)) {
        // The child: the steps once, their figures into the file named.
        for (auto _ : state) {
        }
        QFile out(QString::fromLocal8Bit(figuresPath));
        if (out.open(QIODevice::WriteOnly))
            out.write(mirrorLargeNoteSteps(megabytes));
        return;
    }
    for (auto _ : state) {
        const QTemporaryDir scratch;
        const QByteArray figuresPath = QDir(scratch.path()).filePath(QStringLiteral("figures")).toLocal8Bit();
        const QByteArray variable = QByteArray(mirrorLargeNoteChildVariable) + '=' + figuresPath;
        QList<QByteArray> environment{variable};
        for (char **entry = environ; *entry; ++entry)
            environment.append(*entry);
        std::vector<char *> environmentPointers;
        for (QByteArray &entry : environment)
            environmentPointers.push_back(entry.data());
        environmentPointers.push_back(nullptr);
        QByteArray filter = "--benchmark_filter=^mirrorLargeNoteRoundTrip/" + QByteArray::number(megabytes) + "/";
        QByteArray program = "/proc/self/exe";
        char *arguments[] = {program.data(), filter.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t child = 0;
        const auto started = std::chrono::steady_clock::now();
        const int spawned = ::posix_spawn(&child, program.constData(), &actions, nullptr, arguments, environmentPointers.data());
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        if (spawned != 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the child process failed");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        QFile figures(QString::fromLocal8Bit(figuresPath));
        if (!figures.open(QIODevice::ReadOnly)) {
            state.SkipWithError("the child wrote no figures");
            break;
        }
        double fileMegabytes = 0;
        double worst = 0;
        for (const QByteArray &line : figures.readAll().split('\n')) {
            if (line.isEmpty())
                continue;
            if (line.startsWith("error ")) {
                // Kept past the return: the library may read the message later.
                static QByteArray message;
                message = line.mid(6);
                state.SkipWithError(message.constData());
                return;
            }
            const QList<QByteArray> parts = line.split(' ');
            const double value = parts.value(1).toDouble();
            state.counters[parts.constFirst().toStdString()] = value;
            if (parts.constFirst() == "file_MB")
                fileMegabytes = value;
            if (parts.constFirst().endsWith("_peak_growth_MB"))
                worst = std::max(worst, value);
        }
        if (fileMegabytes > 0)
            state.counters["peak_per_file"] = worst / fileMegabytes;
    }
}
BENCHMARK(mirrorLargeNoteRoundTrip)->Arg(20)->Arg(2)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

} // namespace
