// A typing session through the real editor, controller and refresh on the
// headless text view: keystrokes into the middle of a long note, each
// followed by a refresh of the text, as the host does after every edit.
#include <benchmark/benchmark.h>
#include <QElapsedTimer>
#include <algorithm>
#include <vector>
#include "Controllers/SectionList/SectionController.h"
#include "Models/Paragraph.h"
#include "Models/ParagraphStyle.h"
#include "Models/Section.h"
#include "Platform/Values/AttributedString.h"
#include "Modules/Library/Controllers/SectionList/HeadlessEditing.h"
#include "TextTransformation/Transformers/TransformContext.h"

using namespace ondrix;

namespace {

// Times single keystrokes in a long note and reports their median and 99th percentile rather than
// just the length of the session. A generated note is shown in a headless editor with the caret in
// its middle, then each character goes through the view, the controller, a text refresh and the
// main queue before its time is taken. Building the note and the editor happens while the
// benchmark's own timer is paused.
Section longNote(int paragraphCount) {
    QList<Paragraph> paragraphs;
    for (int index = 0; index < paragraphCount; ++index) {
        Paragraph paragraph = Paragraph::withText(
            platform::AttributedString(QStringLiteral("Paragraph %1 with a few words of ordinary text in it").arg(index)),
            ParagraphStyle());
        paragraph.setIdentifier(QStringLiteral("P%1").arg(index));
        paragraph.setPriority(float(index));
        paragraphs.append(paragraph);
    }
    Section section;
    section.setIdentifier(QStringLiteral("N1"));
    section.setStoreIdentifier(QStringLiteral("S1"));
    section.setParagraphs(paragraphs);
    return section;
}

void typingSession(benchmark::State &state) {
    const int paragraphCount = int(state.range(0));
    const int keystrokes = int(state.range(1));
    std::vector<double> milliseconds;
    for (auto _ : state) {
        state.PauseTiming();
        auto controller = SectionController::withSection(longNote(paragraphCount), nullptr);
        headlessediting::HeadlessEditor editing;
        editing.show(controller);
        const auto &view = editing.view;
        const QString text = view->getTextStorage()->string();
        // The space after the number makes the match exact: for 1,000 paragraphs it finds
        // "Paragraph 500 " and could not stop at a longer number such as 5000.
        qsizetype location = text.indexOf(QStringLiteral("Paragraph %1 ").arg(paragraphCount / 2));
        // Moves on to the line break that ends the paragraph, so typing extends the middle
        // paragraph. This needs a paragraph after it, hence at least two in the note.
        location = text.indexOf(QLatin1Char('\n'), location);
        view->setSelectedRange(platform::Range(location, 0));
        milliseconds.clear();
        state.ResumeTiming();

        const QString typed = QStringLiteral("the quick brown fox jumps over the lazy dog ");
        for (int stroke = 0; stroke < keystrokes; ++stroke) {
            QElapsedTimer timer;
            timer.start();
            // The phrase has 44 characters and starts over when used up; stroke 44 types its first
            // letter again.
            view->insertText(typed.at(stroke % typed.size()));
            controller->updateEditedDate();
            controller->refreshTextView(std::make_shared<TransformContext>());
            // Work posted to the main queue by the edit is run before the clock is read, so it
            // counts towards this keystroke and not the next.
            view->runMainQueue();
            milliseconds.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
    }
    std::sort(milliseconds.begin(), milliseconds.end());
    // Without keystrokes there is nothing to index, and size() - 1 would wrap round. With 1,000
    // sorted times the median is at index 500 and the 99th percentile at index 990.
    if (!milliseconds.empty()) {
        state.counters["median_ms"] = milliseconds.at(milliseconds.size() / 2);
        state.counters["p99_ms"] = milliseconds.at(std::min(milliseconds.size() - 1, milliseconds.size() * 99 / 100));
    }
}

} // namespace

BENCHMARK(typingSession)->Args({1000, 1000})->Iterations(1)->Unit(benchmark::kMillisecond);
