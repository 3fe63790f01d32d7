// A store's write mark lets a reader that read the store pass it over later
// without opening it, as long as the mark is unchanged. A mark that stayed
// the same across a write, or that was taken while a write it then missed
// was under way, would hide that write from the reader for good.
#include <QDir>
#include <QFile>
#include <functional>
#include <limits>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include "OrvexFoundation/KeyValueStore/ChangeLogStore.h"
#include "OrvexFoundation/KeyValueStore/ChangeLogStoreTestSupport.h"
#include "OrvexFoundation/KeyValueStore/ChangeLogWriteCount.h"
#include "OrvexFoundation/KeyValueStore/ChangeRecord.h"
#include "Support/TestSupport.h"

using orvex::ChangeLogStore;

namespace {

using testsupport::s;

class ChangeLogStoreWriteMarkTests : public ::testing::Test {
public:
    [[nodiscard]] QUrl url(const QString &identifier = s("Project")) const {
        return testsupport::storeUrl(m_folder.path(), identifier);
    }
    [[nodiscard]] QString folder() const { return url().toLocalFile(); }
    [[nodiscard]] QString databasePath() const {
        return folder() + QLatin1Char('/') + ChangeLogStore::databaseFileName();
    }
    [[nodiscard]] std::optional<QString> mark() const { return ChangeLogStore::settledWriteMark(folder()); }

    /// Writes one entry through a store of its own, as another program does.
    void write(const QString &key, int value, const QUrl &where) {
        ChangeLogStore store(where, s("DEVICE-B"));
        store.setEntriesFromDictionary({{key, value}});
        store.tearDownNow();
    }
    void write(const QString &key, int value) { write(key, value, url()); }

    /// The file of another store, of several writes.
    [[nodiscard]] QString otherStorePath() {
        const QUrl other = url(s("Other"));
        for (int value = 0; value < 3; ++value)
            write(s("elsewhere"), value, other);
        return other.toLocalFile() + QLatin1Char('/') + ChangeLogStore::databaseFileName();
    }

    /// Whether a reader that read the changes numbered up to `sequence`
    /// finds more, whenever they were stamped.
    [[nodiscard]] std::optional<bool> hasChangesAfter(qint64 sequence) const {
        return ChangeLogStore::hasChangesAfterEarlierRead(folder(), -std::numeric_limits<qint64>::max(),
                                                          std::numeric_limits<qint64>::max(), sequence);
    }

    testsupport::ScratchFolder m_folder;
};

} // namespace

TEST_F(ChangeLogStoreWriteMarkTests, TheMarkStaysWhileNothingIsWrittenAndChangesWithEveryWrite) {
    const struct {
        const char *name;
        std::function<void(ChangeLogStore &store)> write;
    } cases[] = {
        {"entries of this device", [](ChangeLogStore &store) { store.setEntriesFromDictionary({{s("a"), 2}}); }},
        {"another device's changes",
         [](ChangeLogStore &store) {
             store.appendChanges({orvex::ChangeRecord(s("b"), 3, 1'000'000)}, s("DEVICE-C"));
         }},
        {"several writes in one batch",
         [](ChangeLogStore &store) {
             store.performBatch([&] {
                 store.setEntriesFromDictionary({{s("c"), 4}});
                 store.setEntriesFromDictionary({{s("d"), 5}});
             });
         }},
        // Counted though nothing was kept: a reader only reads once more.
        {"a batch rolled back",
         [](ChangeLogStore &store) {
             ChangeLogStore::Batch batch(store);
             store.setEntriesFromDictionary({{s("e"), 6}});
         }},
    };
    write(s("first"), 1);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QString> before = mark();
        ASSERT_TRUE(before);
        // A catch-up's look at the file and its read of the changes leave
        // it as it was.
        EXPECT_EQ(hasChangesAfter(0), std::optional(true));
        {
            ChangeLogStore reader(url(), s("DEVICE-A"));
            EXPECT_FALSE(reader.fetchChangesAfterEarlierRead(0, 0, 0).records.isEmpty());
            EXPECT_EQ(mark(), before);
            reader.tearDownNow();
        }
        ChangeLogStore store(url(), s("DEVICE-A"));
        c.write(store);
        store.tearDownNow();
        const std::optional<QString> after = mark();
        ASSERT_TRUE(after);
        EXPECT_NE(after, before);
        EXPECT_EQ(mark(), after);
    }
}

// The race a mark must not lose: a reader takes the mark while another
// program's write is under way, then reads the store before that write
// commits, so its read misses it. Had the mark counted the write already,
// it would equal the mark after the commit and the write would be passed
// over.
TEST_F(ChangeLogStoreWriteMarkTests, NoMarkIsGivenWhileAWriteIsUnderWay) {
    write(s("first"), 1);
    const std::optional<QString> before = mark();
    ASSERT_TRUE(before);
    ChangeLogStore writer(url(), s("DEVICE-B"));
    {
        ChangeLogStore::Batch batch(writer);
        writer.setEntriesFromDictionary({{s("second"), 2}});
        EXPECT_EQ(mark(), std::nullopt);
        // A reader now sees nothing new.
        EXPECT_EQ(hasChangesAfter(1), std::optional(false));
        batch.commit();
    }
    const std::optional<QString> after = mark();
    ASSERT_TRUE(after);
    EXPECT_NE(after, before);
    EXPECT_EQ(hasChangesAfter(1), std::optional(true));
    writer.tearDownNow();
}

// A reader stopped while it holds the count (for a moment, normally) holds
// no write back for long: the write counts itself in a count made anew.
TEST_F(ChangeLogStoreWriteMarkTests, AReaderThatKeepsTheCountLockedHoldsNoWriteBack) {
    write(s("first"), 1);
    const std::optional<QString> before = mark();
    ASSERT_TRUE(before);
    const int stuckReader = ::open(QFile::encodeName(orvex::detail::ChangeLogWriteCount::pathFor(databasePath())).constData(),
                                   O_RDONLY | O_CLOEXEC);
    ASSERT_GE(stuckReader, 0);
    ASSERT_EQ(::flock(stuckReader, LOCK_EX), 0);
    write(s("second"), 2);
    const std::optional<QString> after = mark();
    ::close(stuckReader);
    ASSERT_TRUE(after);
    EXPECT_NE(after, before);
    EXPECT_EQ(mark(), after);
}

TEST_F(ChangeLogStoreWriteMarkTests, AStoreOnlyEverReadHasAMarkThatItsFirstWriteChanges) {
    // A store made by a download is written whole before it is in place, and
    // a library of earlier builds has no count: the first reader starts it.
    write(s("first"), 1);
    ASSERT_TRUE(QFile::remove(orvex::detail::ChangeLogWriteCount::pathFor(databasePath())));
    const std::optional<QString> unwritten = mark();
    ASSERT_TRUE(unwritten);
    EXPECT_EQ(mark(), unwritten);
    write(s("second"), 2);
    EXPECT_NE(mark(), unwritten);
}

TEST_F(ChangeLogStoreWriteMarkTests, TheMarkNamesTheCountAndTheFileItCounts) {
    const struct {
        const char *name;
        std::function<bool(ChangeLogStoreWriteMarkTests &test)> change;
    } cases[] = {
        // Counting starts again under a new name, so the same count differs.
        {"count removed and as many writes counted again",
         [](ChangeLogStoreWriteMarkTests &test) {
             if (!QFile::remove(orvex::detail::ChangeLogWriteCount::pathFor(test.databasePath())))
                 return false;
             test.write(s("again"), 2);
             return true;
         }},
        // Another store's file put in its place, as a restore or a download
        // does, with its count left behind: copied beside it and renamed
        // over it, or (as by hand) the file removed and the other copied.
        {"database file renamed over",
         [](ChangeLogStoreWriteMarkTests &test) {
             const QString copy = test.databasePath() + s(".restored");
             return QFile::copy(test.otherStorePath(), copy) &&
                    ::rename(QFile::encodeName(copy).constData(), QFile::encodeName(test.databasePath()).constData()) == 0;
         }},
        {"database file removed and another copied",
         [](ChangeLogStoreWriteMarkTests &test) {
             const QString other = test.otherStorePath();
             return QFile::remove(test.databasePath()) && QFile::copy(other, test.databasePath());
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QDir(folder()).removeRecursively());
        write(s("first"), 1);
        const std::optional<QString> before = mark();
        ASSERT_TRUE(before);
        ASSERT_TRUE(c.change(*this));
        EXPECT_NE(mark(), before);
    }
}
