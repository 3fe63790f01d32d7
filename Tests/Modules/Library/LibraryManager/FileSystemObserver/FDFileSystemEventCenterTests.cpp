/*
 * Registers observers with FDFileSystemEventCenter for scratch folders, changes files there and
 * checks the deliveries together with the centre's two counts. One count is of distinct observer
 * objects, the other of registrations, each of which has a file observer and an inotify stream of
 * its own. Observers are not kept alive by the centre, so several tests destroy one and check that
 * its entry and its streams go too. Each test makes its own centre, so the counts start at zero.
 */
#include "LibraryManager/FileSystemObserver/FDFileSystemEventCenter.h"

#include "FileSystemObserverTestSupport.h"
#include "Platform/ChildProcessSupport.h"
#include "Support/TestSupport.h"

using filesystemobservertests::inotifyInstanceCount;
using filesystemobservertests::Recorder;
using filesystemobservertests::writeFile;
using ondrix::FDFileSystemEvent;
using ondrix::FDFileSystemEventCenter;
using testsupport::waitUntil;

// The centre's streams deliver only after their latency; these tests use a
// short one and wait for deliveries, never for a length of time. A change
// made later in another folder serves as a marker: the stream reports in
// order, so once the marker arrived everything before it has too.

namespace {

// Each centre in these tests is built with this value, and each delivery that is waited for takes
// at least about that long to come.
constexpr std::chrono::milliseconds shortLatency{100};

/// Observers are known by their object, also when named through a base.
class Mirror : public QObject, public Recorder {
public:
    // With two base classes, the Recorder part of a Mirror lies at another address than the
    // QObject part. Passing the Recorder pointer therefore checks that the centre compares whole
    // objects and not raw base addresses.
    void stopWatching(const QString &path) {
        FDFileSystemEventCenter &center = *m_center;
        center.removeObserver(static_cast<const Recorder *>(this), path);
    }
    // Not owned. It has to be set before stopWatching is called, and the centre has to be alive at
    // that time.
    FDFileSystemEventCenter *m_center = nullptr;
};

} // namespace

TEST(FDFileSystemEventCenterTests, FileInNewNestedFolderReachesTheObserverOnce) {
    testsupport::ScratchFolder scratch;
    const QString root = scratch.path();
    // The marker folder exists before the centre starts to watch, so its only later change is the
    // file written into it.
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("marker")));
    FDFileSystemEventCenter center(shortLatency);
    auto observer = std::make_shared<Recorder>();
    center.addObserver(observer, &Recorder::didChange, root);

    const QString nested = root + QStringLiteral("/a/b");
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("a/b")));
    writeFile(nested + QStringLiteral("/note.txt"));
    ASSERT_TRUE(waitUntil([&] { return observer->count(nested) > 0; }));
    // The marker is written only after the nested folder has been reported, so a second report of
    // that folder's earlier changes would have to come before it.
    writeFile(root + QStringLiteral("/marker/done.txt"));
    ASSERT_TRUE(waitUntil([&] { return observer->count(root + QStringLiteral("/marker")) > 0; }));

    EXPECT_EQ(observer->count(nested), 1);
    EXPECT_EQ(center.observerCount(), 1u);
    EXPECT_EQ(center.fileObserverCount(), 1u);
}

TEST(FDFileSystemEventCenterTests, SamePathTwiceDeliversTwiceAndIsRemovedTogether) {
    testsupport::ScratchFolder scratch;
    FDFileSystemEventCenter center(shortLatency);
    auto observer = std::make_shared<Recorder>();
    center.addObserver(observer, &Recorder::didChange, scratch.path());
    // The repeated registration adds a second file observer for the same object, which is why the
    // counts are one and two and a single write is delivered twice.
    center.addObserver(observer, &Recorder::didChange, scratch.path());
    EXPECT_EQ(center.observerCount(), 1u);
    EXPECT_EQ(center.fileObserverCount(), 2u);

    writeFile(scratch.filePath(QStringLiteral("note.txt")));
    ASSERT_TRUE(waitUntil([&] { return observer->count(scratch.path()) == 2; }));

    // One removal takes away both registrations for the path, so it need not be repeated as often
    // as the path was added.
    center.removeObserver(observer, scratch.path());
    EXPECT_EQ(center.fileObserverCount(), 0u);
    EXPECT_EQ(center.observerCount(), 0u);
}

TEST(FDFileSystemEventCenterTests, RemovingOnePathKeepsTheOthersByExactText) {
    testsupport::ScratchFolder scratch;
    const QString first = scratch.filePath(QStringLiteral("first"));
    const QString second = scratch.filePath(QStringLiteral("second"));
    ASSERT_TRUE(QDir().mkpath(first) && QDir().mkpath(second));
    FDFileSystemEventCenter center(shortLatency);
    auto observer = std::make_shared<Recorder>();
    center.addObserver(observer, &Recorder::didChange, first);
    center.addObserver(observer, &Recorder::didChange, second);

    // The steps run in order on the same centre, so each count builds on the one before: two paths
    // that match nothing leave both registrations, then the exact text of the first path leaves
    // one.
    const struct {
        QString removedPath;
        std::size_t fileObservers;
    } steps[] = {
        {first + QStringLiteral("/"), 2},  // a trailing slash names another path
        {scratch.filePath(QStringLiteral("unknown")), 2},
        {first, 1},
    };
    for (const auto &step : steps) {
        center.removeObserver(observer, step.removedPath);
        EXPECT_EQ(center.fileObserverCount(), step.fileObservers) << step.removedPath.toStdString();
        // The observer still has the second path, so it remains known to the centre after every
        // step.
        EXPECT_EQ(center.observerCount(), 1u) << step.removedPath.toStdString();
    }

    // The first folder is changed as well, to show that its removed registration no longer
    // delivers.
    writeFile(first + QStringLiteral("/ignored.txt"));
    writeFile(second + QStringLiteral("/seen.txt"));
    ASSERT_TRUE(waitUntil([&] { return observer->count(second) > 0; }));
    EXPECT_EQ(observer->count(first), 0);

    center.removeObserver(observer, QString());  // no path: every path
    EXPECT_EQ(center.observerCount(), 0u);
}

TEST(FDFileSystemEventCenterTests, ObserverIsKnownByItsObjectThroughAnyBase) {
    testsupport::ScratchFolder scratch;
    FDFileSystemEventCenter center(shortLatency);
    auto mirror = std::make_shared<Mirror>();
    mirror->m_center = &center;
    ASSERT_TRUE(QDir(scratch.path()).mkpath(QStringLiteral("other")));
    center.addObserver(mirror, &Recorder::didChange, scratch.path());
    // didChange is inherited, so this names the same function as the line above; the centre must
    // still see one observer with two paths.
    center.addObserver(mirror, &Mirror::didChange, scratch.filePath(QStringLiteral("other")));
    EXPECT_EQ(center.observerCount(), 1u);

    // The removal goes through the Recorder base and for one path only, so one of the two
    // registrations remains.
    mirror->stopWatching(scratch.path());
    EXPECT_EQ(center.fileObserverCount(), 1u);
    // Now the same object is named through its other base. Without a path the remaining
    // registration goes, and with it the observer.
    center.removeObserver(static_cast<const QObject *>(mirror.get()));
    EXPECT_EQ(center.observerCount(), 0u);
}

TEST(FDFileSystemEventCenterTests, GoneObserverLeavesTheMapAndItsStreamsStop) {
    testsupport::ScratchFolder scratch;
    const int watchersBefore = inotifyInstanceCount();
    FDFileSystemEventCenter center(shortLatency);
    auto kept = std::make_shared<Recorder>();
    auto gone = std::make_shared<Recorder>();
    center.addObserver(kept, &Recorder::didChange, scratch.path());
    center.addObserver(gone, &Recorder::didChange, scratch.path());
    center.addObserver(gone, &Recorder::didChange, scratch.path());
    EXPECT_EQ(center.fileObserverCount(), 3u);
    // One registration for the kept observer and two for the other make three streams, although
    // all of them watch the same folder.
    EXPECT_EQ(inotifyInstanceCount(), watchersBefore + 3);

    // No file is changed after this, so the counts fall without any event: asking the centre is
    // enough to drop the lost observer, and both of its streams end with it.
    gone.reset();
    EXPECT_EQ(center.observerCount(), 1u);
    EXPECT_EQ(center.fileObserverCount(), 1u);
    EXPECT_EQ(inotifyInstanceCount(), watchersBefore + 1);

    // An object made later, maybe at the same address, is a new observer.
    auto next = std::make_shared<Recorder>();
    center.addObserver(next, &Recorder::didChange, scratch.path());
    EXPECT_EQ(center.observerCount(), 2u);
}

TEST(FDFileSystemEventCenterTests, GoneObserverStreamStopsAtItsNextEventUnasked) {
    testsupport::ScratchFolder scratch;
    const int watchersBefore = inotifyInstanceCount();
    FDFileSystemEventCenter center(shortLatency);
    auto observer = std::make_shared<Recorder>();
    center.addObserver(observer, &Recorder::didChange, scratch.path());
    // This is the last question to the centre before the wait below. Another one after the reset
    // could clear the entry itself and hide whether the stream stops on its own.
    EXPECT_EQ(center.fileObserverCount(), 1u);
    observer.reset();

    // Nobody asks the centre: the stream finds its target gone by itself.
    writeFile(scratch.filePath(QStringLiteral("note.txt")));
    EXPECT_TRUE(waitUntil([&] { return inotifyInstanceCount() == watchersBefore; }));
    // The centre is asked only now, after the stream has already ended.
    EXPECT_EQ(center.observerCount(), 0u);
}

TEST(FDFileSystemEventCenterTests, MissingArgumentsDoNothing) {
    testsupport::ScratchFolder scratch;
    FDFileSystemEventCenter center(shortLatency);
    auto observer = std::make_shared<Recorder>();
    // Each of these three calls lacks a different argument, the observer, the method or the path,
    // so each is refused for its own reason.
    center.addObserver(std::shared_ptr<Recorder>(), &Recorder::didChange, scratch.path());
    // The cast gives the null pointer a member function type, which a bare nullptr does not have.
    center.addObserver(observer, static_cast<void (Recorder::*)(const FDFileSystemEvent &)>(nullptr), scratch.path());
    center.addObserver(observer, &Recorder::didChange, QString());
    EXPECT_EQ(center.observerCount(), 0u);

    center.addObserver(observer, &Recorder::didChange, scratch.path());
    // A null observer does not stand for all observers: the registration made just before must
    // survive both forms of the call.
    center.removeObserver(static_cast<const Recorder *>(nullptr));
    center.removeObserver(static_cast<const Recorder *>(nullptr), scratch.path());
    EXPECT_EQ(center.fileObserverCount(), 1u);
}

TEST(FDFileSystemEventCenterTests, ResetDropsEveryRegistration) {
    testsupport::ScratchFolder scratch;
    const int watchersBefore = inotifyInstanceCount();
    FDFileSystemEventCenter center(shortLatency);
    auto first = std::make_shared<Recorder>();
    auto second = std::make_shared<Recorder>();
    center.addObserver(first, &Recorder::didChange, scratch.path());
    center.addObserver(second, &Recorder::didChange, scratch.path());
    // Both observers are still alive, so the counts and the streams fall through the reset alone,
    // at once and without waiting for an event.
    center.resetMapTable();
    EXPECT_EQ(center.observerCount(), 0u);
    EXPECT_EQ(center.fileObserverCount(), 0u);
    EXPECT_EQ(inotifyInstanceCount(), watchersBefore);
}
