#include <benchmark/benchmark.h>
#include <QApplication>
#include <QImage>
#include <memory>
#include "Benchmarks/Sources/OndrixMacEditor/BenchmarkApplication.h"
#include "Models/ParagraphStyle.h"
#include "OndrixMacEditor/TextEditor/MacSectionStyleSheet.h"
#include "OndrixMacEditor/TextEditor/SectionTextView.h"
#include "OrvexFoundation/Caching/Cache.h"
#include "OrvexFoundation/Core/StringAttribute.h"
#include "Platform/Values/AttributedString.h"

// The style sheet's tokens and check boxes: making 1,000 tags with and
// without the shared image cache (every badge rendered anew without it), and
// painting a view of 200 checklist items with a tag each.

using namespace ondrix;

namespace {

platform::MutableAttributedString styleSheetTokenBenchmarkText(MacSectionStyleSheet &sheet, int items) {
    platform::MutableAttributedString text;
    for (int index = 0; index < items; ++index) {
        platform::MutableAttributedString item(QStringLiteral("item %1 for tag\n").arg(index));
        sheet.applyVisualAttributes(item, ParagraphStyle::checklist(0, index % 2 == 0));
        const QString label = QStringLiteral("tag");
        const qsizetype at = item.string().indexOf(label);
        sheet.addToken(TokenType::tag, item, orvex::StringAttribute(QStringLiteral("tag"), label), platform::Range(at, 3));
        sheet.insertCheckbox(item, index % 2 == 0);
        text.append(item);
    }
    return text;
}

void MakeTokens(benchmark::State &state) {
    benchmarksupport::editorBenchmarkApplication();
    const bool cached = state.range(0) != 0;
    for (auto _ : state) {
        const auto sheet = std::make_shared<MacSectionStyleSheet>();
        if (cached)
            sheet->setImageCache(std::make_shared<ScreenSectionStyleSheet::ImageCache>());
        for (int index = 0; index < 1000; ++index) {
            platform::MutableAttributedString text(QStringLiteral("a tag here"));
            sheet->addToken(TokenType::tag, text, orvex::StringAttribute(QStringLiteral("tag"), QStringLiteral("tag")),
                            platform::Range(2, 3));
            benchmark::DoNotOptimize(text.length());
        }
    }
    state.SetLabel(cached ? "image cache" : "no cache");
}

void PaintChecklistWithTokens(benchmark::State &state) {
    benchmarksupport::editorBenchmarkApplication();
    const auto sheet = std::make_shared<MacSectionStyleSheet>();
    sheet->setImageCache(std::make_shared<ScreenSectionStyleSheet::ImageCache>());
    SectionTextView view;
    view.resize(600, 4000);
    view.setAttributedString(styleSheetTokenBenchmarkText(*sheet, int(state.range(0))));
    QImage canvas(view.size(), QImage::Format_ARGB32_Premultiplied);
    view.render(&canvas);   // the first layout is not what is measured
    for (auto _ : state) {
        view.render(&canvas);
        benchmark::ClobberMemory();
    }
}

} // namespace

BENCHMARK(MakeTokens)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(PaintChecklistWithTokens)->Arg(200)->Unit(benchmark::kMillisecond);
