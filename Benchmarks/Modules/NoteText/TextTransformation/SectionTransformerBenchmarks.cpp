// Speed of the section transformer as the editor uses it: refreshing the
// editor text after one paragraph changed (the goal is one frame, 16 ms, at
// 1,000 paragraphs), reading the text back with only that paragraph
// reported as edited, showing a whole note in empty text, and the
// attributes of typed text (`fullyStyledAttributes`), for notes of 100,
// 1,000 and 5,000 paragraphs of mixed styles with tags and links.
#include <benchmark/benchmark.h>

#include <QString>
#include "Models/InlineMetadata.h"
#include "Models/Paragraph.h"
#include "Models/Section.h"
#include "Platform/Values/AttributedString.h"
#include "Models/InlineMetadataText.h"
#include "Models/ParagraphStyle.h"
#include "TextTransformation/Sections/SectionTransformer.h"
#include "TextTransformation/StyleSheets/GenericSectionStyleSheet.h"

using namespace ondrix;
using platform::AttributedString;
using platform::MutableAttributedString;

namespace {

// Times the transformer on notes built in memory, whose content depends only on each paragraph's
// index, so every run gets the same text. The refresh and read-back benchmarks fill a view from
// the whole note before their loop, then pass a set holding one paragraph identifier. That
// identifier and the paragraph changed by `edited` are both found at size() / 2, and the two
// places must agree, or the refresh would be told of the wrong paragraph. Each benchmark has a
// transformer and style sheet of its own, so no state passes from one to another.
Paragraph mixedParagraph(int index) {
    MutableAttributedString text(QStringLiteral("Line %1 of the plan, with ").arg(index));
    MutableAttributedString tag(QStringLiteral("work"));
    // Marking the tag while it is still a separate string limits the metadata to the word "work";
    // the plain text appended around it gets none.
    addInlineMetadata(tag, InlineMetadata::tag(QStringLiteral("work"), std::nullopt, QStringLiteral("T%1").arg(index)),
                      tag.wholeRange());
    text.append(tag);
    text.append(AttributedString(QStringLiteral(" and a link to ")));
    MutableAttributedString link(QStringLiteral("the notes"));
    addInlineMetadata(link, InlineMetadata::link(QStringLiteral("https://example.com/notes")), link.wholeRange());
    text.append(link);
    text.append(AttributedString(QStringLiteral(" that need a look before Friday.")));
    // Body stands at both ends of the list, so two of every five indexes are body text. Index 7
    // gives 7 % 5 = 2, a numbered list item.
    static const QList<ParagraphStyle> styles{ParagraphStyle::body(0), ParagraphStyle::list(ListStyle::bulleted, 0),
                                              ParagraphStyle::list(ListStyle::numbered, 1),
                                              ParagraphStyle::checklist(0, false), ParagraphStyle::body(0)};
    // Indexes 0, 50, 100 and so on become headings. They are also multiples of 5, so they replace
    // only the first body entry and leave the share of list items unchanged.
    Paragraph paragraph = Paragraph::withText(
        text, index % 50 == 0 ? ParagraphStyle::heading(HeadingLevel::heading2) : styles.at(index % styles.size()));
    // The sets of changed paragraphs name them by this identifier, so it must be unique within a
    // note.
    paragraph.setIdentifier(QStringLiteral("PARAGRAPH-%1").arg(index));
    paragraph.setPriority(float(index));
    return paragraph;
}

Section noteWith(int count) {
    QList<Paragraph> paragraphs;
    paragraphs.reserve(count);
    for (int index = 0; index < count; ++index)
        paragraphs.append(mixedParagraph(index));
    Section section;
    section.setParagraphs(paragraphs);
    return section;
}

// The note with its middle paragraph's text changed.
Section edited(const Section &note, int round) {
    QList<Paragraph> paragraphs = note.paragraphs();
    // The non-const access detaches the list from the one the note shares, so the original note
    // stays as it was. The note needs at least one paragraph. For 100, 1,000 and 5,000 paragraphs
    // the middle is index 50, 500 or 2,500, so the edited paragraph is a heading in each case.
    Paragraph &middle = paragraphs[paragraphs.size() / 2];
    MutableAttributedString text(middle.contentText());
    // Relies on the text starting with the four letters "Line". Both words have the same length,
    // so the text after them keeps its position, tag and link included.
    text.replaceCharacters(platform::Range(0, 4), round % 2 ? QStringLiteral("Item") : QStringLiteral("Line"));
    middle.setContentText(text);
    Section changed = note;
    changed.setParagraphs(paragraphs);
    return changed;
}

void BM_RefreshAfterOneParagraphEdit(benchmark::State &state) {
    const Section note = noteWith(int(state.range(0)));
    SectionTransformer transformer(std::make_shared<GenericSectionStyleSheet>());
    MutableAttributedString view;
    transformer.transformToView(note, view, std::nullopt);
    const QSet<QString> changed{note.paragraphs().at(note.paragraphs().size() / 2).identifier()};
    int round = 0;
    for (auto _ : state) {
        // The first pass has round 1 and writes "Item" over the "Line" in the view, the second
        // writes "Line" again, so each pass brings a real change. Making the edited note happens
        // inside the loop and counts towards the measured time.
        transformer.transformToView(edited(note, ++round), view, changed);
        benchmark::DoNotOptimize(view.length());
    }
}
BENCHMARK(BM_RefreshAfterOneParagraphEdit)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_ReadBackAfterOneParagraphEdit(benchmark::State &state) {
    const Section note = noteWith(int(state.range(0)));
    SectionTransformer transformer(std::make_shared<GenericSectionStyleSheet>());
    MutableAttributedString view;
    transformer.transformToView(note, view, std::nullopt);
    const QString middle = note.paragraphs().at(note.paragraphs().size() / 2).identifier();
    for (auto _ : state) {
        // Built anew in each pass, so every read starts with exactly the middle identifier
        // reported. The view itself is never edited here.
        std::optional<QSet<QString>> reported = QSet<QString>{middle};
        const Section back = transformer.transformFromView(view, note, reported);
        benchmark::DoNotOptimize(back.paragraphs().size());
    }
}
BENCHMARK(BM_ReadBackAfterOneParagraphEdit)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_FullPopulation(benchmark::State &state) {
    const Section note = noteWith(int(state.range(0)));
    SectionTransformer transformer(std::make_shared<GenericSectionStyleSheet>());
    for (auto _ : state) {
        // A new view for each pass keeps the text of the previous pass out of the measurement;
        // creating and destroying it is timed as well.
        MutableAttributedString view;
        transformer.transformToView(note, view, std::nullopt);
        benchmark::DoNotOptimize(view.length());
    }
}
BENCHMARK(BM_FullPopulation)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_FullyStyledAttributes(benchmark::State &state) {
    SectionTransformer transformer(std::make_shared<GenericSectionStyleSheet>());
    const QVariantMap partial{{QStringLiteral("bold"), true}};
    for (auto _ : state)
        benchmark::DoNotOptimize(transformer.fullyStyledAttributes(partial).size());
}
BENCHMARK(BM_FullyStyledAttributes)->Unit(benchmark::kMicrosecond);

} // namespace
