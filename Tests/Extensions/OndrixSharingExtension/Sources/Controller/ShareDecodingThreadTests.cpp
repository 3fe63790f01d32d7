// Decoding runs its loads on worker threads while the controller is used on
// the main thread; every change of the controller's state must hop to the
// main queue. These run under ThreadSanitizer too.
#include <atomic>
#include <thread>
#include "ShareHarness.h"

using namespace ondrix;
using namespace sharetests;

TEST(ShareDecodingThreadTests, ItemsDecodedOnWorkerThreadsKeepTheirInputOrder) {
    ShareHarness harness;
    QList<platform::ExtensionItem> items;
    for (int index = 0; index < 12; ++index) {
        auto provider = platform::ItemProvider::create();
        // Later items finish first: their loads wait less.
        provider->registerItem(QStringLiteral("public.plain-text"),
                               [index](const platform::ItemProvider::ItemCompletion &completion) {
                                   std::this_thread::sleep_for(std::chrono::milliseconds(2 * (12 - index)));
                                   completion(QStringLiteral("item %1").arg(index), nullptr);
                               });
        items.append(itemWith({provider}));
    }
    harness.start(items);
    ASSERT_EQ(harness.controller->decodedItems().size(), 12);
    for (int index = 0; index < 12; ++index)
        EXPECT_EQ(harness.controller->decodedItems().at(index).description(), QStringLiteral("item %1").arg(index));
    EXPECT_EQ(harness.controller->activeDecodingSessions(), 0);
}

TEST(ShareDecodingThreadTests, InsertDuringDecodingNeitherRacesNorLosesItems) {
    ShareHarness harness;
    std::atomic<int> loads{0};
    QList<platform::ExtensionItem> items;
    for (int index = 0; index < 6; ++index) {
        auto provider = platform::ItemProvider::create();
        provider->registerItem(QStringLiteral("public.plain-text"),
                               [index, &loads](const platform::ItemProvider::ItemCompletion &completion) {
                                   std::this_thread::sleep_for(std::chrono::milliseconds(5 * index));
                                   ++loads;
                                   completion(QStringLiteral("part%1").arg(index), nullptr);
                               });
        items.append(itemWith({provider}));
    }
    harness.start(items);
    harness.chooseSeededNote();
    harness.port->moveInsertionPointToEndOfBody();
    harness.controller->insertSharedItems();
    EXPECT_EQ(loads.load(), 6);
    EXPECT_TRUE(harness.controller->hasInsertedContent());
    for (int index = 0; index < 6; ++index)
        EXPECT_TRUE(harness.bodyText().contains(QStringLiteral("part%1").arg(index))) << index;
}
