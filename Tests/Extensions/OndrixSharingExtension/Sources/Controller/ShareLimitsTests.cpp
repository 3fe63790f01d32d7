// What one share may bring in is bounded: past the number of attachments or
// the total size nothing of it is taken, and the user is told why.
#include <QFile>
#include <mutex>
#include "ShareHarness.h"

using namespace ondrix;
using namespace sharetests;

TEST(ShareLimitsTests, AShareBeyondItsLimitsIsRefusedWithTheReason) {
    ShareHarness sizes;
    QFile huge(sizes.m_folder.filePath(QStringLiteral("huge.bin")));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    // One byte past the limit, so the smallest total that must be refused. Setting the length is
    // enough, with no data written.
    ASSERT_TRUE(huge.resize(ShareViewController::maximumSharedTotalSize + 1));   // sparse
    huge.close();
    QList<platform::ItemProviderPtr> tooMany;
    // The bound is inclusive, which gives one provider more than the limit: the "1001 items"
    // expected below means indexes 0 to 1000 against a limit of 1000.
    for (qsizetype index = 0; index <= ShareViewController::maximumSharedAttachmentCount; ++index)
        tooMany.append(linkProvider(QStringLiteral("https://example.org/%1").arg(index)));

    const struct {
        const char *name;
        QList<platform::ExtensionItem> items;
        const char *reason;
    } cases[] = {
        {"one attachment too many", {itemWith(tooMany)}, "1001 items"},
        {"one byte too many", {itemWith({platform::ItemProvider::withContentsOf(QUrl::fromLocalFile(huge.fileName()))})},
         "more than 4 GB"},
    };
    for (const auto &c : cases) {
        ShareHarness harness;
        // Set before start, because the refusal is shown while the share is starting and needs an
        // answer there.
        harness.alertAnswersAtStart = {0};
        harness.start(c.items);
        ASSERT_EQ(harness.alerts->shown.size(), 1) << c.name;
        EXPECT_EQ(harness.alerts->shown.first().message, QStringLiteral("Too much was shared")) << c.name;
        EXPECT_TRUE(harness.alerts->shown.first().information.contains(QLatin1String(c.reason)))
            << c.name << ": " << harness.alerts->shown.first().information.toStdString();
        // The whole share is refused, not cut down to what would fit: the first 1000 links are
        // dropped too.
        EXPECT_TRUE(harness.controller->decodedItems().isEmpty()) << c.name;
        EXPECT_EQ(harness.port->lastStatus().kind, SharedItemsStatus::Kind::noItems) << c.name;
    }
}

// Done while the items are still being read asks first: waiting keeps the
// request open, so the items can still be inserted; saving without them is
// the user's choice.
TEST(ShareLimitsTests, DoneWhileReadingAsksWhetherToWait) {
    // Answer 0 waits for the items, answer 1 saves without them.
    for (const int answer : {0, 1}) {
        ShareHarness harness;
        // The provider below answers only when the test calls its completion, so the harness must
        // not settle as part of start.
        harness.settleAfterStart = false;
        std::mutex mutex;
        platform::ItemProvider::ItemCompletion parked;
        auto slow = platform::ItemProvider::create();
        // The completion is kept instead of called, which holds the item in its reading state. The
        // mutex covers a request arriving on another thread than the test's.
        slow->registerItem(QStringLiteral("public.plain-text"), [&](platform::ItemProvider::ItemCompletion completion) {
            const std::lock_guard lock(mutex);
            parked = std::move(completion);
        });
        harness.start({itemWith({slow})});
        // Done must come while a read is really pending, and both branches below call the parked
        // completion, so it has to be there first.
        platform::DispatchQueue::main()->runUntil([&] {
            const std::lock_guard lock(mutex);
            return bool(parked);
        });
        harness.chooseSeededNote();
        harness.editTitle(QStringLiteral("Renamed"));
        harness.alerts->answers = {answer};
        harness.done();
        ASSERT_EQ(harness.alerts->shown.size(), 1) << answer;
        EXPECT_EQ(harness.alerts->shown.first().message, QStringLiteral("The shared items are still being read"));
        // The renamed note is saved and the request completed at once only for answer 1; waiting
        // leaves the count at 0.
        EXPECT_EQ(harness.context->completions(), answer == 1 ? 1 : 0) << answer;
        if (answer == 0) {
            {
                // The lock is held for the call alone and is released before settle runs.
                const std::lock_guard lock(mutex);
                parked(QStringLiteral("slow words"), nullptr);
            }
            harness.settle();
            harness.insert();
            harness.waitForSave();
            harness.done();
            EXPECT_EQ(harness.context->completions(), 1);
            // The count is still the one alert from the first Done.
            EXPECT_EQ(harness.alerts->shown.size(), 1) << "nothing more is asked once the items are read";
            harness.finish();
            EXPECT_EQ(harness.storedNote()->paragraphs().last().contentText().string(), QStringLiteral("slow words"));
        } else {
            // The item arrives after the request has completed, while the harness still exists.
            const std::lock_guard lock(mutex);
            parked(QStringLiteral("late"), nullptr);
        }
    }
}
