// The library mirror: the export of a project of 5,000 notes into a Markdown
// mirror beside writing the same Markdown with plain writes (goal: within
// twice the plain conversion and write), and one edit made outside the
// program read back into the library: from the scan timer firing to the
// project saved (goal: under a second), and from the file's save through the
// file observer's delivery to the project saved. Beside them, a new mirror of
// a library of 1,000 projects and a scan of its unchanged folder.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <memory>
#include <malloc.h>
#include <sys/resource.h>
#include "ImportExport/Markdown/MarkdownSectionConverter.h"
#include "LibraryManager/FileSystemObserver/FDFileSystemEventCenter.h"
#include "LibraryManager/LibraryComponentRegistry.h"
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/RootsConfiguration.h"
#include "LibraryManager/Services/MirrorService/LibraryMirror.h"
#include "LibraryManager/Services/MirrorService/MirrorService.h"
#include "LibraryManager/Services/UIDatabase/SaveContext.h"
#include "LibraryManager/Services/UIDatabase/UIDatabase.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseDocumentQueries.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseDocumentWriting.h"
#include "Models/Document.h"
#include "Models/Paragraph.h"
#include "Models/ParagraphStyle.h"
#include "Models/Section.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Values/AttributedString.h"
#include "../../../Exchange/ImportExport/GeneratedExportNotes.h"

using namespace ondrix;

namespace {

constexpr int mirrorBenchmarkNotes = 5000;

/// The process's peak resident memory so far.
long peakResidentKilobytes() {
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

/// A project of 5,000 generated notes, 12 paragraphs each.
const Document &largeProject() {
    static const Document project = [] {
        QRandomGenerator random(47);
        Document document = Document::withIdentifier(QStringLiteral("BENCHMARK-PROJECT"));
        document.setTitle(QStringLiteral("Large project"));
        QList<Section> notes;
        for (int index = 0; index < mirrorBenchmarkNotes; ++index) {
            Section note;
            note.setTitle(QStringLiteral("Note %1").arg(index));
            note.setStoreIdentifier(document.identifier());
            note.setPriority(float(index));
            QList<Paragraph> paragraphs;
            for (int line = 0; line < 12; ++line)
                paragraphs.append(exportbenchmarks::generatedParagraph(random, line));
            note.setParagraphs(paragraphs);
            notes.append(note);
        }
        document.setSections(notes);
        return document;
    }();
    return project;
}

/// A started library with the UI database and the mirror service, and one
/// Markdown mirror.
struct MirrorLibrary {
    explicit MirrorLibrary(FDFileSystemEventCenter *eventCenter = nullptr) {
        orvex::Log().setLevel(orvex::Logger::Level::warning);
        const QUrl root = QUrl::fromLocalFile(QDir(scratch.path()).filePath(QStringLiteral("Library")));
        QDir().mkpath(root.toLocalFile());
        LibraryComponentRegistry registry = LibraryComponentRegistry::standard();
        if (eventCenter)
            registry.setServiceFactory(LibraryServiceType::mirrorService, [eventCenter](LibraryManager &manager) {
                return std::make_shared<MirrorService>(manager, *eventCenter);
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
        mirror = std::make_shared<LibraryMirror>(QStringLiteral("BENCHMARK-MIRROR"), QStringLiteral("Mirror"),
                                                 QUrl::fromLocalFile(folder), IOComponentType::markdown, std::nullopt);
    }
    ~MirrorLibrary() {
        manager->waitUntilFinished();
        manager->tearDown();
    }

    void addMirror() {
        service->add(mirror);
        service->waitUntilFinished();
        service->waitUntilFinished();
    }

    QTemporaryDir scratch;
    std::shared_ptr<LibraryManager> manager;
    std::shared_ptr<UIDatabase> database;
    std::shared_ptr<MirrorService> service;
    QString folder;
    std::shared_ptr<LibraryMirror> mirror;
};

void mirrorExportOfLargeProject(benchmark::State &state) {
    MirrorLibrary library;
    library.addMirror();
    const Document &project = largeProject();
    for (auto _ : state) {
        library.service->updateQueue()->sync([&] {
            const QList<MirrorService::ExportedItem> written = library.service->exportDocuments({project}, library.mirror);
            if (written.size() != 1)
                state.SkipWithError("the export failed");
        });
    }
    state.SetItemsProcessed(state.iterations() * mirrorBenchmarkNotes);
}

// The same Markdown converted and written with a plain file write.
void plainMarkdownConversionAndWrite(benchmark::State &state) {
    const QTemporaryDir scratch;
    const QString path = QDir(scratch.path()).filePath(QStringLiteral("Large project.md"));
    const QList<Section> &notes = largeProject().sections();
    MarkdownSectionConverter converter;
    for (auto _ : state) {
        const QByteArray bytes = converter.data(notes);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            state.SkipWithError("the write failed");
    }
    state.SetItemsProcessed(state.iterations() * mirrorBenchmarkNotes);
}

// Only the plain write of the finished bytes.
void plainMarkdownWrite(benchmark::State &state) {
    const QTemporaryDir scratch;
    const QString path = QDir(scratch.path()).filePath(QStringLiteral("Large project.md"));
    const QByteArray bytes = MarkdownSectionConverter().data(largeProject().sections());
    for (auto _ : state) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            state.SkipWithError("the write failed");
    }
    state.SetItemsProcessed(state.iterations() * mirrorBenchmarkNotes);
}

/// A library of 50 projects of 20 notes, mirrored; edits alternate the text
/// of the first note of one project.
struct EditedMirrorLibrary : MirrorLibrary {
    explicit EditedMirrorLibrary(FDFileSystemEventCenter *eventCenter = nullptr) : MirrorLibrary(eventCenter) {
        QRandomGenerator random(53);
        for (int index = 0; index < 50; ++index) {
            const QString identifier = QStringLiteral("PROJECT-%1").arg(index);
            Document document = Document::withIdentifier(identifier);
            document.setTitle(QStringLiteral("Project %1").arg(index));
            QList<Section> notes;
            for (int number = 0; number < 20; ++number) {
                Section note;
                note.setTitle(QStringLiteral("Note %1").arg(number));
                note.setStoreIdentifier(identifier);
                note.setPriority(float(number));
                // A plain first line the edits rewrite, then generated ones.
                QList<Paragraph> paragraphs{Paragraph::withText(
                    platform::AttributedString(QStringLiteral("First line of note %1").arg(number)), ParagraphStyle())};
                for (int line = 1; line < 12; ++line)
                    paragraphs.append(exportbenchmarks::generatedParagraph(random, line));
                note.setParagraphs(paragraphs);
                notes.append(note);
            }
            document.setSections(notes);
            ondrix::update(*database, document);
        }
        database->save(SaveContext());
        addMirror();
        path = QDir(folder).filePath(QStringLiteral("Project 7.md"));
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            original = file.readAll();
    }

    /// Saves the file as editors do: a temporary file, then a rename. Gives
    /// the text the edited paragraph now has.
    QString edit(int round) {
        const QString marker = QStringLiteral("Edited %1").arg(round);
        QByteArray text = original;
        text.replace("First line of note 3\n", marker.toUtf8() + " of note 3\n");
        const QString temporary = QDir(folder).filePath(QStringLiteral(".Project 7.md.swp"));
        QFile file(temporary);
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
            return {};
        file.close();
        ::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData());
        return marker;
    }

    [[nodiscard]] bool projectHas(const QString &marker) const {
        const std::optional<Document> project =
            ondrix::document(*database, QStringLiteral("PROJECT-7"), DocumentParts::all);
        if (!project)
            return false;
        for (const Section &note : project->sections())
            for (const Paragraph &paragraph : note.paragraphs())
                if (paragraph.contentText().string().startsWith(marker))
                    return true;
        return false;
    }

    QString path;
    QByteArray original;
};

void mirrorEditFromScanToSaved(benchmark::State &state) {
    EditedMirrorLibrary library;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString marker = library.edit(++round);
        if (marker.isEmpty()) {
            state.SkipWithError("the file could not be edited");
            break;
        }
        state.ResumeTiming();
        library.service->updateQueue()->async([&] { library.service->collectChanges(library.mirror); });
        library.service->waitUntilFinished();
        library.service->waitUntilFinished();
        state.PauseTiming();
        if (!library.projectHas(marker)) {
            state.SkipWithError("the edit did not reach the project");
            break;
        }
        state.ResumeTiming();
    }
}

// Through the process's file observer (its 3-second coalescing) and the
// 1-second scan timer, as in the application.
void mirrorEditFromSaveToSaved(benchmark::State &state) {
    EditedMirrorLibrary library(&FDFileSystemEventCenter::defaultCenter());
    int round = 0;
    for (auto _ : state) {
        const QString marker = library.edit(++round);
        const auto started = std::chrono::steady_clock::now();
        if (!platform::DispatchQueue::main()->runUntil([&] { return library.projectHas(marker); }, std::chrono::seconds(60))) {
            state.SkipWithError("the edit did not reach the project");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    }
}

/// A library of 1,000 small projects (one note of 12 paragraphs each).
struct WideMirrorLibrary : MirrorLibrary {
    WideMirrorLibrary() {
        QRandomGenerator random(59);
        for (int index = 0; index < 1000; ++index) {
            const QString identifier = QStringLiteral("WIDE-%1").arg(index);
            Document document = Document::withIdentifier(identifier);
            document.setTitle(QStringLiteral("Project %1").arg(index));
            Section note;
            note.setTitle(QStringLiteral("Note"));
            note.setStoreIdentifier(identifier);
            QList<Paragraph> paragraphs;
            for (int line = 0; line < 12; ++line)
                paragraphs.append(exportbenchmarks::generatedParagraph(random, line));
            note.setParagraphs(paragraphs);
            document.setSections({note});
            ondrix::update(*database, document);
        }
        database->save(SaveContext());
    }
};

// A new mirror of the whole library: every project exported once.
void mirrorFirstExportOfWideLibrary(benchmark::State &state) {
    WideMirrorLibrary library;
    int round = 0;
    for (auto _ : state) {
        ++round;
        auto mirror = std::make_shared<LibraryMirror>(QStringLiteral("WIDE-MIRROR-%1").arg(round), QStringLiteral("Wide"),
                                                      QUrl::fromLocalFile(QDir(library.scratch.path()).filePath(
                                                          QStringLiteral("Wide %1").arg(round))),
                                                      IOComponentType::markdown, std::nullopt);
        library.service->add(mirror);
        library.service->waitUntilFinished();
        library.service->waitUntilFinished();
        if (library.service->cachedItems(*mirror).size() != 1000) {
            state.SkipWithError("not every project was exported");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}

// A scan of a mirror folder of 1,000 files that all match their records.
void mirrorScanOfUnchangedWideFolder(benchmark::State &state) {
    WideMirrorLibrary library;
    library.addMirror();
    for (auto _ : state) {
        library.service->updateQueue()->async([&] { library.service->collectChanges(library.mirror); });
        library.service->waitUntilFinished();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}

} // namespace

// A new Markdown file of 20 MB dropped into the mirror folder, read into a
// project of its own: the time from the scan to the project saved, and the
// growth of the process's peak memory (the goal: a small multiple of the
// file, never gigabytes). Two shapes: many notes, and one note of many
// lines; and a file of 2 MB of notes, to see how the cost grows. Peak memory
// only grows: run one case per process to read its figure.
void mirrorReadBackOfLargeFile(benchmark::State &state) {
    const bool oneNote = state.range(0) == 1;
    const qsizetype megabytes = state.range(1);
    QByteArray text;
    for (int note = 0; text.size() < megabytes * 1024 * 1024; ++note) {
        if (!oneNote && note > 0)
            text += "---\n\n";   // what parts notes in a Markdown file
        if (!oneNote || note == 0)
            text += "# Note " + QByteArray::number(note) + "\n\n";
        for (int line = 0; line < 10; ++line)
            text += "Line " + QByteArray::number(line) + " of note " + QByteArray::number(note) +
                    " with some words to read back into the library\n\n";
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto library = std::make_unique<MirrorLibrary>();
        library->addMirror();
        {
            QFile file(QDir(library->folder).filePath(QStringLiteral("Large file.md")));
            if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
                state.SkipWithError("the write failed");
        }
        const long before = peakResidentKilobytes();
        state.ResumeTiming();
        library->service->updateQueue()->async([&] { library->service->collectChanges(library->mirror); });
        library->service->waitUntilFinished();
        library->service->waitUntilFinished();
        state.PauseTiming();
        state.counters["peak_growth_MB"] = double(peakResidentKilobytes() - before) / 1024.0;
        if (documents(*library->database, std::nullopt, {}, 0, DocumentParts::document).size() != 1)
            state.SkipWithError("the file was not read back");
        library.reset();
        state.ResumeTiming();
    }
    state.counters["file_MB"] = double(text.size()) / (1024.0 * 1024.0);
}
/// A line of /proc/self/status in MB ("VmRSS", "VmHWM").
double statusMegabytes(const char *field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(QByteArray(field) + ':'))
            return line.mid(int(std::strlen(field)) + 1).trimmed().split(' ').constFirst().toDouble() / 1024.0;
    }
    return 0;
}

// One line of a mirrored note of 20 MB (and of 2 MB) edited outside and read back into
// its project. The peak is reset after the first read-back, and the
// counter is how far the edit's read-back took the memory above what the
// process held before it.
void mirrorReadBackOfEditedLargeNote(benchmark::State &state) {
    QByteArray text = "# Note 0\n\n";
    for (int line = 0; text.size() < state.range(0) * 1024 * 1024; ++line)
        text += "Line " + QByteArray::number(line) + " of note 0 with some words to read back into the library\n\n";
    for (auto _ : state) {
        state.PauseTiming();
        auto library = std::make_unique<MirrorLibrary>();
        library->addMirror();
        const QString path = QDir(library->folder).filePath(QStringLiteral("Large file.md"));
        const auto writeFile = [&](const QByteArray &bytes) {
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
                state.SkipWithError("the write failed");
        };
        const auto scan = [&] {
            library->service->updateQueue()->async([&] { library->service->collectChanges(library->mirror); });
            library->service->waitUntilFinished();
            library->service->waitUntilFinished();
        };
        writeFile(text);
        scan();
        QByteArray edited = text;
        edited.replace("Line 7000 of", "Edited line 7000 of");
        writeFile(edited);
        ::malloc_trim(0);
        QFile reset(QStringLiteral("/proc/self/clear_refs"));
        if (reset.open(QIODevice::WriteOnly))
            reset.write("5");
        reset.close();
        const double before = statusMegabytes("VmRSS");
        state.ResumeTiming();
        scan();
        state.PauseTiming();
        state.counters["peak_growth_MB"] = statusMegabytes("VmHWM") - before;
        library.reset();
        state.ResumeTiming();
    }
    state.counters["file_MB"] = double(text.size()) / (1024.0 * 1024.0);
}
BENCHMARK(mirrorReadBackOfEditedLargeNote)->Arg(20)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1);

// The other way: a project of one note of 20 MB of plain lines (built
// before the measure starts) written into the mirror. The growth of the
// peak memory is the export's alone; run it in a process of its own.
void mirrorExportOfLargeNote(benchmark::State &state) {
    MirrorLibrary library;
    library.addMirror();
    Document project = Document::withIdentifier(QStringLiteral("LARGE-NOTE-PROJECT"));
    project.setTitle(QStringLiteral("Large note"));
    Section note;
    note.setTitle(QStringLiteral("Note 0"));
    note.setStoreIdentifier(project.identifier());
    QList<Paragraph> paragraphs;
    qsizetype characters = 0;
    for (int line = 0; characters < 20 * 1024 * 1024; ++line) {
        const QString text = QStringLiteral("Line %1 of note 0 with some words to read back into the library").arg(line);
        characters += text.size() + 2;
        Paragraph paragraph = Paragraph::withText(platform::AttributedString(text), ParagraphStyle());
        paragraph.setPriority(float(line));
        paragraphs.append(paragraph);
    }
    note.setParagraphs(paragraphs);
    paragraphs.clear();
    project.setSections({note});
    note = Section();
    const long before = peakResidentKilobytes();
    for (auto _ : state) {
        library.service->updateQueue()->sync([&] {
            if (library.service->exportDocuments({project}, library.mirror).size() != 1)
                state.SkipWithError("the export failed");
        });
    }
    state.counters["peak_growth_MB"] = double(peakResidentKilobytes() - before) / 1024.0;
    state.counters["file_MB"] =
        double(QFileInfo(QDir(library.folder).filePath(QStringLiteral("Large note.md"))).size()) / (1024.0 * 1024.0);
}
BENCHMARK(mirrorExportOfLargeNote)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK(mirrorReadBackOfLargeFile)->Args({0, 20})->Args({1, 20})->Args({0, 2})->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK(mirrorExportOfLargeProject)->Unit(benchmark::kMillisecond);
BENCHMARK(plainMarkdownConversionAndWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(plainMarkdownWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(mirrorEditFromScanToSaved)->Unit(benchmark::kMillisecond);
BENCHMARK(mirrorEditFromSaveToSaved)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(mirrorFirstExportOfWideLibrary)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(mirrorScanOfUnchangedWideFolder)->Unit(benchmark::kMillisecond);
