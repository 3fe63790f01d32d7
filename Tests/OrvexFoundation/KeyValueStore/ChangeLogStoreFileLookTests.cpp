// A program that looks at a store's file and then opens that store takes the
// connection the look opened (an automation link does so for the project it
// writes). What the store then reads and writes must be what a connection of
// its own would give.
#include <QDir>
#include <QFile>
#include <limits>
#include "OrvexFoundation/KeyValueStore/ChangeLogStore.h"
#include "OrvexFoundation/KeyValueStore/ChangeLogStoreTestSupport.h"
#include "Support/TestSupport.h"

using orvex::ChangeLogStore;

namespace {

class ChangeLogStoreFileLookTests : public ::testing::Test {
protected:
    void SetUp() override { ChangeLogStore::keepConnectionsOfFileLooks(true); }
    void TearDown() override { ChangeLogStore::keepConnectionsOfFileLooks(false); }

    [[nodiscard]] QUrl url() const { return testsupport::storeUrl(m_folder.path()); }
    [[nodiscard]] QString databasePath() const {
        return url().toLocalFile() + QLatin1Char('/') + ChangeLogStore::databaseFileName();
    }

    /// Writes one entry through a store of its own, closed afterwards.
    void write(const QString &key, int value, const QString &device = QStringLiteral("DEVICE-A")) {
        ChangeLogStore store(url(), device);
        store.setEntriesFromDictionary({{key, value}});
        store.tearDownNow();
    }

    /// Looks at the file as a program's start does: any change at all?
    std::optional<bool> look() {
        return ChangeLogStore::hasChangesAfterEarlierRead(url().toLocalFile(), 0, 0,
                                                          std::numeric_limits<qint64>::max());
    }

    testsupport::ScratchFolder m_folder;
};

} // namespace

TEST_F(ChangeLogStoreFileLookTests, StoreOpenedAfterALookReadsWhatWasWrittenSince) {
    write(QStringLiteral("before"), 1);
    ASSERT_EQ(look(), std::optional(true));
    // Another program writes between the look and the store's opening.
    write(QStringLiteral("after"), 2, QStringLiteral("DEVICE-B"));

    ChangeLogStore store(url(), QStringLiteral("DEVICE-A"));
    EXPECT_EQ(testsupport::latestValue(store, QStringLiteral("before")), std::optional(QVariant(1)));
    EXPECT_EQ(testsupport::latestValue(store, QStringLiteral("after")), std::optional(QVariant(2)));
    store.setEntriesFromDictionary({{QStringLiteral("mine"), 3}});
    store.tearDownNow();

    // Written for good: a store opened afresh finds it, and the store closed
    // as one with a connection of its own does, its log copied in.
    ChangeLogStore::keepConnectionsOfFileLooks(false);
    EXPECT_FALSE(QFile::exists(databasePath() + QStringLiteral("-wal")));
    ChangeLogStore reopened(url(), QStringLiteral("DEVICE-A"));
    EXPECT_EQ(testsupport::latestValue(reopened, QStringLiteral("mine")), std::optional(QVariant(3)));
}

TEST_F(ChangeLogStoreFileLookTests, FileMadeAgainAfterTheLookIsOpenedAfresh) {
    write(QStringLiteral("old"), 1);
    ASSERT_EQ(look(), std::optional(true));
    // The store is deleted and made again under the same name: the look's
    // connection still has the deleted file open.
    ASSERT_TRUE(QDir(url().toLocalFile()).removeRecursively());
    write(QStringLiteral("new"), 2);

    ChangeLogStore::keepConnectionsOfFileLooks(false);
    ChangeLogStore store(url(), QStringLiteral("DEVICE-A"));
    EXPECT_EQ(testsupport::latestValue(store, QStringLiteral("new")), std::optional(QVariant(2)));
    EXPECT_EQ(testsupport::latestValue(store, QStringLiteral("old")), std::nullopt);
}
