/*
 * Runs FileEventStream on a real temporary folder tree and checks when changes are delivered, how
 * they are merged, and what start, stop, invalidate and destruction do. A typical test starts a
 * stream, changes files, forces delivery with flushSync() and then reads what the recorder
 * collected. Most streams get a latency of one hour, so the flush alone decides where a batch ends
 * and the results do not depend on timing. Callbacks run on the stream's worker thread, so what
 * they share with the test body is guarded by a mutex or is atomic.
 */
#include "Platform/FileSystem/FileEventStream.h"

#include "Platform/FileSystem/FileSystemTestSupport.h"
#include "Support/TestSupport.h"

#include <QMap>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace std::chrono_literals;
using platform::FileEvent;
using platform::FileEventFlag;
using platform::FileEventFlags;
using platform::FileEventStream;
using testsupport::describe;
using testsupport::makeFolder;
using testsupport::writeFile;

namespace {

/// Collects the batches a stream delivers, from its worker thread.
class EventRecorder {
public:
    // The returned function captures this, so the recorder must outlive the stream it is given to.
    // The tests keep to that by declaring the stream after the recorder, or as a local beside the
    // fixture's member.
    FileEventStream::Callback callback() {
        return [this](const QList<FileEvent> &events) {
            std::lock_guard lock(m_mutex);
            m_batches.append(events);
            m_changed.notify_all();
        };
    }
    // Returns a copy taken under the lock, so a test can walk through it while the worker appends
    // another batch.
    QList<QList<FileEvent>> batches() const {
        std::lock_guard lock(m_mutex);
        return m_batches;
    }
    // Merges over batches as well as within them, so the order and number of events are lost. The
    // keys of a QMap come out sorted, which the tests that compare keys() with a list rely on.
    QMap<QString, FileEventFlags> flagsByPath() const {
        QMap<QString, FileEventFlags> result;
        for (const auto &batch : batches()) {
            for (const auto &event : batch)
                result[event.path] |= event.flags;
        }
        return result;
    }
    /// Waits for a batch; the limit only keeps a broken test from hanging.
    bool waitForBatches(qsizetype count) {
        // The condition is checked before the first wait, so a batch that arrived earlier counts
        // too. More batches than asked for also satisfy it.
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, 30s, [&] { return m_batches.size() >= count; });
    }

private:
    // Mutable because the const readers have to lock it as well.
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    QList<QList<FileEvent>> m_batches;
};

class FileEventStreamTests : public ::testing::Test {
protected:
    void SetUp() override {
        // Symbolic links in the scratch path are resolved first, because the tests compare
        // reported paths as plain strings. canonicalPath() gives an empty string for a missing
        // path, so it is applied to the existing scratch folder and not to root, which is made on
        // the next line.
        root = QDir(scratch.path()).canonicalPath() + QStringLiteral("/root");
        makeFolder(root);
    }
    [[nodiscard]] QString at(const QString &relative) const { return root + QLatin1Char('/') + relative; }

    testsupport::ScratchFolder scratch;
    QString root;
    EventRecorder recorder;
};

// Long enough that only a flush delivers.
constexpr auto never = std::chrono::hours(1);

} // namespace

// The file is written straight after its parent folders, so it may exist before the stream has
// noticed them. It must be reported even so: by its own path with file granularity, by its
// parent's path with folder granularity.
TEST_F(FileEventStreamTests, FileCreatedInANewlyMadeNestedFolderIsReported) {
    const struct {
        FileEventStream::Granularity granularity;
        const char *expectedPath;
    } cases[] = {
        {FileEventStream::Granularity::file, "new/nested/folder/file.txt"},
        {FileEventStream::Granularity::folder, "new/nested/folder"},
    };
    for (const auto &c : cases) {
        // Each case gets its own base folder and recorder, so the changes of one cannot satisfy
        // the other.
        const QString base = at(QStringLiteral("case%1").arg(int(c.granularity)));
        makeFolder(base);
        EventRecorder cases;
        FileEventStream stream({base}, never, cases.callback(), c.granularity);
        ASSERT_TRUE(stream.start());
        makeFolder(base + QStringLiteral("/new/nested/folder"));
        writeFile(base + QStringLiteral("/new/nested/folder/file.txt"));
        stream.flushSync();
        const QString expected = base + QLatin1Char('/') + QString::fromLatin1(c.expectedPath);
        EXPECT_TRUE(cases.flagsByPath().value(expected).testFlag(FileEventFlag::created))
            << c.expectedPath << ": " << cases.flagsByPath().keys().join(QLatin1Char(' ')).toStdString();
    }
}

TEST_F(FileEventStreamTests, ChangesWithinTheLatencyArriveAsOneBatchOneEventPerPath) {
    FileEventStream stream({root}, never, recorder.callback(), FileEventStream::Granularity::file);
    ASSERT_TRUE(stream.start());
    writeFile(at(QStringLiteral("a.txt")));
    writeFile(at(QStringLiteral("b.txt")));
    // writeFile() appends, so this changes the existing file instead of creating it anew.
    writeFile(at(QStringLiteral("a.txt")), "again");
    ASSERT_TRUE(QFile::remove(at(QStringLiteral("a.txt"))));
    stream.flushSync();

    const auto batches = recorder.batches();
    ASSERT_EQ(batches.size(), 1);
    const QList<FileEvent> &events = batches.first();
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events[0].path, at(QStringLiteral("a.txt")));
    // Flags add up and do not cancel out: created and removed are both set, although the file is
    // gone by now. They tell what happened, not what exists.
    EXPECT_EQ(describe(events[0].flags), describe(FileEventFlag::created | FileEventFlag::modified |
                                                  FileEventFlag::removed | FileEventFlag::isFile));
    EXPECT_EQ(events[1].path, at(QStringLiteral("b.txt")));
    // a.txt was touched first but also last, by its removal, so it stands first in the batch and
    // yet has a higher identifier than b.txt. Identifiers therefore need not rise within a batch.
    EXPECT_LT(events[1].identifier, events[0].identifier) << "a merged event takes its latest identifier";
}

TEST_F(FileEventStreamTests, FolderGranularityNamesTheFolderWithTheKindsOfChanges) {
    makeFolder(at(QStringLiteral("sub")));
    writeFile(at(QStringLiteral("sub/old.txt")));
    // Without a fourth argument the stream works with folder granularity.
    FileEventStream stream({root}, never, recorder.callback());
    ASSERT_TRUE(stream.start());
    writeFile(at(QStringLiteral("sub/new.txt")));
    ASSERT_TRUE(QFile::remove(at(QStringLiteral("sub/old.txt"))));
    writeFile(at(QStringLiteral("top.txt")));
    stream.flushSync();

    const auto flags = recorder.flagsByPath();
    // root is listed because of top.txt and sorts before its own subfolder. The files themselves
    // do not appear.
    EXPECT_EQ(flags.keys(), QStringList({root, at(QStringLiteral("sub"))}));
    // created and modified come from new.txt, removed from old.txt. The comparison is exact, so a
    // flag for the kind of item would fail it.
    EXPECT_EQ(describe(flags.value(at(QStringLiteral("sub")))),
              describe(FileEventFlag::created | FileEventFlag::removed | FileEventFlag::modified));
}

TEST_F(FileEventStreamTests, DeliversAfterTheLatencyWithoutAFlush) {
    FileEventStream stream({root}, 5ms, recorder.callback(), FileEventStream::Granularity::file);
    ASSERT_TRUE(stream.start());
    writeFile(at(QStringLiteral("a.txt")));
    // With so short a latency, creating and filling the file may fall into separate batches, so
    // the test asks only for the path and not for exact flags.
    ASSERT_TRUE(recorder.waitForBatches(1));
    EXPECT_TRUE(recorder.flagsByPath().contains(at(QStringLiteral("a.txt"))));
}

TEST_F(FileEventStreamTests, ChangesBeforeStartOrWhileStoppedAreNotReported) {
    FileEventStream stream({root}, never, recorder.callback(), FileEventStream::Granularity::file);
    writeFile(at(QStringLiteral("before.txt")));
    ASSERT_TRUE(stream.start());
    writeFile(at(QStringLiteral("running.txt")));
    stream.stop();                                     // drops the undelivered change
    writeFile(at(QStringLiteral("stopped.txt")));
    // A restart begins afresh: neither the change dropped by stop() nor the one made in between is
    // delivered later.
    ASSERT_TRUE(stream.start());
    writeFile(at(QStringLiteral("restarted.txt")));
    stream.flushSync();
    EXPECT_EQ(recorder.flagsByPath().keys(), QStringList({at(QStringLiteral("restarted.txt"))}));
}

TEST_F(FileEventStreamTests, NoCallbackAfterStopReturns) {
    // The flag is set only after stop() has returned, so a callback that is still finishing during
    // stop() is not counted as late.
    std::atomic<bool> stopped{false};
    std::atomic<int> lateCalls{0};
    std::atomic<int> calls{0};
    FileEventStream stream({root}, 0ms, [&](const QList<FileEvent> &) {
        ++calls;
        if (stopped)
            ++lateCalls;
    });
    ASSERT_TRUE(stream.start());
    std::atomic<bool> writing{true};
    // Started only after the assertion above: a failed ASSERT returns from the test, and
    // destroying a thread that was not joined ends the program.
    std::thread writer([&] {
        for (int index = 0; writing; ++index)
            writeFile(at(QStringLiteral("f%1.txt").arg(index % 50)));
    });
    // Stopping makes sense as a test only once the stream is known to be delivering, so wait for a
    // few calls first.
    while (calls < 3)
        std::this_thread::yield();
    stream.stop();
    stopped = true;
    // Gives a stream that still delivers plenty of chances to show it, while the writer thread
    // goes on as well.
    for (int index = 0; index < 200; ++index)
        writeFile(at(QStringLiteral("after.txt")));
    writing = false;
    writer.join();
    EXPECT_EQ(lateCalls, 0);
    EXPECT_FALSE(stream.isRunning());
}

TEST_F(FileEventStreamTests, CallbackMayStopItsStreamWhichThenRestarts) {
    std::atomic<int> calls{0};
    // Declared before it is filled, so that the callback can refer to the stream that owns it.
    std::unique_ptr<FileEventStream> stream;
    stream = std::make_unique<FileEventStream>(QStringList{root}, never, [&](const QList<FileEvent> &) {
        ++calls;
        stream->stop();
    });
    ASSERT_TRUE(stream->start());
    writeFile(at(QStringLiteral("one.txt")));
    stream->flushSync();
    // The count is read right after the flush, so flushSync() must not return before the callback
    // has run, even when that callback stops the stream.
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(stream->isRunning());

    writeFile(at(QStringLiteral("two.txt")));
    stream->flushSync();                                // not running: returns at once
    EXPECT_EQ(calls, 1);
    ASSERT_TRUE(stream->start());
    writeFile(at(QStringLiteral("three.txt")));
    stream->flushSync();
    EXPECT_EQ(calls, 2);
}

TEST_F(FileEventStreamTests, CallbackMayDestroyItsStream) {
    std::mutex mutex;
    std::condition_variable changed;
    int calls = 0;
    std::unique_ptr<FileEventStream> stream;
    stream = std::make_unique<FileEventStream>(QStringList{root}, 0ms, [&](const QList<FileEvent> &) {
        std::lock_guard lock(mutex);
        ++calls;
        stream.reset();
        changed.notify_all();
    });
    ASSERT_TRUE(stream->start());
    for (int index = 0; index < 20; ++index)
        writeFile(at(QStringLiteral("f%1.txt").arg(index)));
    // The callback holds this mutex until it ends, so once the wait succeeds the stream has been
    // destroyed and the pointer can be read here.
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, 30s, [&] { return calls > 0; }));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(stream, nullptr);
}

TEST_F(FileEventStreamTests, StartFailsForMissingFoldersAndAfterInvalidate) {
    FileEventStream missing({at(QStringLiteral("missing"))}, never, recorder.callback());
    EXPECT_FALSE(missing.start());
    EXPECT_FALSE(missing.isRunning());
    FileEventStream none(QStringList{}, never, recorder.callback());
    EXPECT_FALSE(none.start());

    FileEventStream stream({root}, never, recorder.callback());
    ASSERT_TRUE(stream.start());
    // Unlike stop(), this is final: a later start() is refused.
    stream.invalidate();
    EXPECT_FALSE(stream.isRunning());
    EXPECT_FALSE(stream.start());
}
