// How fast the share window is there: from nothing to its first painted
// frame with a shared text, beside a bare window with one QTextEdit made the
// same way; and how long Done takes until the program could exit (the save,
// the hand-over and the library's tear-down).
#include <QApplication>
#include <QProcess>
#include <cstdio>
#include <cstring>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>
#include <optional>
#include "Models/Document.h"
#include "Models/Section.h"
#include "Platform/Resources/Bundle.h"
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
int runFirstPaintChild(int argc, char **argv, const QString &mode) {
    QApplication application(argc, argv);
    FirstPaint watcher;
    std::optional<ShareSession> session;
    std::optional<QWidget> bare;
    if (mode == QLatin1String("share")) {
        platform::Bundle::setMain(platform::Bundle::named(QStringLiteral("OndrixShareExtension")));
        session.emplace(QList<platform::ExtensionItem>{sharedText()}, [] {}, RootsConfiguration::extension(),
                        std::make_shared<NoAlerts>());
        session->window().installEventFilter(&watcher);
        session->show();
        waitForFirstPaint(watcher);
    } else {
        bare.emplace();
        auto *layout = new QVBoxLayout(&*bare);
        auto *edit = new QTextEdit(&*bare);
        edit->setPlainText(QStringLiteral("A few words from another program"));
        layout->addWidget(edit);
        bare->resize(480, 560);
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
    // A scratch app-group container, which the children inherit: the
    // benchmark never touches the user's library.
    QTemporaryDir scratch;
    qputenv("ONDRIX_GROUP_CONTAINERS_ROOT", scratch.filePath(QStringLiteral("groups")).toUtf8());
    qputenv("XDG_CONFIG_HOME", scratch.filePath(QStringLiteral("config")).toUtf8());
    qputenv("ONDRIX_LOG_LEVEL", "error");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    platform::Bundle::setMain(platform::Bundle::named(QStringLiteral("OndrixShareExtension")));
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
