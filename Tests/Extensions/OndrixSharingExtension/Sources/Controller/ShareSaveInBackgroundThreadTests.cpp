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

QStringList savedParagraphTexts(const Section &note) {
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
    EXPECT_EQ(savedParagraphTexts(*stored), (QStringList{QStringLiteral("First line"), QStringLiteral("Second line")}));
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

// Save in the "save your changes" alert (asked before the destination
// changes) is the same background save as Done's: the window shows its
// progress, Cancel stops it, and the new destination opens only once the
// note is written.
TEST(ShareSaveInBackgroundThreadTests, SavingEditsBeforeAChangeOfDestinationRunsInTheBackground) {
    for (const bool cancelled : {false, true}) {
        ShareHarness harness;
        harness.start({manyParagraphs()});
        harness.chooseSeededNote();
        harness.port->moveInsertionPointToEndOfBody();
        harness.controller->insertSharedItems();
        harness.body->runMainQueue();
        ASSERT_EQ(harness.controller->state(), ShareViewController::State::dirty);

        harness.alerts->answers = {0};   // Save
        bool continued = false;
        harness.controller->askToSaveEdits([&] { continued = true; });
        ASSERT_TRUE(harness.controller->isSaving()) << "the records are written in the background";
        EXPECT_FALSE(continued) << "the destination changes only once the note is written";
        ASSERT_FALSE(harness.port->saveProgress.isEmpty());
        EXPECT_EQ(harness.port->saveProgress.first(), std::optional<double>(0.0)) << "the progress shows";
        if (cancelled) {
            harness.controller->cancel();
            EXPECT_FALSE(harness.controller->isSaving());
            platform::DispatchQueue::main()->runUntilIdle();
            EXPECT_FALSE(continued) << "a cancelled save goes nowhere";
            EXPECT_EQ(harness.alerts->shown.size(), 1) << "a cancelled save is no failure";
            harness.finish();
            const std::optional<Section> stored = harness.storedNote();
            ASSERT_TRUE(stored);
            EXPECT_TRUE(stored->paragraphs().size() == 2 || stored->paragraphs().size() == 2 + shareSaveParagraphCount)
                << "the previous note or the whole new one, never a part";
            continue;
        }
        harness.waitForSave();
        EXPECT_TRUE(continued);
        EXPECT_EQ(harness.controller->state(), ShareViewController::State::saved);
        EXPECT_EQ(harness.port->saveProgress.last(), std::nullopt) << "the progress is gone";
        EXPECT_EQ(harness.context->completions(), 0) << "the request stays open for the next note";
        harness.finish();
        const std::optional<Section> stored = harness.storedNote();
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->paragraphs().size(), 2 + shareSaveParagraphCount);
    }
}
