// Copying and pasting long note text through the body view's pasteboard
// side, on the headless view with the real editor and controller: the
// payload, the rich text and the plain text of a 500-paragraph selection,
// and reading that payload back into another note.
#include <benchmark/benchmark.h>
#include "Controllers/SectionList/SectionController.h"
#include "Models/Paragraph.h"
#include "Models/ParagraphStyle.h"
#include "Models/Section.h"
#include "Modules/Library/Controllers/SectionList/HeadlessEditing.h"
#include "NSItemProvider/PasteboardType.h"
#include "OndrixMacEditor/TextEditor/SectionTextViewPasteboard.h"
#include "OndrixMacEditor/TextEditor/SectionTextViewPasteboardHost.h"
#include "Support/Platform/MemoryPasteboard.h"
#include "Platform/Values/AttributedString.h"

using namespace ondrix;

namespace {

Section pasteBenchmarkNote(int paragraphCount, const QString &identifier) {
    QList<Paragraph> paragraphs;
    for (int index = 0; index < paragraphCount; ++index) {
        Paragraph paragraph = Paragraph::withText(
            platform::AttributedString(QStringLiteral("Paragraph %1 with a few words of ordinary text in it").arg(index)),
            index % 3 == 0 ? ParagraphStyle::list(ListStyle::bulleted, 1) : ParagraphStyle());
        paragraph.setIdentifier(identifier + QString::number(index));
        paragraph.setPriority(float(index));
        paragraphs.append(paragraph);
    }
    Section section;
    section.setIdentifier(identifier);
    section.setStoreIdentifier(QStringLiteral("S1"));
    section.setParagraphs(paragraphs);
    return section;
}

/// The host of a view that edits its text directly and asks nothing.
class PasteBenchmarkHost : public SectionTextViewPasteboardHost {
public:
    explicit PasteBenchmarkHost(headlessediting::HeadlessEditor &editing) : m_editing(editing) {}
    std::shared_ptr<SectionTextViewEditor> sectionTextViewEditor() const override { return m_editing.editor; }
    bool sectionIsSelected() const override { return true; }
    void resetTypingCounters() override {}
    platform::Pasteboard &generalPasteboard() override { return m_general; }
    void replaceCharactersForUserChange(platform::Range range, const platform::AttributedString &with) override {
        m_editing.editor->addParagraphEdits(range);
        m_editing.view->getTextStorage()->replaceCharacters(range, with);
        m_editing.view->setSelectedRange(platform::Range(range.location + with.length(), 0));
    }
    void deleteToBeginningOfLine() override {}
    bool forwardToNextResponder(const QString &) override { return false; }
    void beep() override {}
    bool controlKeyIsPressed() const override { return false; }
    bool confirmLargeAttachment(const QString &) override { return true; }
    bool confirmManyAttachments(qsizetype) override { return true; }

private:
    headlessediting::HeadlessEditor &m_editing;
    platform::MemoryPasteboard m_general;
};

struct PasteBenchmarkSession {
    std::shared_ptr<SectionController> controller;
    headlessediting::HeadlessEditor editing;
    PasteBenchmarkHost host{editing};
    SectionTextViewPasteboard pasteboard{host};

    PasteBenchmarkSession(int paragraphCount, const QString &identifier)
        : controller(SectionController::withSection(pasteBenchmarkNote(paragraphCount, identifier), nullptr)) {
        editing.show(controller);
    }
};

void copyLongSelection(benchmark::State &state) {
    PasteBenchmarkSession source(int(state.range(0)), QStringLiteral("A"));
    source.editing.view->setSelectedRange(source.editing.view->getTextStorage()->wholeRange());
    for (auto _ : state) {
        platform::MemoryPasteboard board;
        benchmark::DoNotOptimize(source.pasteboard.writeSelectionToPasteboard(board));
    }
}

void pasteLongNoteText(benchmark::State &state) {
    PasteBenchmarkSession source(int(state.range(0)), QStringLiteral("A"));
    source.editing.view->setSelectedRange(source.editing.view->getTextStorage()->wholeRange());
    platform::MemoryPasteboard board;
    source.pasteboard.writeSelectionToPasteboard(board);
    for (auto _ : state) {
        state.PauseTiming();
        PasteBenchmarkSession target(20, QStringLiteral("B"));
        target.editing.view->setSelectedRange(platform::Range(target.editing.view->getTextStorage()->length(), 0));
        state.ResumeTiming();
        benchmark::DoNotOptimize(target.pasteboard.readSelection(board, PasteboardType::sectionText()));
    }
}

} // namespace

BENCHMARK(copyLongSelection)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(pasteLongNoteText)->Arg(500)->Unit(benchmark::kMillisecond);
