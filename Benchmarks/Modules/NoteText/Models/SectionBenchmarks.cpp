// Speed of comparing and merging notes.
//
// `Section ==` on a copy that still shares its storage decides at once,
// whatever the note's size; a copy with one character changed must compare
// field by field and paragraph by paragraph. The merge benchmark merges two
// versions of a 1,000-paragraph note, each with ten edited paragraphs.
#include <benchmark/benchmark.h>

#include <QString>
#include "Models/Section.h"
#include "Models/SectionMerge.h"
#include "OrvexFoundation/Merging/MergeContext.h"
#include "Platform/Values/AttributedString.h"
#include "Models/ParagraphStyle.h"

using namespace ondrix;

namespace {

Section noteWithParagraphs(qsizetype count) {
    QList<Paragraph> paragraphs;
    paragraphs.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        platform::MutableAttributedString text(QStringLiteral("Paragraph %1 of the note, with a few words to compare.").arg(i));
        // The range is a start and a length, so the nine characters of "Paragraph" become bold and
        // each text has two attribute runs.
        text.addAttribute(QStringLiteral("bold"), true, platform::Range(0, 9));
        Paragraph paragraph = Paragraph::withText(text, ParagraphStyle());
        paragraph.setPriority(float(i));
        paragraphs.append(paragraph);
    }
    Section section;
    section.setStoreIdentifier(QStringLiteral("PROJECT"));
    section.setParagraphs(paragraphs);
    return section;
}

/// Changes the text of one paragraph, keeping everything else.
Section withEditedParagraph(const Section &section, qsizetype index, const QString &insertion) {
    // This is a copy of the list, so the edits below leave the section passed in as it was. The
    // index must be in range and the paragraph's text must not be empty, since the insertion point
    // is its length minus one.
    QList<Paragraph> paragraphs = section.paragraphs();
    platform::MutableAttributedString text(paragraphs[index].contentText());
    // A range of length 0 replaces nothing, so the insertion goes in before the final full stop:
    // "compare." becomes "compare (own)." with " (own)".
    text.replaceCharacters(platform::Range(text.length() - 1, 0), insertion);
    paragraphs[index].setContentText(text);
    Section edited = section;
    edited.setParagraphs(paragraphs);
    return edited;
}

void sectionEqualitySharedStorage(benchmark::State &state) {
    const Section section = noteWithParagraphs(state.range(0));
    const Section copy = section;
    for (auto _ : state)
        benchmark::DoNotOptimize(copy == section);
}
BENCHMARK(sectionEqualitySharedStorage)->Arg(10)->Arg(100)->Arg(1000);

void sectionEqualityOneCharacterChanged(benchmark::State &state) {
    const Section section = noteWithParagraphs(state.range(0));
    // The last paragraph is the one changed, so a comparison from front to back meets the
    // difference only after passing all the equal paragraphs.
    const Section changed = withEditedParagraph(section, section.paragraphs().size() - 1, QStringLiteral("!"));
    for (auto _ : state)
        benchmark::DoNotOptimize(changed == section);
}
BENCHMARK(sectionEqualityOneCharacterChanged)->Arg(10)->Arg(100)->Arg(1000);

void sectionMergeTenEditsPerSide(benchmark::State &state) {
    const Section ancestor = noteWithParagraphs(1000);
    Section own = ancestor;
    Section counterpart = ancestor;
    // Each edit starts from the previous result, so ten accumulate per side. Own edits fall on
    // paragraphs 0, 97 up to 873, the counterpart's on 5, 94 up to 806. The two series share no
    // index, so no paragraph is edited on both sides, and both stay below 1,000.
    for (qsizetype edit = 0; edit < 10; ++edit) {
        own = withEditedParagraph(own, edit * 97, QStringLiteral(" (own)"));
        counterpart = withEditedParagraph(counterpart, edit * 89 + 5, QStringLiteral(" (counterpart)"));
    }
    for (auto _ : state) {
        // A new context for each round keeps one merge from leaving anything behind for the next.
        orvex::MergeContext context;
        SectionMergeResult result = own.merged(counterpart, ancestor, &context, std::nullopt);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(sectionMergeTenEditsPerSide)->Unit(benchmark::kMillisecond);

void sectionMergeTenEditsPerSideWithBranchChanges(benchmark::State &state) {
    const Section ancestor = noteWithParagraphs(1000);
    Section own = ancestor;
    Section counterpart = ancestor;
    BranchParagraphChanges changes;
    for (qsizetype edit = 0; edit < 10; ++edit) {
        own = withEditedParagraph(own, edit * 97, QStringLiteral(" (own)"));
        // The edits neither add nor move paragraphs, so the same index finds the edited one. Its
        // identifier goes into the set for its side, which must match the edits made here.
        changes.own.insert(own.paragraphs().at(edit * 97).identifier());
        counterpart = withEditedParagraph(counterpart, edit * 89 + 5, QStringLiteral(" (counterpart)"));
        changes.counterpart.insert(counterpart.paragraphs().at(edit * 89 + 5).identifier());
    }
    for (auto _ : state) {
        orvex::MergeContext context;
        SectionMergeResult result = own.merged(counterpart, ancestor, &context, changes);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(sectionMergeTenEditsPerSideWithBranchChanges)->Unit(benchmark::kMillisecond);

} // namespace
