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
#include "Models/ParagraphStyle.h"
#include "Models/Section.h"
#include "Platform/Values/AttributedString.h"
#include "GeneratedExportNotes.h"

using namespace ondrix;

using exportbenchmarks::generatedNotes;

namespace {

const QString &generatedMarkdown() {
    // Converted once and kept, so the import and the cmark baseline read identical text.
    static const QString markdown = MarkdownSectionConverter().convert(generatedNotes());
    return markdown;
}

void markdownExport(benchmark::State &state) {
    MarkdownSectionConverter converter;
    for (auto _ : state)
        benchmark::DoNotOptimize(converter.data(generatedNotes()));
    // Counts notes, not paragraphs: 10 iterations give 20,000 items.
    state.SetItemsProcessed(state.iterations() * generatedNotes().size());
}

void markdownImport(benchmark::State &state) {
    // Prepared before the loop, so neither generating nor converting the notes counts in the
    // import's time.
    const QByteArray bytes = generatedMarkdown().toUtf8();
    MarkdownSectionConverter converter;
    for (auto _ : state)
        benchmark::DoNotOptimize(converter.sections(bytes));
    // The size is that of the UTF-8 bytes, as in the baseline, which makes the two throughputs
    // comparable.
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void cmarkGfmParseBaseline(benchmark::State &state) {
    const QByteArray bytes = generatedMarkdown().toUtf8();
    for (auto _ : state) {
        // No syntax extensions are attached to this parse, so it covers core Markdown only.
        cmark_node *document = cmark_parse_document(bytes.constData(), size_t(bytes.size()), CMARK_OPT_DEFAULT);
        benchmark::DoNotOptimize(document);
        // The caller owns the returned tree. Freeing it here keeps memory flat over the iterations
        // and counts the release in the time.
        cmark_node_free(document);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

} // namespace

BENCHMARK(markdownExport)->Unit(benchmark::kMillisecond);
BENCHMARK(markdownImport)->Unit(benchmark::kMillisecond);
BENCHMARK(cmarkGfmParseBaseline)->Unit(benchmark::kMillisecond);
