// Batches: several writes made as one. Failures are injected with a trigger
// in the store's own file, so the store meets a real SQLite error at the
// chosen write.
#include <stdexcept>
#include "OrvexFoundation/Database/SQLiteDatabase.h"
#include "OrvexFoundation/KeyValueStore/ChangeLogStore.h"
#include "OrvexFoundation/KeyValueStore/ChangeLogStoreError.h"
#include "OrvexFoundation/KeyValueStore/ChangeLogStoreTestSupport.h"
#include "Support/TestSupport.h"

using orvex::ChangeLogStore;
using orvex::ChangeLogStoreError;

namespace {

QString key(int number) { return QStringLiteral("Paragraph:P%1:text").arg(number); }

/// Makes every later write of `failingKey` into the store at `url` fail, as
/// a full disk or an I/O error would, until the returned guard goes.
struct InjectedFailure {
    InjectedFailure(const QUrl &url, const QString &failingKey)
        : m_database(url.toLocalFile() + QLatin1Char('/') + ChangeLogStore::databaseFileName()) {
        // Triggers take no parameters: the key goes in as an SQL text literal.
        QString literal = failingKey;
        literal.replace(QLatin1Char('\''), QStringLiteral("''"));
        m_database.execute(QStringLiteral("CREATE TRIGGER injectedFailure BEFORE INSERT ON log WHEN "
                                          "(SELECT name FROM objects WHERE id = NEW.object) || "
                                          "(SELECT name FROM properties WHERE id = NEW.property) = '") +
                           literal + QStringLiteral("' BEGIN SELECT RAISE(ABORT, 'injected failure'); END"));
    }
    ~InjectedFailure() { m_database.execute(QStringLiteral("DROP TRIGGER injectedFailure")); }
    InjectedFailure(const InjectedFailure &) = delete;
    InjectedFailure &operator=(const InjectedFailure &) = delete;
    orvex::SQLiteDatabase m_database;
};

QVariantMap valuesOf(ChangeLogStore &store, int count) {
    QVariantMap values;
    for (int number = 0; number < count; ++number)
        values.insert(key(number), testsupport::latestValue(store, key(number)).value_or(QVariant()));
    return values;
}

QVariantMap allSetTo(const QString &value, int count) {
    QVariantMap values;
    for (int number = 0; number < count; ++number)
        values.insert(key(number), value);
    return values;
}

class ChangeLogStoreBatchTests : public ::testing::Test {
protected:
    static constexpr int writes = 5;
    [[nodiscard]] QUrl url() const { return testsupport::storeUrl(m_folder.path()); }
    /// Every key written once as "old", one write each.
    void seed(ChangeLogStore &store) {
        for (int number = 0; number < writes; ++number)
            store.setEntriesFromDictionary({{key(number), QStringLiteral("old")}});
    }
    testsupport::ScratchFolder m_folder;
};

} // namespace

// Written one by one, a failure at any write leaves the store holding every
// old value (also for another connection, as another process would see it),
// announces nothing and leaves the store usable; without a failure every new
// value is there, announced once with all keys.
TEST_F(ChangeLogStoreBatchTests, ABatchIsWrittenWholeOrNotAtAll) {
    const struct {
        const char *name;
        int failingWrite;   // -1: none
    } cases[] = {{"no failure", -1}, {"first write", 0}, {"middle write", writes / 2}, {"last write", writes - 1}};
    for (const auto &c : cases) {
        testsupport::ScratchFolder folder;
        const QUrl location = testsupport::storeUrl(folder.path());
        ChangeLogStore store(location, QStringLiteral("DEVICE-A"));
        seed(store);
        testsupport::ChangeNotifications notifications(store);
        std::optional<InjectedFailure> failure;
        if (c.failingWrite >= 0)
            failure.emplace(location, key(c.failingWrite));
        bool threw = false;
        try {
            store.performBatch([&] {
                for (int number = 0; number < writes; ++number)
                    store.setEntriesFromDictionary({{key(number), QStringLiteral("new")}});
            });
        } catch (const ChangeLogStoreError &) {
            threw = true;
        }
        failure.reset();
        EXPECT_EQ(threw, c.failingWrite >= 0) << c.name;
        const QVariantMap expected = allSetTo(QString::fromLatin1(c.failingWrite >= 0 ? "old" : "new"), writes);
        EXPECT_EQ(valuesOf(store, writes), expected) << c.name;
        ChangeLogStore other(location, QStringLiteral("DEVICE-B"));
        EXPECT_EQ(valuesOf(other, writes), expected) << c.name << ": as another process reads it";
        const QList<QStringList> announced = notifications.take();
        if (c.failingWrite >= 0) {
            EXPECT_TRUE(announced.isEmpty()) << c.name;
        } else {
            ASSERT_EQ(announced.size(), 1) << c.name;
            EXPECT_EQ(announced.first(), expected.keys()) << c.name;
        }
        EXPECT_FALSE(store.isInBatch()) << c.name;
        EXPECT_NO_THROW(store.setEntriesFromDictionary({{key(0), QStringLiteral("later")}})) << c.name;
        EXPECT_EQ(testsupport::latestValue(other, key(0)), QVariant(QStringLiteral("later"))) << c.name;
    }
}

// Another connection reads the state before the batch until it commits.
TEST_F(ChangeLogStoreBatchTests, OtherReadersSeeNothingOfAnOpenBatch) {
    ChangeLogStore store(url(), QStringLiteral("DEVICE-A"));
    seed(store);
    ChangeLogStore reader(url(), QStringLiteral("DEVICE-B"));
    store.performBatch([&] {
        store.setEntriesFromDictionary({{key(0), QStringLiteral("new")}});
        store.setEntriesFromDictionary({{key(1), QStringLiteral("new")}});
        EXPECT_EQ(valuesOf(store, writes).value(key(1)), QStringLiteral("new")) << "the batch reads its own writes";
        EXPECT_EQ(valuesOf(reader, writes), allSetTo(QStringLiteral("old"), writes));
    });
    EXPECT_EQ(valuesOf(reader, writes).value(key(1)), QStringLiteral("new"));
}

// A nested batch is a savepoint: its failure undoes only its writes; its
// writes still go with the outer batch's roll-back.
TEST_F(ChangeLogStoreBatchTests, NestedBatchesAreSavepoints) {
    ChangeLogStore store(url(), QStringLiteral("DEVICE-A"));
    seed(store);
    testsupport::ChangeNotifications notifications(store);
    store.performBatch([&] {
        store.setEntriesFromDictionary({{key(0), QStringLiteral("outer")}});
        EXPECT_THROW(store.performBatch([&] {
            store.setEntriesFromDictionary({{key(1), QStringLiteral("inner")}});
            throw std::runtime_error("inner work failed");
        }),
                     std::runtime_error);
        store.performBatch([&] { store.setEntriesFromDictionary({{key(2), QStringLiteral("inner")}}); });
        EXPECT_TRUE(notifications.take().isEmpty()) << "nothing is announced before the outer commit";
    });
    QVariantMap expected = allSetTo(QStringLiteral("old"), writes);
    expected[key(0)] = QStringLiteral("outer");
    expected[key(2)] = QStringLiteral("inner");
    EXPECT_EQ(valuesOf(store, writes), expected);
    EXPECT_EQ(notifications.take(), (QList<QStringList>{QStringList{key(0), key(2)}}));

    EXPECT_THROW(store.performBatch([&] {
        store.performBatch([&] { store.setEntriesFromDictionary({{key(3), QStringLiteral("inner")}}); });
        throw std::runtime_error("outer work failed");
    }),
                 std::runtime_error);
    EXPECT_EQ(valuesOf(store, writes), expected);
    EXPECT_TRUE(notifications.take().isEmpty());
}

// A close or tear-down asked for inside a batch (a save that closes the
// store after each record) waits for the batch instead of rolling it back.
TEST_F(ChangeLogStoreBatchTests, ClosingInsideABatchWaitsForItsEnd) {
    ChangeLogStore store(url(), QStringLiteral("DEVICE-A"));
    seed(store);
    store.performBatch([&] {
        store.setEntriesFromDictionary({{key(0), QStringLiteral("new")}});
        store.tearDownNow();
        store.closeDatabaseNow();
        EXPECT_TRUE(store.isDatabaseOpen());
        store.setEntriesFromDictionary({{key(1), QStringLiteral("new")}});
    });
    EXPECT_FALSE(store.isDatabaseOpen());
    EXPECT_FALSE(store.isLoaded());
    ChangeLogStore reader(url(), QStringLiteral("DEVICE-B"));
    EXPECT_EQ(valuesOf(reader, 2), allSetTo(QStringLiteral("new"), 2));
}

// Change numbers of a rolled-back batch are handed out again: the store must
// still announce what another writer adds after it.
TEST_F(ChangeLogStoreBatchTests, AfterARollBackOtherWritersAreStillSeen) {
    ChangeLogStore store(url(), QStringLiteral("DEVICE-A"));
    seed(store);
    store.syncNow();
    EXPECT_THROW(store.performBatch([&] {
        for (int number = 0; number < writes; ++number)
            store.setEntriesFromDictionary({{key(number), QStringLiteral("gone")}});
        throw std::runtime_error("abandoned");
    }),
                 std::runtime_error);
    ChangeLogStore other(url(), QStringLiteral("DEVICE-B"));
    other.setEntriesFromDictionary({{key(0), QStringLiteral("theirs")}});
    testsupport::ChangeNotifications notifications(store);
    store.syncNow();
    EXPECT_EQ(notifications.take(), (QList<QStringList>{QStringList{key(0)}}));
}
