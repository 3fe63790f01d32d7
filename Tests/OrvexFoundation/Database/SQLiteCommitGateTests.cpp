#include <atomic>
#include <chrono>
#include <future>
#include <sqlite3.h>
#include <thread>
#include "OrvexFoundation/Database/SQLiteCommitGate.h"
#include "OrvexFoundation/Database/SQLiteDatabase.h"
#include "OrvexFoundation/Database/SQLiteError.h"
#include "Support/TestSupport.h"

using orvex::SQLiteCommitGate;
using orvex::SQLiteDatabase;
using orvex::SQLiteError;
using orvex::SQLiteStatement;

namespace {

/// The rows of `item` a second connection sees: what was committed.
qint64 committedItems(const QString &path) {
    SQLiteDatabase reader(path);
    SQLiteStatement count = reader.prepare(QStringLiteral("SELECT count(*) FROM item"));
    count.step();
    return count.integer(0);
}

} // namespace

// A commit waits for the work the gate stands for, and goes through only when
// that work succeeded; a refused commit leaves nothing of its transaction.
TEST(SQLiteCommitGateTests, ACommitWaitsAtTheGateAndIsRolledBackWhenRefused) {
    const struct {
        const char *name;
        bool admitted;
        qint64 rowsAfter;
    } cases[] = {{"admitted", true, 2}, {"refused", false, 0}};
    for (const auto &test : cases) {
        SCOPED_TRACE(test.name);
        testsupport::ScratchFolder folder;
        const QString path = folder.filePath(QStringLiteral("gate.db"));
        SQLiteDatabase database(path);
        database.execute(QStringLiteral("CREATE TABLE item (name TEXT)"));
        std::promise<bool> outcome;
        std::shared_future<bool> decided = outcome.get_future().share();
        std::atomic<bool> asked{false};
        std::optional<SQLiteCommitGate> gate;
        gate.emplace(database, [&] {
            asked = true;
            return decided.get();
        });
        std::thread elsewhere([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            EXPECT_EQ(committedItems(path), 0) << "nothing is committed before the gate opens";
            outcome.set_value(test.admitted);
        });
        const auto write = [&] {
            database.transaction([&] {
                database.execute(QStringLiteral("INSERT INTO item (name) VALUES ('a'), ('b')"));
            });
        };
        if (test.admitted) {
            EXPECT_NO_THROW(write());
        } else {
            try {
                write();
                ADD_FAILURE() << "a refused commit succeeded";
            } catch (const SQLiteError &error) {
                EXPECT_EQ(error.code(), SQLITE_CONSTRAINT_COMMITHOOK);
            }
        }
        elsewhere.join();
        EXPECT_TRUE(asked);
        EXPECT_EQ(committedItems(path), test.rowsAfter);
        // Without the gate the connection commits as before, also after a refusal.
        gate.reset();
        database.execute(QStringLiteral("INSERT INTO item (name) VALUES ('c')"));
        EXPECT_EQ(committedItems(path), test.rowsAfter + 1);
    }
}

// A gate whose question throws refuses the commit rather than letting the
// exception through SQLite.
TEST(SQLiteCommitGateTests, AGateThatThrowsRefusesTheCommit) {
    testsupport::ScratchFolder folder;
    const QString path = folder.filePath(QStringLiteral("gate.db"));
    SQLiteDatabase database(path);
    database.execute(QStringLiteral("CREATE TABLE item (name TEXT)"));
    const SQLiteCommitGate gate(database, []() -> bool { throw std::runtime_error("the work failed"); });
    EXPECT_THROW(database.execute(QStringLiteral("INSERT INTO item (name) VALUES ('a')")), SQLiteError);
    EXPECT_EQ(committedItems(path), 0);
}
