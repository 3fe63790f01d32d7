// Two connections to one object-store file stand for two programs writing
// one library's UI database at once.
#include <QSet>
#include <QTemporaryDir>
#include <atomic>
#include <latch>
#include <thread>
#include <vector>
#include "ObjectStoreTestSupport.h"
#include "OrvexFoundation/ObjectStore/FetchRequest.h"
#include "OrvexFoundation/ObjectStore/ManagedObject.h"
#include "OrvexFoundation/ObjectStore/ManagedObjectContext.h"
#include "OrvexFoundation/ObjectStore/PersistentStore.h"
#include "OrvexFoundation/ObjectStore/PredicateFormat.h"
#include "Support/TestSupport.h"

using orvex::FetchRequest;
using orvex::ManagedObject;
using orvex::ManagedObjectContext;
using orvex::PersistentStore;
using orvex::Predicate;
using Concurrency = ManagedObjectContext::ConcurrencyType;

namespace {

using testsupport::s;

class PersistentStoreSharingTests : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.isValid()); }

    [[nodiscard]] std::shared_ptr<PersistentStore> connect(const QString &file = s("shared.db")) const {
        return std::make_shared<PersistentStore>(objectstoretest::itemModel(), m_folder.filePath(file));
    }

    static std::shared_ptr<ManagedObject> insertItem(ManagedObjectContext &context, const QString &name) {
        auto object = context.insertNewObject(s("Item"));
        object->setValue(name, s("name"));
        object->setValue(s("t"), s("tag"));
        return object;
    }

    static QList<std::shared_ptr<ManagedObject>> items(ManagedObjectContext &context) {
        return context.fetch(FetchRequest{s("Item"), std::nullopt, {{s("name"), true}}, 0, {}, {}, {}, false, true});
    }

    QTemporaryDir m_folder;
};

// Before: both connections counted from MAX(pk) read at open and the second
// save failed with "UNIQUE constraint failed: Item.pk". A connection
// inserting many objects reserves ever larger blocks; the other's
// reservations in between must still fall outside them, and a connection
// opened afterwards starts past every reserved block.
TEST_F(PersistentStoreSharingTests, ConnectionsWritingTogetherNeverHandOutTheSameKey) {
    const struct {
        const char *name;
        const char *file;
        int rounds;
        int secondEvery;   // the second connection inserts every so many rounds
        int saveEvery;
    } cases[] = {
        {"opened together, interleaved over more than one block each", "together.db", int(PersistentStore::objectIDBlockSize) * 2 + 5, 1, 7},
        {"one connection reserving ever larger blocks", "larger.db", int(PersistentStore::objectIDBlockSize) * 40, 3, 97},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = QString::fromLatin1(c.file);
        const auto a = ManagedObjectContext::create(Concurrency::mainQueue, connect(file));
        const auto b = ManagedObjectContext::create(Concurrency::mainQueue, connect(file));
        QSet<qint64> keys;
        int expected = 0;
        for (int round = 0; round < c.rounds; ++round) {
            keys.insert(insertItem(*a, s("a%1").arg(round))->objectID());
            ++expected;
            if (round % c.secondEvery == 0) {
                keys.insert(insertItem(*b, s("b%1").arg(round))->objectID());
                ++expected;
            }
            if (round % c.saveEvery == 0) {
                ASSERT_NO_THROW(a->save());
                ASSERT_NO_THROW(b->save());
            }
        }
        ASSERT_NO_THROW(a->save());
        ASSERT_NO_THROW(b->save());
        EXPECT_EQ(keys.size(), expected);
        const auto reader = ManagedObjectContext::create(Concurrency::mainQueue, connect(file));
        EXPECT_EQ(items(*reader).size(), expected);
        const auto late = ManagedObjectContext::create(Concurrency::mainQueue, connect(file));
        const qint64 next = insertItem(*late, s("late"))->objectID();
        for (const qint64 key : std::as_const(keys))
            EXPECT_GT(next, key);
    }
}

// Several programs opening a database that is not there yet (a library whose
// derived database was deleted) each work out which tables it lacks. Before,
// all of them then made those tables, and every one but the first failed to
// open with "table already exists"; some failed earlier, when SQLite refused
// their switch to the write-ahead log at once as "database is locked".
TEST_F(PersistentStoreSharingTests, ConnectionsOpeningANewFileTogetherAllOpenIt) {
    constexpr int connections = 8;
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        const QString file = s("new-%1.db").arg(round);
        std::latch start(connections);
        std::atomic<int> opened = 0;
        std::vector<std::thread> openers;
        for (int index = 0; index < connections; ++index)
            openers.emplace_back([&] {
                start.arrive_and_wait();
                try {
                    (void)connect(file);
                    ++opened;
                } catch (const std::exception &error) {
                    ADD_FAILURE() << error.what();
                }
            });
        for (std::thread &opener : openers)
            opener.join();
        EXPECT_EQ(opened.load(), connections);
    }
}

TEST_F(PersistentStoreSharingTests, AKeyIsNeverHandedOutAgainAfterAReopen) {
    qint64 last = 0;
    {
        const auto context = ManagedObjectContext::create(Concurrency::mainQueue, connect());
        last = insertItem(*context, s("kept"))->objectID();
        context->save();
    }
    // Reserved but never saved: still never handed out again.
    qint64 unsaved = 0;
    {
        const auto context = ManagedObjectContext::create(Concurrency::mainQueue, connect());
        unsaved = insertItem(*context, s("dropped"))->objectID();
    }
    const auto context = ManagedObjectContext::create(Concurrency::mainQueue, connect());
    const qint64 next = insertItem(*context, s("next"))->objectID();
    EXPECT_GT(unsaved, last);
    EXPECT_GT(next, unsaved);
}

TEST_F(PersistentStoreSharingTests, AFileWithoutTheCounterContinuesAfterItsLargestKey) {
    const auto store = connect();
    const orvex::EntityDescription &entity = *store->model().entity(s("Item"));
    std::vector<QVariant> values(size_t(entity.attributes().size()));
    values[size_t(entity.indexOf(s("tag")))] = s("t");
    store->commit({{PersistentStore::Change::Kind::insert, &entity, 500, values}});
    // A connection that never reserved (an older program) wrote row 500.
    const auto context = ManagedObjectContext::create(Concurrency::mainQueue, connect());
    EXPECT_GT(insertItem(*context, s("after"))->objectID(), 500);
}

// Before: an update wrote every column, so the other program's value of a
// column this one never touched was overwritten with what it had read.
// One object, and a save of thousands whose values are converted for the
// file in slices on several threads: every row gets its own values, and an
// update still writes only what changed.
TEST_F(PersistentStoreSharingTests, AnUpdateKeepsWhatAnotherConnectionSavedInOtherAttributes) {
    for (const int count : {1, 3000}) {
        SCOPED_TRACE(count);
        const QString file = s("shared%1.db").arg(count);
        const auto name = [](int index) { return s("item %1").arg(index, 5, 10, QLatin1Char('0')); };
        {
            const auto context = ManagedObjectContext::create(Concurrency::mainQueue, connect(file));
            for (int index = 0; index < count; ++index) {
                auto object = insertItem(*context, name(index));
                object->setValue(1, s("count"));
                object->setValue(QVariantMap{{s("index"), index}}, s("payload"));
            }
            context->save();
        }
        const auto a = ManagedObjectContext::create(Concurrency::mainQueue, connect(file));
        const auto b = ManagedObjectContext::create(Concurrency::mainQueue, connect(file));
        const auto inA = items(*a);
        const auto inB = items(*b);
        ASSERT_EQ(inA.size(), count);
        ASSERT_EQ(inB.size(), count);
        for (const auto &object : inA)
            object->setValue(2, s("count"));
        a->save();
        for (int index = 0; index < count; ++index)
            inB.at(index)->setValue(name(index) + s(" renamed"), s("name"));
        b->save();

        const auto reader = ManagedObjectContext::create(Concurrency::mainQueue, connect(file));
        const auto stored = items(*reader);
        ASSERT_EQ(stored.size(), count);
        for (int index = 0; index < count; ++index) {
            SCOPED_TRACE(index);
            EXPECT_EQ(stored.at(index)->value(s("name")).toString(), name(index) + s(" renamed"));
            EXPECT_EQ(stored.at(index)->value(s("count")).toLongLong(), 2);
            EXPECT_EQ(stored.at(index)->value(s("payload")).toMap().value(s("index")).toInt(), index);
            if (HasFailure())
                return;
        }
    }
}

} // namespace
