#include <benchmark/benchmark.h>

#include "Extensions/OndrixSharingExtension/Sources/Controller/ShareHarness.h"
#include "Support/TestSupport.h"

// Done on a note that received a share of 200 paragraphs and 5 files: the
// whole save (the note, every new paragraph and attachment record, the
// deletion sweep) and the hand-over, as a person waits for it.

namespace {

void DoneWithTwoHundredChangedParagraphsAndFiveAttachments(benchmark::State &state) {
    QStringList lines;
    for (int line = 0; line < 200; ++line)
        lines.append(QStringLiteral("Shared paragraph %1 with a few words in it").arg(line));
    for (auto _ : state) {
        state.PauseTiming();
        {
            sharetests::ShareHarness harness;
            QList<platform::ItemProviderPtr> files;
            for (int file = 0; file < 5; ++file) {
                const QString path = testsupport::writtenFile(
                    harness.m_folder.filePath(QStringLiteral("file%1.txt").arg(file)), QByteArray(4096, 'x'));
                files.append(platform::ItemProvider::withContentsOf(QUrl::fromLocalFile(path)));
            }
            harness.start({sharetests::textItem(lines.join(u'\n')), sharetests::itemWith(files)});
            harness.chooseSeededNote();
            harness.port->moveInsertionPointToEndOfBody();
            harness.insert();
            harness.body->runMainQueue();
            state.ResumeTiming();
            harness.done();
            state.PauseTiming();
            if (harness.context->completions() != 1)
                state.SkipWithError("the save failed");
            harness.finish();
        }
        state.ResumeTiming();
    }
}
BENCHMARK(DoneWithTwoHundredChangedParagraphsAndFiveAttachments)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
