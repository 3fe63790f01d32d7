// How fast the share window is there: from nothing to its first painted
// frame with a shared text, beside a bare window with one QTextEdit made the
// same way; from a program's start to its mapped window with a library of 0
// and 1,000 notes, and with 1,000 notes of which the last one shared into
// holds 5 MB of text, as a ratio to the bare window; and how long Done takes
// until the program could exit (the save, the hand-over and the library's
// tear-down); and the longest turn of the event loop from the window's
// showing until its last note is shown and laid out, which says how long
// the window may leave a key or click unanswered meanwhile.
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>
#include <optional>
#include <utility>
#include "DataSources/Sidebar/SidebarItem.h"
#include "DataSources/Sidebar/SidebarItemCache.h"
#include "LibraryManager/Components/BucketManager/Store.h"
#include "LibraryManager/Components/BucketManager/StoreManager.h"
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/Preferences/Preferences.h"
#include "Models/Document.h"
#include "Models/Paragraph.h"
#include "Models/ParagraphStyle.h"
#include "Models/Section.h"
#include "OndrixMacEditor/TextEditor/BlockOffsetDocumentLayout.h"
#include "OndrixMacEditor/TextEditor/SectionTextView.h"
#include "OndrixMacEditor/TextEditor/TextDocumentMirror.h"
#include "NSItemProvider/Destination.h"
#include "Platform/Resources/Bundle.h"
#include "Benchmarks/Extensions/ShareBenchmarkMain.h"
#include "Platform/Resources/Containers.h"
#include "Sources/Controller/AlertPresenter.h"
#include "Sources/Controller/ShareViewController.h"
#include "Sources/Host/ShareSession.h"
#include "Sources/Window/ShareWindow.h"

using namespace ondrix;

namespace {

/// Notes the first paint of a window.
class FirstPaint : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

void waitForFirstPaint(const FirstPaint &watcher) {
    // One turn of the event loop at a time: the frame is on screen when the
    // turn that painted it ends, before any work the paint left for later.
    while (!watcher.painted)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

struct NoAlerts : AlertPresenter {
    int runModal(const AlertRequest &) override { return 1; }
};

platform::ExtensionItem sharedText() {
    platform::ExtensionItem item;
    item.setAttributedContentText(platform::AttributedString(QStringLiteral("A few words from another program")));
    return item;
}

/// A whole program start to the first painted frame: this executable runs
/// itself as the program ("share" or "bare") and says "painted" then.
void firstPaintOfProgram(benchmark::State &state, const char *mode) {
    for (auto _ : state) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--first-paint"), QString::fromLatin1(mode)});
        if (!child.waitForReadyRead(30000) || !child.readAll().contains("painted")) {
            state.SkipWithError("the child program did not paint");
            return;
        }
        state.PauseTiming();
        child.waitForFinished(30000);
        state.ResumeTiming();
    }
}

void BM_ShareWindowFirstPaint(benchmark::State &state) { firstPaintOfProgram(state, "share"); }
BENCHMARK(BM_ShareWindowFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(15)->UseRealTime();

void BM_BareTextEditWindowFirstPaint(benchmark::State &state) { firstPaintOfProgram(state, "bare"); }
BENCHMARK(BM_BareTextEditWindowFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(15)->UseRealTime();

/// The child: makes the window as its program does, reports the first
/// paint and ends.
// The window measured: the share window on one shared text…
void startShareSession(std::optional<ShareSession> &session) {
    platform::Bundle::setMain(platform::Bundle::named(QStringLiteral("OndrixShareExtension")));
    session.emplace(QList<platform::ExtensionItem>{sharedText()}, [] {}, RootsConfiguration::extension(),
                    std::make_shared<NoAlerts>());
}

// …and the baseline: a bare window of the same size holding one text edit.
void makeBareWindow(std::optional<QWidget> &bare) {
    bare.emplace();
    auto *layout = new QVBoxLayout(&*bare);
    auto *edit = new QTextEdit(&*bare);
    edit->setPlainText(QStringLiteral("A few words from another program"));
    layout->addWidget(edit);
    bare->resize(480, 560);
}

int runFirstPaintChild(int argc, char **argv, const QString &mode) {
    QApplication application(argc, argv);
    FirstPaint watcher;
    std::optional<ShareSession> session;
    std::optional<QWidget> bare;
    if (mode == QLatin1String("share")) {
        startShareSession(session);
        session->window().installEventFilter(&watcher);
        session->show();
        waitForFirstPaint(watcher);
    } else {
        makeBareWindow(bare);
        bare->installEventFilter(&watcher);
        bare->show();
        waitForFirstPaint(watcher);
    }
    std::fputs("painted\n", stdout);
    std::fflush(stdout);
    if (session)
        session->controller()->cancel();
    return 0;
}

/// Notes when a window is mapped: exposed on the screen for the first time.
/// It says "mapped" at that moment, before any work queued behind the
/// exposure runs.
class FirstExpose : public QObject {
public:
    bool exposed = false;
    /// Runs right after "mapped" was said.
    std::function<void()> onExposed;
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Expose && !exposed)
            if (const auto *window = qobject_cast<QWindow *>(watched); window && window->isExposed()) {
                exposed = true;
                std::fputs("mapped\n", stdout);
                std::fflush(stdout);
                if (onExposed)
                    onExposed();
            }
        return false;
    }
};

/// A library as the main application leaves it: `notes` notes in projects
/// of 100 (and their paragraphs), the cached sidebar listing every project,
/// the 15 recently edited notes and the note the last share went to, so the
/// window opens on a note as it does for a person who shares often. That
/// note holds `lastNoteCharacters` characters of text besides its lines.
void seedLibrary(int notes, int lastNoteCharacters) {
    // Where the program will look, worked out afresh: the library's own
    // answer is kept from its first call, and each run has its own folder.
    const std::optional<QUrl> container = platform::containerURL(ondrix::LibraryManager::appGroupIdentifier());
    if (!container)
        return;
    const QUrl root = QUrl::fromLocalFile(container->toLocalFile() + QStringLiteral("/Release/Application"));
    QDir().mkpath(root.toLocalFile());
    const auto manager = ondrix::LibraryManager::create(ondrix::RootsConfiguration::custom(root, root),
                                                        QList<ondrix::LibraryComponentType>{ondrix::LibraryComponentType::storeManager},
                                                        QList<ondrix::LibraryServiceType>{});
    manager->setup();
    manager->awake();
    manager->start(false);
    ondrix::StoreManager &stores = *manager->component<ondrix::StoreManager>();
    QList<ondrix::SidebarItemPtr> sidebar;
    QVariantList recent;
    std::optional<ondrix::Destination> last;
    for (int first = 0, project = 0; first < notes; first += 100, ++project) {
        ondrix::Document document = ondrix::Document::withIdentifier(QStringLiteral("PROJECT-%1").arg(project));
        document.setTitle(QStringLiteral("Project %1").arg(project));
        const std::shared_ptr<ondrix::Store> store = stores.make(document.identifier());
        store->save(document);
        for (int index = first; index < std::min(notes, first + 100); ++index) {
            ondrix::Section note;
            note.setIdentifier(QStringLiteral("NOTE-%1").arg(index));
            note.setTitle(QStringLiteral("Note %1 about something").arg(index));
            note.setType(ondrix::SectionType::regular);
            note.setStoreIdentifier(document.identifier());
            QList<ondrix::Paragraph> paragraphs;
            for (int line = 0; line < 3; ++line) {
                ondrix::Paragraph paragraph = ondrix::Paragraph::withText(
                    platform::AttributedString(QStringLiteral("Line %1 of note %2, with a few more words").arg(line).arg(index)),
                    ondrix::ParagraphStyle::body(0));
                paragraph.setIdentifier(QStringLiteral("P-%1-%2").arg(index).arg(line));
                paragraph.setPriority(float(line));
                paragraph.setStoreIdentifier(document.identifier());
                paragraph.setSectionIdentifier(note.identifier());
                paragraphs.append(paragraph);
            }
            // The last note shared into, grown by a large shared text in
            // paragraphs of about a thousand characters.
            if (index == 0)
                for (int written = 0, line = 3; written < lastNoteCharacters; written += 1024, ++line) {
                    ondrix::Paragraph paragraph = ondrix::Paragraph::withText(
                        platform::AttributedString(QStringLiteral("words ").repeated(170) + QStringLiteral("end.")),
                        ondrix::ParagraphStyle::body(0));
                    paragraph.setIdentifier(QStringLiteral("P-%1-%2").arg(index).arg(line));
                    paragraph.setPriority(float(line));
                    paragraph.setStoreIdentifier(document.identifier());
                    paragraph.setSectionIdentifier(note.identifier());
                    paragraphs.append(paragraph);
                }
            note.setParagraphs(paragraphs);
            store->save(note);
            for (const ondrix::Paragraph &paragraph : paragraphs)
                store->save(paragraph);
            if (recent.size() < 15)
                recent.append(note.propertyDictionaryExcludingChildren());
            if (!last)
                last = ondrix::Destination(document, note);
        }
        store->tearDownNow();
        sidebar.append(ondrix::SidebarItem::forDocument(document));
    }
    ondrix::SidebarItemCache::storeCachedSidebarItemInfo(root, sidebar);
    ondrix::Preferences::set(QVariant(recent), ondrix::PreferenceKey(QStringLiteral("recentlyEditedSections"), true));
    if (last)
        ondrix::Preferences::set(QVariant(QVariantList{QVariantMap{
                                     {QStringLiteral("document"), last->document().propertyDictionaryExcludingChildren()},
                                     {QStringLiteral("section"), last->section().propertyDictionaryExcludingChildren()}}}),
                                 ondrix::PreferenceKey(ondrix::ShareViewController::previousDestinationsKey()));
    // As after a run that ended properly: the window reopens the last note.
    ondrix::Preferences::set(true, ondrix::PreferenceKey(ondrix::ShareViewController::exitedNormallyLastRunKey()));
    ondrix::Preferences::synchronize();
    manager->tearDown();
}

/// Milliseconds from starting a program ("share" or "bare") to its mapped
/// window; "share-note" goes on until the last note fills the window.
std::pair<std::optional<double>, QByteArray> millisecondsToMarker(const char *mode, const QByteArray &marker, int patience);

std::optional<double> millisecondsToMappedWindow(const char *mode, int patience = 30000) {
    const QByteArray marker = std::strcmp(mode, "share-note") == 0 ? "shown" : "mapped";
    return millisecondsToMarker(mode, marker, patience).first;
}

/// Starts a program in `mode`, waits until it says `marker`; the
/// milliseconds that took and what it said.
std::pair<std::optional<double>, QByteArray> millisecondsToMarker(const char *mode, const QByteArray &marker, int patience) {
    QElapsedTimer clock;
    clock.start();
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--mapped"), QString::fromLatin1(mode)});
    QByteArray said;
    while (!said.contains(marker) && child.waitForReadyRead(patience))
        said += child.readAll();
    if (!said.contains(marker))
        return {std::nullopt, said};
    const double elapsed = double(clock.nsecsElapsed()) / 1.0e6;
    child.waitForFinished(patience);
    return {elapsed, said + child.readAll()};
}

double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    const qsizetype middle = values.size() / 2;
    return values.size() % 2 ? values.at(middle) : (values.at(middle - 1) + values.at(middle)) / 2;
}

/// A library of `notes` notes, the last of them holding `lastNoteExtra`
/// more characters, in a scratch app-group container that the child
/// programs inherit for as long as it lives. It is seeded by a program of
/// its own: the library keeps its folders and settings for the process, and
/// each count has its own scratch folder.
class ShareStartupScratchLibrary {
public:
    ShareStartupScratchLibrary(qint64 notes, qint64 lastNoteExtra)
        : m_previousRoot(qgetenv("ONDRIX_GROUP_CONTAINERS_ROOT")), m_previousConfig(qgetenv("XDG_CONFIG_HOME")) {
        qputenv("ONDRIX_GROUP_CONTAINERS_ROOT", m_scratch.filePath(QStringLiteral("groups")).toUtf8());
        qputenv("XDG_CONFIG_HOME", m_scratch.filePath(QStringLiteral("config")).toUtf8());
        QProcess seeder;
        seeder.start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--seed"), QString::number(notes), QString::number(lastNoteExtra)});
        seeded = seeder.waitForFinished(600000) && seeder.exitCode() == 0;
    }
    ~ShareStartupScratchLibrary() {
        qputenv("ONDRIX_GROUP_CONTAINERS_ROOT", m_previousRoot);
        qputenv("XDG_CONFIG_HOME", m_previousConfig);
    }
    ShareStartupScratchLibrary(const ShareStartupScratchLibrary &) = delete;
    ShareStartupScratchLibrary &operator=(const ShareStartupScratchLibrary &) = delete;

    bool seeded = false;

private:
    QTemporaryDir m_scratch;
    QByteArray m_previousRoot;
    QByteArray m_previousConfig;
};

/// Start-up to the mapped window with a library of `range(0)` notes, the
/// last of them holding `range(1)` more characters, the share program and
/// the bare one taking turns; the time of an iteration is
/// the share program's, and the counters give both medians and their ratio.
void BM_MappedWindowWithLibrary(benchmark::State &state) {
    const ShareStartupScratchLibrary library(state.range(0), state.range(1));
    if (!library.seeded) {
        state.SkipWithError("the library could not be seeded");
        return;
    }
    QList<double> share, bare;
    for (auto _ : state) {
        const std::optional<double> bareTime = millisecondsToMappedWindow("bare");
        const std::optional<double> shareTime = millisecondsToMappedWindow("share");
        if (!bareTime || !shareTime) {
            state.SkipWithError("a child program did not map its window");
            break;
        }
        bare.append(*bareTime);
        share.append(*shareTime);
        state.SetIterationTime(*shareTime / 1000.0);
    }
    if (!share.isEmpty()) {
        state.counters["share_ms"] = median(share);
        state.counters["bare_ms"] = median(bare);
        state.counters["ratio"] = median(share) / median(bare);
    }
}
BENCHMARK(BM_MappedWindowWithLibrary)
    ->Args({0, 0})
    ->Args({1000, 0})
    ->Args({1000, 5 * 1024 * 1024})
    ->Unit(benchmark::kMillisecond)->Iterations(11)->UseManualTime();

/// Start-up until the last note (of `range(1)` more characters) fills the
/// window, which happens after the window is on the screen: how long the
/// window waits for its note.
void BM_LastNoteShownWithLibrary(benchmark::State &state) {
    const ShareStartupScratchLibrary library(state.range(0), state.range(1));
    if (!library.seeded) {
        state.SkipWithError("the library could not be seeded");
        return;
    }
    for (auto _ : state) {
        const std::optional<double> shown = millisecondsToMappedWindow("share-note", 300000);
        if (!shown) {
            state.SkipWithError("the child program did not show its last note");
            break;
        }
        state.SetIterationTime(*shown / 1000.0);
    }
}
BENCHMARK(BM_LastNoteShownWithLibrary)
    ->Args({1000, 0})
    ->Args({1000, 5 * 1024 * 1024})
    ->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

/// The longest turn of the event loop from the window's showing until its
/// last note (of `range(1)` more characters) is shown and laid out whole:
/// how long a key or a click may wait meanwhile. The time of an iteration
/// is that turn.
void BM_LongestTurnUntilLastNoteLaidOut(benchmark::State &state) {
    const ShareStartupScratchLibrary library(state.range(0), state.range(1));
    if (!library.seeded) {
        state.SkipWithError("the library could not be seeded");
        return;
    }
    QList<double> longest, whole;
    for (auto _ : state) {
        const auto [took, said] = millisecondsToMarker("share-turns", "longest", 300000);
        const qsizetype at = said.indexOf("longest ");
        if (!took || at < 0) {
            state.SkipWithError("the child program did not lay its last note out");
            break;
        }
        const double turn = said.mid(at + 8).split('\n').first().toDouble();
        longest.append(turn);
        whole.append(*took);
        state.SetIterationTime(turn / 1000.0);
    }
    if (!longest.isEmpty()) {
        state.counters["longest_turn_ms"] = median(longest);
        state.counters["until_laid_out_ms"] = median(whole);
    }
}
BENCHMARK(BM_LongestTurnUntilLastNoteLaidOut)
    ->Args({1000, 0})
    ->Args({1000, 5 * 1024 * 1024})
    ->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

/// Whether the body's text is laid out whole (no block waits for its slice).
bool shareStartupBodyLaidOut(ShareWindow &window) {
    const SectionTextView *body = window.bodyView();
    if (!body)
        return false;
    const auto *layout = qobject_cast<const BlockOffsetDocumentLayout *>(body->mirror().document().documentLayout());
    return !layout || layout->isLaidOutWhole();
}

/// The child of the mapped-window benchmark: the window made as its program
/// makes it, "mapped" said when it is on the screen.
int runMappedChild(int argc, char **argv, const QString &mode) {
    QApplication application(argc, argv);
    FirstExpose watcher;
    std::optional<ShareSession> session;
    std::optional<QWidget> bare;
    QWidget *window = nullptr;
    if (mode == QLatin1String("share")) {
        startShareSession(session);
        // Ended properly at once, so the next run opens on the last note
        // again, and the work behind the mapping is not waited for.
        watcher.onExposed = [&session] { session->controller()->cancel(); };
        window = &session->window();
        window->winId();
        window->windowHandle()->installEventFilter(&watcher);
        session->show();
    } else if (mode == QLatin1String("share-turns")) {
        // A timer due at every turn: the gaps between its calls are the turns.
        QElapsedTimer turn;
        double longest = 0;
        QTimer beat;
        beat.setInterval(0);
        QObject::connect(&beat, &QTimer::timeout, [&] {
            longest = std::max(longest, double(turn.nsecsElapsed()) / 1.0e6);
            turn.restart();
        });
        startShareSession(session);
        session->show();
        // From here the window is on its way to the screen.
        turn.start();
        beat.start();
        // The layout is looked at only once the window shows the note: the
        // look would otherwise copy the text into it in a turn of its own.
        while (!session->controller()->currentDestination() || session->controller()->isLoadingNote() ||
               !shareStartupBodyLaidOut(session->window()))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        std::fprintf(stdout, "longest %.3f\n", longest);
        std::fflush(stdout);
        session->controller()->cancel();
        return 0;
    } else if (mode == QLatin1String("share-note")) {
        startShareSession(session);
        session->show();
        while (!session->controller()->currentDestination())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        std::fputs("shown\n", stdout);
        std::fflush(stdout);
        session->controller()->cancel();
        return 0;
    } else {
        makeBareWindow(bare);
        window = &*bare;
        window->winId();
        window->windowHandle()->installEventFilter(&watcher);
        bare->show();
    }
    while (!watcher.exposed)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return 0;
}

void BM_DoneUntilExit(benchmark::State &state) {
    for (auto _ : state) {
        state.PauseTiming();
        std::optional<ShareSession> session;
        session.emplace(QList<platform::ExtensionItem>{sharedText()}, [] {}, RootsConfiguration::extension(),
                        std::make_shared<NoAlerts>());
        session->show();
        Document project = Document::withIdentifier(QStringLiteral("BENCH"));
        project.setTitle(QStringLiteral("Benchmarks"));
        Section note;
        note.setIdentifier(QStringLiteral("BENCH-NOTE"));
        session->controller()->showDestination(project, note);
        while (!session->controller()->canInsertSharedItems())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        session->controller()->insertSharedItems();
        state.ResumeTiming();
        session->controller()->done();
        // The note is written in the background; the program ends once saved.
        while (session->controller()->isSaving())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        session.reset();   // what the program does before it returns
    }
}
BENCHMARK(BM_DoneUntilExit)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char **argv) {
    if (argc == 3 && std::strcmp(argv[1], "--first-paint") == 0)
        return runFirstPaintChild(argc, argv, QString::fromLatin1(argv[2]));
    if (argc == 4 && std::strcmp(argv[1], "--seed") == 0) {
        QCoreApplication application(argc, argv);
        platform::Bundle::setMain(platform::Bundle::named(QStringLiteral("OndrixShareExtension")));
        seedLibrary(std::atoi(argv[2]), std::atoi(argv[3]));
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "--mapped") == 0)
        return runMappedChild(argc, argv, QString::fromLatin1(argv[2]));
    return ondrix::sharebenchmarks::runShareWindowBenchmarks(argc, argv);
}
