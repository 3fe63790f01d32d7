// Done writes the note's records on a worker thread while the window keeps
// answering and shows how far the save is; Cancel stops it between two
// records, and the store keeps the whole previous note. These run under
// ThreadSanitizer too.
#include "ShareHarness.h"

using namespace ondrix;
using namespace sharetests;

namespace {

/// A share large enough that its save takes many records: a note of this
/// many paragraphs.
constexpr int shareSaveParagraphCount = 3000;

platform::ExtensionItem manyParagraphs() {
    QStringList lines;
    for (int line = 0; line < shareSaveParagraphCount; ++line)
        lines.append(QStringLiteral("Shared paragraph %1 with a few words in it").arg(line));
    return textItem(lines.join(u'\n'));
}

QStringList paragraphTexts(const Section &note) {
    QStringList texts;
    for (const Paragraph &each : note.paragraphs())
        texts.append(each.contentText().string());
    return texts;
}

std::optional<double> largestProgress(const RecordingPort &port) {
    std::optional<double> largest;
    for (const std::optional<double> &each : port.saveProgress)
        if (each && (!largest || *each > *largest))
            largest = each;
    return largest;
}

} // namespace

TEST(ShareSaveInBackgroundThreadTests, CancelDuringTheSaveLeavesTheStoreUnchanged) {
    ShareHarness harness;
    harness.start({manyParagraphs()});
    harness.chooseSeededNote();
    harness.port->moveInsertionPointToEndOfBody();
    harness.controller->insertSharedItems();
    harness.editTitle(QStringLiteral("Renamed"));
    harness.body->runMainQueue();

    harness.controller->done();
    ASSERT_TRUE(harness.controller->isSaving()) << "the records are written in the background";
    // The main thread goes on while the worker writes: wait until the window
    // has shown some progress, then press Cancel.
    ASSERT_TRUE(platform::DispatchQueue::main()->runUntil([&] {
        const std::optional<double> shown = largestProgress(*harness.port);
        return shown && *shown > 0;
    }));
    harness.controller->done();   // pressed again: ignored while the save runs
    harness.controller->cancel();

    EXPECT_FALSE(harness.controller->isSaving()) << "Cancel returns once the write has stopped";
    EXPECT_EQ(harness.context->completions(), 1) << "the request ends";
    ASSERT_FALSE(harness.port->saveProgress.isEmpty());
    EXPECT_EQ(harness.port->saveProgress.last(), std::nullopt) << "the progress is gone";
    EXPECT_LT(*largestProgress(*harness.port), 1.0) << "the save stopped before its end";
    platform::DispatchQueue::main()->runUntilIdle();
    EXPECT_TRUE(harness.alerts->shown.isEmpty()) << "a cancelled save is no failure";
    harness.finish();

    // Nothing of the save stayed: the previous note, whole.
    const std::optional<Section> stored = harness.storedNote();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->title(), QStringLiteral("Groceries"));
    EXPECT_EQ(paragraphTexts(*stored), (QStringList{QStringLiteral("First line"), QStringLiteral("Second line")}));
}

TEST(ShareSaveInBackgroundThreadTests, DoneShowsTheProgressAndCompletesOnceWritten) {
    ShareHarness harness;
    harness.start({manyParagraphs()});
    harness.chooseSeededNote();
    harness.port->moveInsertionPointToEndOfBody();
    harness.controller->insertSharedItems();
    harness.body->runMainQueue();

    harness.controller->done();
    EXPECT_EQ(harness.context->completions(), 0) << "nothing completes before the note is written";
    harness.waitForSave();
    EXPECT_EQ(harness.context->completions(), 1);
    const QList<std::optional<double>> shown = harness.port->saveProgress;
    ASSERT_GE(shown.size(), 3) << "start, some steps, end";
    EXPECT_EQ(shown.first(), std::optional<double>(0.0));
    EXPECT_EQ(shown.last(), std::nullopt);
    for (qsizetype index = 1; index + 1 < shown.size(); ++index) {
        ASSERT_TRUE(shown.at(index)) << index;
        EXPECT_GE(*shown.at(index), *shown.at(index - 1)) << "the progress only grows";
    }
    harness.finish();

    const std::optional<Section> stored = harness.storedNote();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->paragraphs().size(), 2 + shareSaveParagraphCount);
}
