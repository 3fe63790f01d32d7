/*
 * Drives the database service's handling of stores directly: looking one up with or without making
 * it, and deciding which store updates deserve a run. Each test gets a fresh library in a
 * temporary folder, with the store manager as its one component and the UI database as its one
 * service. A replaced update run counts the updates that get past the skip rule, so no real import
 * is needed to see the decision.
 */
#include <QTemporaryDir>
#include <atomic>
#include "LibraryManager/Components/BucketManager/Store.h"
#include "LibraryManager/Components/BucketManager/StoreManager.h"
#include "LibraryManager/Components/BucketManager/StoreUpdateInfo.h"
#include "LibraryManager/LibraryComponentRegistry.h"
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/RootsConfiguration.h"
#include "LibraryManager/Services/UIDatabase/UIDatabase.h"
#include "Support/TestSupport.h"

using namespace ondrix;

namespace {

class UIDatabaseStoreTests : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scratch.isValid());
        const QUrl root = QUrl::fromLocalFile(scratch.path());
        manager = LibraryManager::create(RootsConfiguration::custom(root, root),
                                         QList<LibraryComponentType>{LibraryComponentType::storeManager},
                                         QList<LibraryServiceType>{LibraryServiceType::uiDatabase},
                                         LibraryComponentRegistry::standard());
        manager->setup();
        database = manager->uiDatabase();
        ASSERT_TRUE(database);
        // The database is woken and started by itself, after the manager's setup has provided it;
        // awake comes before start, the order a whole library follows.
        database->awake();
        database->start(false);
    }

    // A library is torn down before it goes: store work still queued
    // would otherwise reach for the manager after it is gone. Some tests
    // leave an edit that cannot be stored on purpose; its failed last save
    // is not what they check.
    void TearDown() override {
        // GoogleTest calls TearDown even when SetUp stopped at a failed assertion, and the manager
        // is still null if the scratch folder was invalid.
        if (!manager)
            return;
        manager->waitUntilFinished();
        try {
            manager->tearDown();
        } catch (const std::exception &) {
        }
    }

    static StoreUpdateInfo update(const QString &store, SourceTypes sources) {
        return StoreUpdateInfo(store, StoreType::document, orvex::Timestamp(), orvex::Timestamp(), {}, sources, std::nullopt);
    }

    // Declared first and so destroyed last: the folder outlives the test's own references to the
    // manager and the database.
    QTemporaryDir scratch;
    std::shared_ptr<LibraryManager> manager;
    std::shared_ptr<UIDatabase> database;
};

} // namespace

TEST_F(UIDatabaseStoreTests, StoresAreMadeOnlyWhenAskedTo) {
    // The null result alone would not show that nothing was created, so the store manager is asked
    // as well.
    EXPECT_EQ(database->store(QStringLiteral("S1"), false), nullptr);
    EXPECT_FALSE(database->storeManager()->storeExists(QStringLiteral("S1")));
    const std::shared_ptr<Store> made = database->store(QStringLiteral("S1"), true);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->identifier(), QStringLiteral("S1"));
    EXPECT_TRUE(database->storeManager()->storeExists(QStringLiteral("S1")));
}

TEST_F(UIDatabaseStoreTests, OnlyApplicationUpdatesOfTrackedStoresAreSkipped) {
    const std::shared_ptr<Store> store = database->store(QStringLiteral("S1"), true);
    database->addTrackedStoreIdentifier(QStringLiteral("S1"));
    // Atomic, so the count holds whichever thread the run is called on.
    std::atomic<int> runs = 0;
    database->setUpdateRun([&](UIDatabase &, const std::shared_ptr<Store> &, const StoreUpdateInfo &,
                               LibraryService::CompletionHandler done) {
        ++runs;
        done(nullptr);
    });
    bool answered = false;
    database->processUpdate(store, update(QStringLiteral("S1"), SourceTypes::application),
                            [&](platform::ErrorPointer error) { answered = !error; });
    EXPECT_TRUE(answered);   // at once, without a run
    database->processUpdate(store, update(QStringLiteral("S1"), SourceTypes::application | SourceTypes::remote),
                            [](platform::ErrorPointer) {});
    const std::shared_ptr<Store> other = database->store(QStringLiteral("S2"), true);
    database->processUpdate(other, update(QStringLiteral("S2"), SourceTypes::application), [](platform::ErrorPointer) {});
    database->waitUntilFinished();
    // S1 from the application alone is skipped (0), S1 with remote added runs (1), and S2, which
    // is not tracked, runs although its source is the application (2).
    EXPECT_EQ(runs.load(), 2);
}
