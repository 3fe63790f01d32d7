#include <benchmark/benchmark.h>
#include <QApplication>
#include <QKeyEvent>
#include <QPixmap>
#include <memory>
#include "Benchmarks/Sources/OndrixMacEditor/BenchmarkApplication.h"
#include "Controllers/SectionList/SectionController.h"
#include "Models/Section.h"
#include "Sources/OndrixMacEditor/TextEditor/TextEditorTestSupport.h"
#include "OndrixMacEditor/TextEditor/SectionTextView.h"
#include "OndrixMacEditor/TextEditor/TextDocumentMirror.h"
#include "OndrixMacEditor/ThemedDrawing.h"
#include "OndrixMacEditor/Themes/ThemeManager.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Values/AttributedString.h"
#include "Editing/SectionTextViewEditor.h"
#include "TextTransformation/StyleSheets/GenericSectionStyleSheet.h"

// Keystrokes into the middle of notes of growing length, in the Qt text view
// (editor, model edit, mirror replay and layout of the touched paragraph) and
// in the headless view; and opening a note up to its first paint.

using namespace ondrix;

namespace {

Section textViewBenchmarkNote(int paragraphCount) {
    QStringList texts;
    for (int index = 0; index < paragraphCount; ++index)
        texts.append(QStringLiteral("Paragraph %1 with a few words of ordinary text in it").arg(index));
    return texteditortest::bodyNote(texts);
}

qsizetype textViewBenchmarkMiddle(const QString &text, int paragraphCount) {
    const qsizetype start = text.indexOf(QStringLiteral("Paragraph %1 ").arg(paragraphCount / 2));
    return text.indexOf(QLatin1Char('\n'), start);
}

void QtViewKeystroke(benchmark::State &state) {
    benchmarksupport::editorBenchmarkApplication();
    const int paragraphCount = int(state.range(0));
    SectionTextView view;
    view.resize(600, 800);
    // On the theme's background, as the editor shows it.
    view.setBackgroundColor(toQColor(ThemeManager::shared().theme()->backgroundColor()));
    view.show();
    auto editor = std::make_shared<SectionTextViewEditor>(std::make_shared<GenericSectionStyleSheet>());
    view.setSectionTextViewEditor(editor);
    auto controller = SectionController::withSection(textViewBenchmarkNote(paragraphCount), nullptr);
    editor->setSectionController(controller);
    controller->populateTextViewWithViewSection();
    view.setSelectedRange(platform::Range(textViewBenchmarkMiddle(view.string(), paragraphCount), 0));
    (void)view.mirror().usedHeight();
    benchmarksupport::KeystrokeTimes times;
    for (auto _ : state) {
        times.start();
        QKeyEvent key(QEvent::KeyPress, Qt::Key_X, {}, QStringLiteral("x"));
        QCoreApplication::sendEvent(&view, &key);
        // The touched paragraph laid out again, as the next paint needs it.
        benchmark::DoNotOptimize(view.mirror().boundingRect(view.selectedRange().location));
        platform::DispatchQueue::main()->runUntilIdle();
        times.stop();
    }
    times.report(state.counters);
    state.counters["blocks_replayed"] = view.mirror().lastReplayedBlockCount();
}

void HeadlessViewKeystroke(benchmark::State &state) {
    const int paragraphCount = int(state.range(0));
    auto controller = SectionController::withSection(textViewBenchmarkNote(paragraphCount), nullptr);
    headlessediting::HeadlessEditor editing;
    editing.show(controller);
    const auto &view = editing.view;
    view->setSelectedRange(platform::Range(textViewBenchmarkMiddle(view->getTextStorage()->string(), paragraphCount), 0));
    benchmarksupport::KeystrokeTimes times;
    for (auto _ : state) {
        times.start();
        view->insertText(QStringLiteral("x"));
        benchmark::DoNotOptimize(view->getLayout().boundingRect(view->selectedRange().location));
        view->runMainQueue();
        times.stop();
    }
    times.report(state.counters);
}

void OpenNoteToFirstPaint(benchmark::State &state) {
    benchmarksupport::editorBenchmarkApplication();
    const int paragraphCount = int(state.range(0));
    const Section note = textViewBenchmarkNote(paragraphCount);
    for (auto _ : state) {
        SectionTextView view;
        view.resize(600, 800);
        auto editor = std::make_shared<SectionTextViewEditor>(std::make_shared<GenericSectionStyleSheet>());
        view.setSectionTextViewEditor(editor);
        auto controller = SectionController::withSection(note, nullptr);
        editor->setSectionController(controller);
        controller->populateTextViewWithViewSection();
        benchmark::DoNotOptimize(view.grab());
        state.PauseTiming();
        editor.reset();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(QtViewKeystroke)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(HeadlessViewKeystroke)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(OpenNoteToFirstPaint)->Arg(1000)->Unit(benchmark::kMillisecond);
