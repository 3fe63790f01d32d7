// Markdown export and import of 2,000 generated notes (headings, lists,
// checklists, code, inline styles and links), beside cmark-gfm parsing the
// same text: the import should stay within twice the baseline.
#include <benchmark/benchmark.h>
#include <cmark-gfm.h>
#include <QRandomGenerator>
#include "ImportExport/Markdown/MarkdownSectionConverter.h"
#include "Models/InlineMetadata.h"
#include "Models/InlineStyle.h"
#include "Models/Paragraph.h"
#include "Models/Section.h"
#include "Platform/Values/AttributedString.h"

using namespace ondrix;

namespace {

// Builds one fixed set of notes and uses it for timing both directions of the converter and a
// plain cmark-gfm parse. Paragraphs come from a seeded generator, are grouped into notes once, and
// are turned into one Markdown text that the import and the baseline both read. The notes and the
// text live in function-local statics, so the benchmarks share them and whichever asks first
// builds them. The order of the random draws is part of the data: an added or moved draw changes
// the paragraphs after it.
Paragraph generatedParagraph(QRandomGenerator &random, int index) {
    platform::MutableAttributedString text(QStringLiteral("Item %1 with some bold words, a link and plain text after it").arg(index));
    text.addAttribute(rawValue(InlineStyle::bold), true, platform::Range(10, 14));
    const orvex::StringAttribute link = InlineMetadata::link(QStringLiteral("https://example.org/%1").arg(index)).stringAttributeValue();
    text.addAttribute(link.key(), link.value(), platform::Range(28, 4));
    ParagraphStyle style;
    // A draw of 5 takes the default branch and leaves the style plain, so about one paragraph in
    // six is ordinary text.
    switch (random.bounded(6)) {
    case 0: style = ParagraphStyle::heading(HeadingLevel::heading2); break;
    case 1: style = ParagraphStyle::list(ListStyle::numbered, random.bounded(2)); break;
    case 2: style = ParagraphStyle::list(ListStyle::bulleted, random.bounded(2)); break;
    case 3: style = ParagraphStyle::checklist(0, random.bounded(2) == 1); break;
    case 4: style = ParagraphStyle::preformatted(PreformattedContentType::text, 0); break;
    default: break;
    }
    return Paragraph::withText(text, style);
}

const QList<Section> &generatedNotes() {
    static const QList<Section> notes = [] {
        // The constant seed gives the same notes in every run, which keeps timings comparable
        // between builds.
        QRandomGenerator random(43);
        QList<Section> result;
        // 2,000 notes of 12 paragraphs make 24,000 paragraphs in all.
        for (int index = 0; index < 2000; ++index) {
            Section note;
            note.setTitle(QStringLiteral("Note %1").arg(index));
            QList<Paragraph> paragraphs;
            for (int line = 0; line < 12; ++line)
                paragraphs.append(generatedParagraph(random, line));
            note.setParagraphs(paragraphs);
            result.append(note);
        }
        return result;
    }();
    return notes;
}

const QString &generatedMarkdown() {
    static const QString markdown = MarkdownSectionConverter().convert(generatedNotes());
    return markdown;
}

void markdownExport(benchmark::State &state) {
    MarkdownSectionConverter converter;
    for (auto _ : state)
        benchmark::DoNotOptimize(converter.data(generatedNotes()));
    state.SetItemsProcessed(state.iterations() * generatedNotes().size());
}

void markdownImport(benchmark::State &state) {
    // The UTF-8 bytes are made before the loop, so neither the export nor the encoding counts as
    // import time.
    const QByteArray bytes = generatedMarkdown().toUtf8();
    MarkdownSectionConverter converter;
    for (auto _ : state)
        benchmark::DoNotOptimize(converter.sections(bytes));
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void cmarkGfmParseBaseline(benchmark::State &state) {
    const QByteArray bytes = generatedMarkdown().toUtf8();
    for (auto _ : state) {
        cmark_node *document = cmark_parse_document(bytes.constData(), size_t(bytes.size()), CMARK_OPT_DEFAULT);
        benchmark::DoNotOptimize(document);
        // Each parse returns a tree the caller owns. Freeing it inside the loop keeps memory flat
        // over many iterations, and the baseline's time includes the release.
        cmark_node_free(document);
    }
    // The same byte count as in the import, so the two throughput figures can be compared
    // directly.
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

} // namespace

BENCHMARK(markdownExport)->Unit(benchmark::kMillisecond);
BENCHMARK(markdownImport)->Unit(benchmark::kMillisecond);
BENCHMARK(cmarkGfmParseBaseline)->Unit(benchmark::kMillisecond);
