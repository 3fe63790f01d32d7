// Rich-text export: RTF of 2,000 generated notes (headings, lists,
// checklists, code, inline styles and links), and an RTFD package of notes
// with 50 large pictures embedded (each decoded, scaled to 800 pixels and
// written as JPEG), with the process's peak memory beside the time.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include "ImportExport/RichText/RichTextSectionConverter.h"
#include "Models/InlineMetadata.h"
#include "Models/InlineMetadataText.h"
#include "Models/InlineStyle.h"
#include "Models/Paragraph.h"
#include "Models/ParagraphStyle.h"
#include "Models/Section.h"
#include "Modules/NoteText/TextTransformation/ScreenStyleSheets/ScreenStyleSheetDouble.h"
#include "Platform/Images/Image.h"
#include "Platform/TextStyles/RichTextWriter.h"
#include "GeneratedExportNotes.h"
#include "Platform/TextStyles/TextAttachment.h"
#include "TextTransformation/StyleSheets/ReadableBlobRepository.h"
#include "Platform/Values/AttributedString.h"

using namespace ondrix;

namespace {


double peakMemoryMegabytes() {
    rusage usage{};
    // Linux gives ru_maxrss in KiB, so 524,288 becomes 512. It is the highest value since the
    // process started and never falls, so a benchmark also reports peaks reached by those that ran
    // before it.
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

void richTextExport(benchmark::State &state) {
    auto styleSheet = std::make_shared<transformertest::RichTextStyleSheetDouble>();
    // The generated notes hold no attachments, so this run measures text and styles alone.
    RichTextSectionConverter converter(styleSheet, RichTextAttachmentPresentation::excluded);
    for (auto _ : state)
        benchmark::DoNotOptimize(converter.data(exportbenchmarks::generatedNotes()));
    state.SetItemsProcessed(state.iterations() * exportbenchmarks::generatedNotes().size());
    state.counters["peakMB"] = peakMemoryMegabytes();
}

/// Blob identifiers to the pictures of a scratch folder.
class RichTextBenchmarkRepository final : public ReadableBlobRepository {
public:
    explicit RichTextBenchmarkRepository(QString folder) : m_folder(std::move(folder)) {}
    std::optional<QUrl> fileURL(const QString &forBlobIdentifiedBy) override {
        // Only joins folder and identifier, without looking whether the file exists: an identifier
        // "IMG" leads to the file IMG in the folder. The identifiers used must therefore equal the
        // file names written there.
        return QUrl::fromLocalFile(m_folder + QLatin1Char('/') + forBlobIdentifiedBy);
    }

private:
    QString m_folder;
};

void richTextPackageOfLargeImages(benchmark::State &state) {
    // Declared first and so destroyed last: the repository keeps only the path, and the picture
    // must stay on disk until the loop has ended.
    QTemporaryDir folder;
    // One 4000 × 3000 picture written once, shown by 50 attachments.
    const std::optional<QByteArray> png = platform::Image::filled(4000, 3000, 0x3366CC).pngData();
    QFile file(folder.filePath(QStringLiteral("IMG")));
    // The order matters: png is tested before it is dereferenced, and the file is opened before it
    // is written. A short write counts as a failure too, since write returns the number of bytes
    // taken.
    if (!png || !file.open(QIODevice::WriteOnly) || file.write(*png) != png->size()) {
        state.SkipWithError("cannot write the picture");
        return;
    }
    // Closing flushes the buffered bytes, so whoever opens the file by its path finds the whole
    // picture.
    file.close();
    auto styleSheet = std::make_shared<transformertest::RichTextStyleSheetDouble>();
    RichTextSectionConverter converter(styleSheet, RichTextAttachmentPresentation::embedded);
    converter.setIncludeSectionTitleAndDate(false);
    auto repository = std::make_shared<RichTextBenchmarkRepository>(folder.path());
    // The converter was given this same style sheet, so the repository must be set before the loop
    // applies the attachments.
    styleSheet->setReadableBlobRepository(repository);
    platform::MutableAttributedString body;
    for (int index = 0; index < 50; ++index) {
        platform::MutableAttributedString run(platform::attributedStringWithAttachment(std::make_shared<platform::TextAttachment>()));
        // Each attachment has its own identifier, A0 to A49, but all name the blob IMG, which the
        // repository turns into the one file.
        const InlineMetadata::AttachmentInfo info(QStringLiteral("A%1").arg(index), QStringLiteral("IMG"),
                                                 QStringLiteral("Picture %1").arg(index), std::nullopt,
                                                 Attachment::DisplayStyle::fullWidth, Attachment::DisplaySize::large,
                                                 true, QStringLiteral("picture.png"), quint64(png->size()));
        // The metadata must cover the whole attachment run before it is appended, as this is what
        // ties the run to its blob.
        addInlineMetadata(run, InlineMetadata::attachment(info), run.wholeRange());
        body.append(run);
    }
    for (auto _ : state) {
        // The presentation is applied to the text in place, so each iteration starts from a copy
        // and body keeps its unprocessed attachments.
        platform::MutableAttributedString text(body);
        converter.applyAttachmentPresentation(text);
        benchmark::DoNotOptimize(platform::richTextPackage(text));
    }
    // Items are pictures here; the 50 must match the number of runs appended to body.
    state.SetItemsProcessed(state.iterations() * 50);
    state.counters["peakMB"] = peakMemoryMegabytes();
}

} // namespace

// Benchmarks run in the order they are registered. The plain export goes first, so its peak memory
// does not include the large pictures.
BENCHMARK(richTextExport)->Unit(benchmark::kMillisecond);
BENCHMARK(richTextPackageOfLargeImages)->Unit(benchmark::kMillisecond)->Iterations(1);
