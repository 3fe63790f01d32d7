/*
 * Watches real scratch folders with FDFileObserver, changes files in them and checks the events
 * handed to an FDEventResponse, which calls either a method of a target or a block. Most tests
 * change something, call flushSynchronously and then read what was recorded, so the order of these
 * steps matters. The lifetime tests count inotify instances to see that a stream really stops when
 * its target is gone or when the file observer itself is destroyed.
 */
#include "LibraryManager/FileSystemObserver/FDFileObserver.h"

#include "LibraryManager/FileSystemObserver/FDEventResponse.h"
#include "LibraryManager/FileSystemObserver/FDFileSystemEvent.h"
#include "FileSystemObserverTestSupport.h"
#include "Platform/FileSystem/FileEvent.h"
#include "Support/TestSupport.h"

using filesystemobservertests::inotifyInstanceCount;
using filesystemobservertests::Recorder;
using filesystemobservertests::writeFile;
using ondrix::FDEventResponse;
using ondrix::FDFileObserver;
using ondrix::FDFileSystemEvent;
using platform::FileEventFlag;

// These tests keep the real three-second latency and flush: a flush delivers
// everything the kernel reported before it, so nothing waits for the latency.

namespace {

// The response does not keep the recorder alive, so a test has to hold it for as long as it
// expects calls. The result is null for a null path.
std::shared_ptr<FDFileObserver> observe(const QString &path, const std::shared_ptr<Recorder> &recorder) {
    return FDFileObserver::fileObserverWithPath(path,
                                                FDEventResponse::eventResponseWithTarget(recorder, &Recorder::didChange));
}

bool hasFlag(const FDFileSystemEvent &event, FileEventFlag flag) {
    // The flags form a bit mask in which several kinds of change can be set at once, so one bit is
    // tested instead of comparing the whole value.
    return (event.flags() & static_cast<quint64>(flag)) != 0;
}

} // namespace

TEST(FDFileObserverTests, ChangesInNestedNewFoldersArriveOncePerFolder) {
    testsupport::ScratchFolder scratch;
    const QString root = scratch.path();
    auto recorder = std::make_shared<Recorder>();
    const auto fileObserver = observe(root, recorder);
    ASSERT_TRUE(fileObserver);

    // Both folders are made in one go while the root is already observed, so the files below land
    // in folders that did not exist when watching began.
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("a/b")));
    writeFile(root + QStringLiteral("/a/b/first.txt"));
    writeFile(root + QStringLiteral("/a/b/second.txt"), "more");
    fileObserver->flushSynchronously();

    // One call per folder that changed, each folder once, whatever happened
    // in it: the file events of "b" are coalesced into one.
    QStringList paths = recorder->paths();
    paths.sort();
    // The root changed because "a" was made in it, "a" because of "b", and "b" because of the two
    // files: four creations, three calls.
    EXPECT_EQ(paths, (QStringList{root, root + QStringLiteral("/a"), root + QStringLiteral("/a/b")}));
    const QList<FDFileSystemEvent> events = recorder->events();
    for (const FDFileSystemEvent &event : events) {
        EXPECT_TRUE(hasFlag(event, FileEventFlag::created)) << event.description().toStdString();
        EXPECT_GT(event.identifier(), 0u);
    }
    QList<quint64> identifiers;
    for (const FDFileSystemEvent &event : events)
        identifiers.append(event.identifier());
    // A set drops duplicates, so equal sizes mean that no two events share an identifier.
    EXPECT_EQ(QSet<quint64>(identifiers.cbegin(), identifiers.cend()).size(), identifiers.size());
}

TEST(FDFileObserverTests, ReportedPathsAreStandardised) {
    testsupport::ScratchFolder scratch;
    const QString root = scratch.path();
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("sub")));
    auto recorder = std::make_shared<Recorder>();
    // Going into "sub" and back out leads to the root again. The observer keeps the path text as
    // it was given, while events carry the cleaned form.
    const auto fileObserver = observe(root + QStringLiteral("/sub/.././/"), recorder);
    EXPECT_EQ(fileObserver->observedPath(), root + QStringLiteral("/sub/.././/"));

    writeFile(root + QStringLiteral("/note.txt"));
    fileObserver->flushSynchronously();
    EXPECT_EQ(recorder->paths(), QStringList{root});
}

TEST(FDFileObserverTests, GoneTargetStopsTheStreamAtItsNextEvent) {
    testsupport::ScratchFolder scratch;
    // The count may not be zero to begin with, so later counts are compared with this value.
    const int watchersBefore = inotifyInstanceCount();
    auto recorder = std::make_shared<Recorder>();
    const auto fileObserver = observe(scratch.path(), recorder);
    EXPECT_EQ(inotifyInstanceCount(), watchersBefore + 1);

    // Losing the target does not stop the stream by itself; it is noticed only when an event is to
    // be delivered, which is why a file is written next.
    recorder.reset();
    EXPECT_TRUE(fileObserver->hasEventStream()) << "nothing happened yet";
    writeFile(scratch.filePath(QStringLiteral("note.txt")));
    fileObserver->flushSynchronously();

    EXPECT_EQ(fileObserver->eventResponse(), nullptr);
    EXPECT_FALSE(fileObserver->hasEventStream());
    EXPECT_EQ(inotifyInstanceCount(), watchersBefore);

    // Stopped for good.
    fileObserver->setUp();
    EXPECT_FALSE(fileObserver->hasEventStream());
}

TEST(FDFileObserverTests, BlockResponsesHaveNoTargetToLose) {
    testsupport::ScratchFolder scratch;
    // The block holds this list by reference. It is declared before the file observer and so is
    // destroyed after it.
    QStringList paths;
    const auto fileObserver = FDFileObserver::fileObserverWithPath(
        scratch.path(), FDEventResponse::eventResponseWithBlock([&](const FDFileSystemEvent &e) { paths.append(e.path()); }));
    for (const char *name : {"one.txt", "two.txt"}) {
        writeFile(scratch.filePath(QString::fromLatin1(name)));
        // Flushing in each round keeps the two writes apart; flushed once at the end, they could
        // be merged into a single event for the folder.
        fileObserver->flushSynchronously();
    }
    EXPECT_EQ(paths, (QStringList{scratch.path(), scratch.path()}));
    EXPECT_TRUE(fileObserver->hasEventStream());
}

TEST(FDFileObserverTests, GoingAwayStopsTheStream) {
    testsupport::ScratchFolder scratch;
    const int watchersBefore = inotifyInstanceCount();
    auto recorder = std::make_shared<Recorder>();
    auto fileObserver = observe(scratch.path(), recorder);
    EXPECT_EQ(inotifyInstanceCount(), watchersBefore + 1);
    // The recorder is still alive here, so the stream stops because the file observer is destroyed
    // and not because its target is missing.
    fileObserver.reset();
    EXPECT_EQ(inotifyInstanceCount(), watchersBefore);
}

TEST(FDFileObserverTests, MissingOrUnwatchablePaths) {
    testsupport::ScratchFolder scratch;
    auto recorder = std::make_shared<Recorder>();
    // A null path gives no file observer at all, unlike the paths below, which give one that stays
    // silent.
    EXPECT_EQ(observe(QString(), recorder), nullptr);

    // A folder that cannot be watched: the file observer exists, logs the
    // failure and receives nothing.
    for (const QString &path : {scratch.filePath(QStringLiteral("missing")), QString(QLatin1String(""))}) {
        const auto fileObserver = observe(path, recorder);
        ASSERT_TRUE(fileObserver) << path.toStdString();
        EXPECT_TRUE(fileObserver->hasEventStream());
        fileObserver->flushSynchronously();
    }
    EXPECT_TRUE(recorder->events().isEmpty());
}

TEST(FDFileObserverTests, DescriptionNamesThePathAndTheStream) {
    testsupport::ScratchFolder scratch;
    auto recorder = std::make_shared<Recorder>();
    const auto fileObserver = observe(scratch.path(), recorder);
    // The address is written as plain lowercase hexadecimal without leading zeros, and the
    // expected text has to be built in the same form.
    const QString head = QStringLiteral("<FDFileObserver: 0x") +
                         QString::number(reinterpret_cast<quintptr>(fileObserver.get()), 16) +
                         QStringLiteral("> (observedPath = '") + scratch.path() + QStringLiteral("')\n");

    EXPECT_FALSE(fileObserver->platformDescription().isEmpty());
    EXPECT_EQ(fileObserver->description(), head + fileObserver->platformDescription());
    // Tearing down replaces only the part that describes the stream; the head with address and
    // path stays the same.
    fileObserver->tearDown();
    EXPECT_EQ(fileObserver->description(), head + QStringLiteral("No event stream."));
}
