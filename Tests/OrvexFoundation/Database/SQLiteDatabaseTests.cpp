/*
 * Tests the SQLite wrapper on real files in a scratch folder: opening, binding and reading values,
 * errors, transactions, locking and recovery. Statements are prepared, bound from index 1, stepped
 * row by row and read by column from 0. Failures in SQLite arrive as SQLiteError, which carries
 * code, message and SQL. Transaction tests write through the helpers below and read the names
 * back, in some cases over a second connection, because a connection sees its own uncommitted work
 * while others see only what was committed.
 */
#include <QDateTime>
#include <QFile>
#include <QVariantMap>
#include <cstdlib>
#include <future>
#include <thread>
#include <limits>
#include <sqlite3.h>
#include "OrvexFoundation/Database/SQLiteDatabase.h"
#include "OrvexFoundation/Database/SQLiteError.h"
#include "Platform/Values/Value.h"
#include "Support/TestSupport.h"

using orvex::SQLiteDatabase;
using orvex::SQLiteError;
using orvex::SQLiteStatement;

namespace {

// Lists the names in insertion order, which the rowid gives because no insert here sets one
// itself. Without ORDER BY, SQLite may answer from the index behind UNIQUE and return them
// alphabetically.
QStringList names(SQLiteDatabase &database) {
    QStringList result;
    SQLiteStatement statement = database.prepare(QStringLiteral("SELECT name FROM item ORDER BY rowid"));
    while (statement.step())
        result.append(statement.text(0));
    return result;
}

// IF NOT EXISTS lets a test call this again on a file that already has the table. UNIQUE gives the
// tests an easy way to make an insert fail: add the same name twice.
SQLiteDatabase itemDatabase(const QString &path) {
    SQLiteDatabase database(path);
    database.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS item (name TEXT UNIQUE)"));
    return database;
}

void insertName(SQLiteDatabase &database, const QString &name) {
    database.execute(QStringLiteral("INSERT INTO item (name) VALUES (?)"), {name});
}

} // namespace

TEST(SQLiteDatabaseTests, OpensFilesWithWriteAheadLogAndForeignKeys) {
    testsupport::ScratchFolder folder;
    SQLiteDatabase database(folder.filePath(QStringLiteral("a.db")));
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("a.db"))));

    SQLiteStatement journal = database.prepare(QStringLiteral("PRAGMA journal_mode"));
    ASSERT_TRUE(journal.step());
    EXPECT_EQ(journal.text(0), QStringLiteral("wal"));

    database.execute(QStringLiteral("CREATE TABLE parent (id INTEGER PRIMARY KEY);"
                                    "CREATE TABLE child (parent INTEGER REFERENCES parent(id))"));
    try {
        // SQLite does not enforce foreign keys by default, so this insert fails only if opening
        // the database switched them on. The parent table is empty, so 42 refers to nothing.
        database.execute(QStringLiteral("INSERT INTO child (parent) VALUES (?)"), {42});
        FAIL() << "a dangling reference was accepted";
    } catch (const SQLiteError &error) {
        EXPECT_EQ(error.code(), SQLITE_CONSTRAINT_FOREIGNKEY);
    }
}

TEST(SQLiteDatabaseTests, OpeningWhatIsNoDatabaseThrowsWithTheReason) {
    testsupport::ScratchFolder folder;
    const QString garbage = folder.filePath(QStringLiteral("garbage.db"));
    QFile file(garbage);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file needs content: SQLite takes an empty file for a new database. Opening alone does
    // not read the header either, so a throw from the constructor shows that it already touches
    // the file's content.
    file.write(QByteArray(8192, 'x'));
    file.close();

    // SQLite creates a missing file but not missing folders, hence SQLITE_CANTOPEN for the second
    // path.
    const struct {
        QString path;
        int resultCode;
    } cases[] = {
        {garbage, SQLITE_NOTADB},
        {folder.filePath(QStringLiteral("missing/folder/a.db")), SQLITE_CANTOPEN},
    };
    for (const auto &c : cases) {
        try {
            SQLiteDatabase database(c.path);
            ADD_FAILURE() << "opened " << c.path.toStdString();
        } catch (const SQLiteError &error) {
            EXPECT_EQ(error.resultCode(), c.resultCode) << error.description().toStdString();
            EXPECT_FALSE(error.message().isEmpty());
        }
    }
}

TEST(SQLiteDatabaseTests, BoundValuesKeepTheirKindAndComeBackUnchanged) {
    testsupport::ScratchFolder folder;
    SQLiteDatabase database(folder.filePath(QStringLiteral("a.db")));
    const struct {
        const char *name;
        QVariant bound;
        const char *sqliteType;
        QVariant readBack;
    } cases[] = {
        {"absent", QVariant(), "null", QVariant()},
        {"null object", platform::nullValue(), "null", QVariant()},
        {"true", QVariant(true), "integer", QVariant::fromValue(qint64(1))},
        {"false", QVariant(false), "integer", QVariant::fromValue(qint64(0))},
        {"int", QVariant(-7), "integer", QVariant::fromValue(qint64(-7))},
        {"largest qint64", QVariant::fromValue(std::numeric_limits<qint64>::max()), "integer",
         QVariant::fromValue(std::numeric_limits<qint64>::max())},
        {"smallest qint64", QVariant::fromValue(std::numeric_limits<qint64>::min()), "integer",
         QVariant::fromValue(std::numeric_limits<qint64>::min())},
        {"quint64 in range", QVariant::fromValue(quint64(5)), "integer", QVariant::fromValue(qint64(5))},
        {"double", QVariant(0.1), "real", QVariant(0.1)},
        {"float", QVariant(0.5f), "real", QVariant(0.5)},
        {"text", QVariant(QStringLiteral("Grüße \U0001F600")), "text", QVariant(QStringLiteral("Grüße \U0001F600"))},
        {"empty text is no null", QVariant(QString()), "text", QVariant(QString(""))},
        {"data with zero bytes", QVariant(QByteArray("a\0b", 3)), "blob", QVariant(QByteArray("a\0b", 3))},
        {"empty data is no null", QVariant(QByteArray()), "blob", QVariant(QByteArray(""))},
    };
    for (const auto &c : cases) {
        // ?1 appears twice but is one parameter, so a single bind yields both the storage class
        // SQLite chose and the value read back.
        SQLiteStatement statement = database.prepare(QStringLiteral("SELECT typeof(?1), ?1"));
        statement.bind(1, c.bound);
        ASSERT_TRUE(statement.step()) << c.name;
        EXPECT_EQ(statement.text(0), QString::fromLatin1(c.sqliteType)) << c.name;
        EXPECT_TRUE(platform::valuesEqual(statement.value(1), c.readBack))
            << c.name << ": " << platform::valueDescription(statement.value(1)).toStdString();
        // The type is checked apart from the value: true must come back as a qint64 1, and a float
        // 0.5 as a double, which holds 0.5 exactly.
        EXPECT_EQ(statement.value(1).typeId(), c.readBack.typeId()) << c.name;
    }
}

TEST(SQLiteDatabaseTests, ValuesWithoutAnSQLiteFormAreRefused) {
    testsupport::ScratchFolder folder;
    SQLiteDatabase database(folder.filePath(QStringLiteral("a.db")));
    // SQLite integers are signed 64-bit, so the largest quint64, 2^64 - 1, does not fit, though a
    // small one such as 5 is accepted above. Dates, maps and lists have no storage class; bind
    // throws instead of storing some text form.
    const QVariant cases[] = {
        QVariant::fromValue(std::numeric_limits<quint64>::max()),
        QVariant(QDateTime::currentDateTimeUtc()),
        QVariant(QVariantMap{{QStringLiteral("a"), 1}}),
        QVariant(QVariantList{1, 2}),
    };
    for (const QVariant &value : cases) {
        SQLiteStatement statement = database.prepare(QStringLiteral("SELECT ?"));
        try {
            statement.bind(1, value);
            ADD_FAILURE() << "bound " << platform::valueDescription(value).toStdString();
        } catch (const SQLiteError &error) {
            EXPECT_EQ(error.code(), SQLITE_MISMATCH);
        }
    }
}

TEST(SQLiteDatabaseTests, ParameterCountMustMatch) {
    testsupport::ScratchFolder folder;
    SQLiteDatabase database(folder.filePath(QStringLiteral("a.db")));
    // SQLite itself reads an unbound parameter as NULL, so a missing value would go unnoticed
    // without this check. Too many values are refused as well.
    EXPECT_THROW(database.execute(QStringLiteral("SELECT ?, ?"), {1}), SQLiteError);
    EXPECT_THROW(database.execute(QStringLiteral("SELECT ?"), {1, 2}), SQLiteError);
}

TEST(SQLiteDatabaseTests, FailuresCarrySQLiteMessageCodeAndStatement) {
    testsupport::ScratchFolder folder;
    SQLiteDatabase database = itemDatabase(folder.filePath(QStringLiteral("a.db")));
    insertName(database, QStringLiteral("a"));
    try {
        insertName(database, QStringLiteral("a"));
        FAIL() << "duplicate accepted";
    } catch (const SQLiteError &error) {
        // code() is SQLite's extended code and resultCode() the primary one in its low byte:
        // SQLITE_CONSTRAINT_UNIQUE is 2067, or 8 * 256 + 19, and 19 is SQLITE_CONSTRAINT.
        EXPECT_EQ(error.code(), SQLITE_CONSTRAINT_UNIQUE);
        EXPECT_EQ(error.resultCode(), SQLITE_CONSTRAINT);
        EXPECT_TRUE(error.message().contains(QStringLiteral("UNIQUE constraint failed: item.name")))
            << error.message().toStdString();
        EXPECT_EQ(error.sql(), QStringLiteral("INSERT INTO item (name) VALUES (?)"));
    }
    try {
        (void)database.prepare(QStringLiteral("SELEKT 1"));
        FAIL() << "bad SQL prepared";
    } catch (const SQLiteError &error) {
        EXPECT_EQ(error.resultCode(), SQLITE_ERROR);
        EXPECT_TRUE(error.description().contains(QStringLiteral("syntax error"))) << error.what();
    }
    // A statement that failed is reset and usable again.
    SQLiteStatement statement = database.prepare(QStringLiteral("INSERT INTO item (name) VALUES (?)"));
    statement.bind(1, QStringLiteral("a"));
    EXPECT_THROW(statement.run(), SQLiteError);
    // SQLite refuses to bind to a statement that has been stepped and not reset, so this line
    // works only because the failed run reset it.
    statement.bind(1, QStringLiteral("b"));
    statement.run();
    EXPECT_EQ(names(database), QStringList({QStringLiteral("a"), QStringLiteral("b")}));
}

TEST(SQLiteDatabaseTests, PrepareTakesExactlyOneStatement) {
    testsupport::ScratchFolder folder;
    SQLiteDatabase database = itemDatabase(folder.filePath(QStringLiteral("a.db")));
    // SQLite compiles the first statement and merely points at the rest, so the DELETE would be
    // dropped silently if the remainder were not checked. Blank text compiles to no statement at
    // all and is refused too, while a closing semicolon with whitespace is fine.
    EXPECT_THROW((void)database.prepare(QStringLiteral("SELECT 1; DELETE FROM item")), SQLiteError);
    EXPECT_THROW((void)database.prepare(QStringLiteral("   ")), SQLiteError);
    EXPECT_NO_THROW((void)database.prepare(QStringLiteral("SELECT 1;  \n")));
}

TEST(SQLiteDatabaseTests, TransactionCommitsWhenWorkReturnsAndRollsBackWhenItThrows) {
    testsupport::ScratchFolder folder;
    const QString path = folder.filePath(QStringLiteral("a.db"));
    SQLiteDatabase database = itemDatabase(path);

    const int result = database.transaction([&] {
        insertName(database, QStringLiteral("kept"));
        return 7;
    });
    EXPECT_EQ(result, 7);
    // The work's own exception must arrive with its type intact after the rollback, not wrapped in
    // an SQLiteError.
    EXPECT_THROW(database.transaction([&] {
        insertName(database, QStringLiteral("dropped"));
        throw std::runtime_error("work failed");
    }),
                 std::runtime_error);
    EXPECT_FALSE(database.isInTransaction());

    // What another connection sees is what was committed.
    SQLiteDatabase other(path);
    EXPECT_EQ(names(other), QStringList{QStringLiteral("kept")});
}

TEST(SQLiteDatabaseTests, NestedTransactionsUndoOnlyTheFailedInnerWork) {
    testsupport::ScratchFolder folder;
    SQLiteDatabase database = itemDatabase(folder.filePath(QStringLiteral("a.db")));
    database.transaction([&] {
        insertName(database, QStringLiteral("outer"));
        // The inner work adds "inner" and then fails on the second "outer", so "inner" is undone
        // while the first "outer" stays. The error has to be caught inside the outer work; if it
        // escaped from there, the outer transaction would roll back too.
        try {
            database.transaction([&] {
                insertName(database, QStringLiteral("inner"));
                insertName(database, QStringLiteral("outer"));   // violates UNIQUE
            });
        } catch (const SQLiteError &) {
        }
        database.transaction([&] { insertName(database, QStringLiteral("second inner")); });
    });
    EXPECT_EQ(names(database), QStringList({QStringLiteral("outer"), QStringLiteral("second inner")}));
}

TEST(SQLiteDatabaseTests, WorkAfterSQLiteEndedTheTransactionIsNeverCommittedOnItsOwn) {
    testsupport::ScratchFolder folder;
    SQLiteDatabase database = itemDatabase(folder.filePath(QStringLiteral("a.db")));
    insertName(database, QStringLiteral("before"));
    // SQLite rolls a whole transaction back by itself after some failures
    // (a full disk, for one); a ROLLBACK from inside stands in for that.
    EXPECT_THROW(database.transaction([&] {
        insertName(database, QStringLiteral("lost"));
        // After this the row "lost" is gone and SQLite is back in autocommit mode, where a further
        // insert would be committed at once, outside any transaction.
        database.execute(QStringLiteral("ROLLBACK"));
        try {
            // The insert is refused with SQLITE_ABORT before it can land. The work swallows that
            // error and returns normally, yet transaction must still throw, or the caller would
            // believe that "lost" had been saved.
            insertName(database, QStringLiteral("must not land on its own"));
        } catch (const SQLiteError &error) {
            EXPECT_EQ(error.code(), SQLITE_ABORT);
        }
    }),
                 SQLiteError);
    EXPECT_FALSE(database.isInTransaction());
    EXPECT_EQ(names(database), QStringList{QStringLiteral("before")});
    // The connection is usable afterwards.
    database.transaction([&] { insertName(database, QStringLiteral("after")); });
    EXPECT_EQ(names(database), QStringList({QStringLiteral("before"), QStringLiteral("after")}));
}

TEST(SQLiteDatabaseTests, AWriterWaitsForTheLockOnlyAsLongAsItsBusyTimeout) {
    testsupport::ScratchFolder folder;
    const QString path = folder.filePath(QStringLiteral("a.db"));
    SQLiteDatabase first = itemDatabase(path);
    // With a timeout of 0 the second connection gives up at once instead of waiting for a lock
    // that the same thread holds and could not release meanwhile.
    SQLiteDatabase second(path, SQLiteDatabase::Options{std::chrono::milliseconds(0)});
    first.transaction([&] {
        insertName(first, QStringLiteral("first"));
        try {
            second.transaction([&] { insertName(second, QStringLiteral("second")); });
            ADD_FAILURE() << "two writers at once";
        } catch (const SQLiteError &error) {
            EXPECT_EQ(error.resultCode(), SQLITE_BUSY);
        }
        // A reader is not blocked by the writer and sees the last commit.
        EXPECT_TRUE(names(second).isEmpty());
    });
    EXPECT_EQ(names(second), QStringList{QStringLiteral("first")});
}

TEST(SQLiteDatabaseTests, AWriterWaitsOutALockHeldForSeconds) {
    // A save must not fail because another process's write took a while
    // (a slow disk, a large import): the wait is bounded, but generously.
    testsupport::ScratchFolder folder;
    const QString path = folder.filePath(QStringLiteral("a.db"));
    SQLiteDatabase holder = itemDatabase(path);
    SQLiteDatabase writer(path);
    // Signals that the insert has run and the write lock is held. Without it the writer might go
    // first, and the test would neither wait nor get "held" before "waited".
    std::promise<void> locked;
    std::thread holding([&] {
        holder.transaction([&] {
            insertName(holder, QStringLiteral("held"));
            locked.set_value();
            // The writer uses the default options, so their busy timeout must outlast these 5.5
            // seconds.
            std::this_thread::sleep_for(std::chrono::milliseconds(5500));
        });
    });
    locked.get_future().wait();
    EXPECT_NO_THROW(writer.transaction([&] { insertName(writer, QStringLiteral("waited")); }));
    // EXPECT_NO_THROW also catches a failed wait, so the join is reached either way; destroying a
    // thread that was not joined would end the process.
    holding.join();
    EXPECT_EQ(names(writer), QStringList({QStringLiteral("held"), QStringLiteral("waited")}));
}

TEST(SQLiteDatabaseTests, RowIdsChangesAndUserVersion) {
    testsupport::ScratchFolder folder;
    const QString path = folder.filePath(QStringLiteral("a.db"));
    {
        SQLiteDatabase database = itemDatabase(path);
        EXPECT_EQ(database.userVersion(), 0);
        insertName(database, QStringLiteral("a"));
        insertName(database, QStringLiteral("b"));
        // The two inserts get rowids 1 and 2.
        EXPECT_EQ(database.lastInsertRowId(), 2);
        database.execute(QStringLiteral("UPDATE item SET name = name || '!'"));
        // Counts the rows of the latest statement only: the UPDATE touches both.
        EXPECT_EQ(database.changes(), 2);
        // The version is stored in the database file, so it outlives this connection, which closes
        // at the end of the block.
        database.setUserVersion(12);
    }
    SQLiteDatabase reopened(path);
    EXPECT_EQ(reopened.userVersion(), 12);
}

TEST(SQLiteDatabaseTests, StatementsKeepTheirConnectionAfterTheDatabaseObjectIsGone) {
    testsupport::ScratchFolder folder;
    // Lives outside the block so that it outlasts the database object it was prepared from.
    std::optional<SQLiteStatement> statement;
    {
        SQLiteDatabase database = itemDatabase(folder.filePath(QStringLiteral("a.db")));
        insertName(database, QStringLiteral("a"));
        statement.emplace(database.prepare(QStringLiteral("SELECT name FROM item")));
    }
    // Stepping needs an open connection, so the statement itself must keep it open once the
    // SQLiteDatabase is destroyed.
    ASSERT_TRUE(statement->step());
    EXPECT_EQ(statement->text(0), QStringLiteral("a"));
}

TEST(SQLiteDatabaseTests, AProcessThatDiesInsideATransactionLeavesTheCommittedContent) {
    // "fast" forks: the child works on this test's file, not on a folder of its own.
    GTEST_FLAG_SET(death_test_style, "fast");
    testsupport::ScratchFolder folder;
    const QString path = folder.filePath(QStringLiteral("a.db"));
    {
        // The block closes this connection before the fork, because an SQLite connection must not
        // be carried into a child process.
        SQLiteDatabase database = itemDatabase(path);
        insertName(database, QStringLiteral("committed"));
    }
    EXPECT_EXIT(
        {
            SQLiteDatabase database = itemDatabase(path);
            // A tiny cache makes SQLite write uncommitted pages to the file early.
            database.execute(QStringLiteral("PRAGMA cache_size = 1"));
            database.transaction([&] {
                for (int index = 0; index < 2000; ++index)
                    insertName(database, QStringLiteral("uncommitted %1").arg(index));
                // Removes the one committed row as well, so the final check fails if any part of
                // the unfinished work survives, be it an insert or this delete.
                database.execute(QStringLiteral("DELETE FROM item WHERE name = 'committed'"));
                // Ends the child without running destructors, so neither COMMIT nor ROLLBACK is
                // sent, much as in a crash. Exit code 3 shows that the child got this far and did
                // not fail earlier.
                std::_Exit(3);
            });
        },
        ::testing::ExitedWithCode(3), "");
    // Pages that reached the write-ahead log without a commit record are ignored on opening, so
    // the content is that of the last commit.
    SQLiteDatabase reopened(path);
    EXPECT_EQ(names(reopened), QStringList{QStringLiteral("committed")});
}
