#include "LibraryManager/FileSystemObserver/FDFileSystemEventCenter.h"

#include <QHash>
#include <QList>
#include "Platform/Dispatch/DispatchQueue.h"

namespace ondrix {

namespace {

/// The registrations of one observer, which the map holds weakly.
struct Registrations {
    std::weak_ptr<void> observer;
    QList<std::shared_ptr<FDFileObserver>> fileObservers;
};

using FileObserverMap = QHash<const void *, Registrations>;

} // namespace

struct FDFileSystemEventCenter::State {
    platform::DispatchQueuePtr serialQueue = platform::DispatchQueue::create(QStringLiteral("FDFileSystemEventCenter"));
    // Touched only on the serial queue.
    FileObserverMap fileObserverSetsByObservers;

    /// Forgets the observers that went away; their file observers go with
    /// them, which stops their streams. Runs first on every access, so an
    /// object made later at a gone observer's address is a new observer.
    void dropGoneObservers() {
        for (auto entry = fileObserverSetsByObservers.begin(); entry != fileObserverSetsByObservers.end();) {
            if (entry->observer.expired())
                entry = fileObserverSetsByObservers.erase(entry);
            else
                ++entry;
        }
    }
};

FDFileSystemEventCenter::FDFileSystemEventCenter(std::chrono::milliseconds latency)
    : m_latency(latency), d(std::make_shared<State>()) {}

FDFileSystemEventCenter::~FDFileSystemEventCenter() = default;

FDFileSystemEventCenter &FDFileSystemEventCenter::defaultCenter() {
    // Never destroyed: it serves until the process ends.
    static auto *center = new FDFileSystemEventCenter();
    return *center;
}

void FDFileSystemEventCenter::addFileObserver(std::weak_ptr<void> observer, const void *identity,
                                              std::shared_ptr<FDFileObserver> fileObserver) {
    if (!fileObserver)
        return;
    d->serialQueue->async([state = d, observer = std::move(observer), identity,
                           fileObserver = std::move(fileObserver)]() mutable {
        state->dropGoneObservers();
        // An observer gone before its registration arrived keeps nothing; its
        // file observer goes away here.
        if (observer.expired())
            return;
        Registrations &registrations = state->fileObserverSetsByObservers[identity];
        registrations.observer = std::move(observer);
        registrations.fileObservers.append(std::move(fileObserver));
    });
}

void FDFileSystemEventCenter::removeAllFileObservers(const void *identity) {
    d->serialQueue->sync(platform::DispatchQueue::Block([&] {
        d->dropGoneObservers();
        d->fileObserverSetsByObservers.remove(identity);
    }));
}

void FDFileSystemEventCenter::removeFileObservers(const void *identity, const QString &path) {
    d->serialQueue->async([state = d, identity, path] {
        state->dropGoneObservers();
        const auto found = state->fileObserverSetsByObservers.find(identity);
        if (found == state->fileObserverSetsByObservers.end())
            return;
        found->fileObservers.removeIf(
            [&](const std::shared_ptr<FDFileObserver> &fileObserver) { return fileObserver->observedPath() == path; });
        if (found->fileObservers.isEmpty())
            state->fileObserverSetsByObservers.erase(found);
    });
}

std::size_t FDFileSystemEventCenter::fileObserverCount() const {
    return d->serialQueue->sync([&] {
        d->dropGoneObservers();
        std::size_t count = 0;
        for (const Registrations &registrations : std::as_const(d->fileObserverSetsByObservers))
            count += static_cast<std::size_t>(registrations.fileObservers.size());
        return count;
    });
}

std::size_t FDFileSystemEventCenter::observerCount() const {
    return d->serialQueue->sync([&] {
        d->dropGoneObservers();
        return static_cast<std::size_t>(d->fileObserverSetsByObservers.size());
    });
}

void FDFileSystemEventCenter::resetMapTable() {
    // Swapped on the queue so it cannot interleave with registrations and
    // removals already queued; the old registrations end on this thread.
    FileObserverMap previous;
    d->serialQueue->sync(platform::DispatchQueue::Block([&] { previous.swap(d->fileObserverSetsByObservers); }));
}

} // namespace ondrix
