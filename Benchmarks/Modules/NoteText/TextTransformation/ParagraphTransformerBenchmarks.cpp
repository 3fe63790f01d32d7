// Speed of the attribute-transformer chain, which the editor runs on every
// keystroke for the edited paragraph.
//
// One paragraph of 200 characters with five inline runs (a tag, a person, a
// link, a bold run and an inline attachment) goes to the editor and back
// through the nineteen default transformers; then a note of 1,000 such
// paragraphs, each paragraph with its own pass as the section transformer
// makes them; then the same note with the compiled-pattern cache turned
// off, which shows what compiling each transformer's patterns anew costs.
#include <benchmark/benchmark.h>

#include <QString>
#include "Models/InlineMetadata.h"
#include "Models/Paragraph.h"
#include "Platform/Values/AttributedString.h"
#include "Platform/Text/RegularExpressionCache.h"
#include "Models/InlineMetadataText.h"
#include "Models/ParagraphStyle.h"
#include "TextTransformation/StyleSheets/GenericSectionStyleSheet.h"
#include "TextTransformation/Transformers/ParagraphTransformer.h"

using namespace ondrix;
using platform::AttributedString;
using platform::MutableAttributedString;

namespace {

AttributedString run(const QString &text, const InlineMetadata &metadata) {
    MutableAttributedString string(text);
    addInlineMetadata(string, metadata, string.wholeRange());
    return string;
}

Paragraph sampleParagraph(int index) {
    MutableAttributedString text(QStringLiteral("Plan the week with "));
    text.append(run(QStringLiteral("team"), InlineMetadata::tag(QStringLiteral("team"), std::nullopt, QStringLiteral("T%1").arg(index))));
    text.append(AttributedString(QStringLiteral(" and ask ")));
    text.append(run(QStringLiteral("ada"), InlineMetadata::person(QStringLiteral("ada"), QStringLiteral("P%1").arg(index), std::nullopt)));
    text.append(AttributedString(QStringLiteral(" about the draft on ")));
    text.append(run(QStringLiteral("the wiki"), InlineMetadata::link(QStringLiteral("https://example.com/wiki"))));
    text.append(AttributedString(QStringLiteral(", then read ")));
    const InlineMetadata::AttachmentInfo info(QStringLiteral("A%1").arg(index), QStringLiteral("BLOB"), QStringLiteral("notes.pdf"),
                                              std::nullopt, Attachment::DisplayStyle::inline_,
                                              Attachment::DisplaySize::large, true, std::nullopt, 100);
    text.append(run(QStringLiteral("notes.pdf"), InlineMetadata::attachment(info)));
    MutableAttributedString tail(QStringLiteral(" before the meeting and write down what is still open for the next "
                                                "sprint, so nothing gets lost between the two."));
    tail.addAttribute(QStringLiteral("bold"), true, platform::Range(1, 6));
    text.append(tail);
    Paragraph paragraph = Paragraph::withText(text, ParagraphStyle::body(0));
    paragraph.setIdentifier(QStringLiteral("PARAGRAPH-%1").arg(index));
    paragraph.setPriority(float(index));
    return paragraph;
}

void roundTrip(const QList<Paragraph> &paragraphs, benchmark::State &state) {
    const auto sheet = std::make_shared<GenericSectionStyleSheet>();
    for (auto _ : state) {
        for (qsizetype index = 0; index < paragraphs.size(); ++index) {
            ParagraphTransformer pipeline(sheet, ParagraphTransformer::defaultAttributeTransformers(sheet));
            const MutableAttributedString view = pipeline.transformToView(
                paragraphs.at(index), std::span<const Paragraph>(paragraphs.constData(), index));
            benchmark::DoNotOptimize(pipeline.transformFromView(view));
        }
    }
    state.SetItemsProcessed(state.iterations() * paragraphs.size());
}

void BM_OneParagraphToViewAndBack(benchmark::State &state) {
    const Paragraph paragraph = sampleParagraph(0);
    state.counters["characters"] = double(paragraph.contentText().length());
    roundTrip({paragraph}, state);
}
BENCHMARK(BM_OneParagraphToViewAndBack)->Unit(benchmark::kMicrosecond);

QList<Paragraph> sampleNote() {
    QList<Paragraph> paragraphs;
    for (int index = 0; index < 1000; ++index)
        paragraphs.append(sampleParagraph(index));
    return paragraphs;
}

void BM_ThousandParagraphNoteToViewAndBack(benchmark::State &state) {
    roundTrip(sampleNote(), state);
}
BENCHMARK(BM_ThousandParagraphNoteToViewAndBack)->Unit(benchmark::kMillisecond);

void BM_ThousandParagraphNoteWithoutPatternCache(benchmark::State &state) {
    platform::setRegularExpressionCachingEnabled(false);
    roundTrip(sampleNote(), state);
    platform::setRegularExpressionCachingEnabled(true);
}
BENCHMARK(BM_ThousandParagraphNoteWithoutPatternCache)->Unit(benchmark::kMillisecond);

} // namespace
