/*
 * Runs a worker thread that sleeps on two descriptors, the watcher's and an eventfd for wake-ups,
 * and hands merged changes to the callback in batches. start() sets up the watcher on the calling
 * thread and then moves it into run(), which alone uses it from there on. Other threads steer the
 * worker through fields of the shared State, changed under its mutex, and wake it. Flushes are a
 * pair of counters: a waiter is done once the completed count reaches its own request number. The
 * worker holds its own reference to State, which therefore outlives a stream destroyed inside its
 * callback.
 */
#include "Platform/FileSystem/FileEventStream.h"

#include "Platform/FileSystem/InotifyWatcher.h"

#include <QHash>
#include <QLoggingCategory>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <poll.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

Q_DECLARE_LOGGING_CATEGORY(lcFileEvents)

namespace platform {

namespace {

quint64 nextEventIdentifier() {
    static std::atomic<quint64> lastIdentifier{0};
    return ++lastIdentifier;
}

/// The changes waiting for the next delivery, one event per path.
class PendingEvents {
public:
    explicit PendingEvents(FileEventStream::Granularity granularity) : m_granularity(granularity) {}

    // A repeated path keeps its place but takes the newest identifier, so identifiers need not
    // rise along a batch. In file mode, a path created with identifier 7 and modified with 9
    // becomes one event with both flags and identifier 9.
    void add(const InotifyWatcher::Change &change) {
        QString path = change.path;
        FileEventFlags flags = change.flags;
        if (m_granularity == FileEventStream::Granularity::folder) {
            path = change.folder;
            // Whether an entry was a file describes the entry, not the folder.
            flags &= ~FileEventFlags(FileEventFlag::isFile | FileEventFlag::isDirectory);
        }
        const quint64 identifier = nextEventIdentifier();
        const auto found = m_indexByPath.constFind(path);
        if (found != m_indexByPath.cend()) {
            FileEvent &event = m_events[found.value()];
            event.flags |= flags;
            event.identifier = identifier;
        } else {
            m_indexByPath.insert(path, m_events.size());
            m_events.append(FileEvent{path, flags, identifier});
        }
    }

    [[nodiscard]] bool isEmpty() const { return m_events.isEmpty(); }

    QList<FileEvent> take() {
        // The indexes refer to the list being handed out; kept, they would send the next add() of
        // a known path into an empty list.
        m_indexByPath.clear();
        return std::exchange(m_events, {});
    }

private:
    FileEventStream::Granularity m_granularity;
    QList<FileEvent> m_events;
    QHash<QString, qsizetype> m_indexByPath;
};

} // namespace

struct FileEventStream::State {
    // These four are set in the constructor and not changed afterwards, so both sides read them
    // without a lock.
    QStringList paths;
    std::chrono::milliseconds latency;
    Callback callback;
    Granularity granularity;

    // Serialises start, stop and invalidate; never taken by the worker.
    std::mutex controlMutex;
    std::thread worker;

    // Shared with the worker.
    mutable std::mutex mutex;
    std::condition_variable flushed;
    std::thread::id workerIdentifier;
    bool isRunning = false;
    bool isInvalidated = false;
    bool stopRequested = false;
    quint64 flushRequested = 0;
    quint64 flushCompleted = 0;
    std::atomic<int> watchCount{0};

    int wakeFd = -1;

    ~State() {
        if (wakeFd >= 0)
            ::close(wakeFd);
    }

    void wake() const {
        const uint64_t one = 1;
        while (::write(wakeFd, &one, sizeof one) < 0 && errno == EINTR) {
        }
    }

    [[nodiscard]] bool isOnWorker() const {
        std::lock_guard lock(mutex);
        return workerIdentifier == std::this_thread::get_id();
    }
};

FileEventStream::FileEventStream(QStringList paths, std::chrono::milliseconds latency, Callback callback,
                                 Granularity granularity)
    : d(std::make_shared<State>()) {
    d->paths = std::move(paths);
    // A negative latency counts as zero, which makes a change due in the same pass of run() that
    // reads it.
    d->latency = std::max(latency, std::chrono::milliseconds::zero());
    d->callback = std::move(callback);
    d->granularity = granularity;
    d->wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (d->wakeFd < 0)
        qCWarning(lcFileEvents) << "Cannot make the wake-up descriptor of a file event stream:" << errno;
}

FileEventStream::~FileEventStream() {
    stop();
    // Destroyed from its own callback: the worker ends by itself once the
    // callback returns, holding the state it needs.
    if (d->worker.joinable())
        d->worker.detach();
}

bool FileEventStream::start() {
    if (d->isOnWorker()) {
        qCWarning(lcFileEvents) << "A file event stream cannot be restarted from its own callback";
        return false;
    }
    std::lock_guard control(d->controlMutex);
    {
        std::lock_guard lock(d->mutex);
        if (d->isInvalidated || d->wakeFd < 0)
            return false;
        if (d->isRunning)
            return true;
    }
    if (d->worker.joinable())
        d->worker.join();  // stopped from its callback, maybe still finishing
    if (d->paths.isEmpty()) {
        qCWarning(lcFileEvents) << "A file event stream needs at least one folder to watch";
        return false;
    }
    auto watcher = std::make_unique<InotifyWatcher>();
    if (!watcher->isValid())
        return false;
    for (const QString &path : std::as_const(d->paths)) {
        if (!watcher->addRoot(path)) {
            qCWarning(lcFileEvents).noquote() << "Cannot start the file event stream for" << path;
            return false;
        }
    }
    d->watchCount = watcher->watchCount();
    // run() needs this mutex before its first callback, so workerIdentifier is set by the time
    // isOnWorker() has to recognise that thread.
    std::lock_guard lock(d->mutex);
    d->stopRequested = false;
    d->isRunning = true;
    // Counts requests of an earlier run as served: a flushSync() waiter that wakes only after
    // stopRequested was cleared again still finds its target reached.
    d->flushCompleted = d->flushRequested;
    d->worker = std::thread(&FileEventStream::run, d, std::move(watcher));
    d->workerIdentifier = d->worker.get_id();
    return true;
}

void FileEventStream::stop() {
    // Joining here would make the worker wait for itself, so only the flags are set; run() sees
    // them after the callback returns.
    if (d->isOnWorker()) {
        std::lock_guard lock(d->mutex);
        d->stopRequested = true;
        d->isRunning = false;
        d->flushed.notify_all();
        return;
    }
    // Held through the join, so a second stop() from another thread also returns only after the
    // worker has ended.
    std::lock_guard control(d->controlMutex);
    {
        std::lock_guard lock(d->mutex);
        d->stopRequested = true;
        d->isRunning = false;
        d->flushed.notify_all();
    }
    if (d->worker.joinable()) {
        d->wake();
        d->worker.join();
    }
}

void FileEventStream::invalidate() {
    {
        std::lock_guard lock(d->mutex);
        d->isInvalidated = true;
    }
    stop();
}

void FileEventStream::flushAsync() {
    std::lock_guard lock(d->mutex);
    if (!d->isRunning)
        return;
    ++d->flushRequested;
    d->wake();
}

void FileEventStream::flushSync() {
    if (d->isOnWorker())
        return;
    std::unique_lock lock(d->mutex);
    if (!d->isRunning)
        return;
    const quint64 target = ++d->flushRequested;
    d->wake();
    // Waiting releases the mutex, which the worker needs to complete the flush. stopRequested ends
    // the wait when no further pass will serve it.
    d->flushed.wait(lock, [&] { return d->flushCompleted >= target || d->stopRequested; });
}

bool FileEventStream::isRunning() const {
    std::lock_guard lock(d->mutex);
    return d->isRunning;
}

QStringList FileEventStream::paths() const {
    return d->paths;
}

std::chrono::milliseconds FileEventStream::latency() const {
    return d->latency;
}

FileEventStream::Granularity FileEventStream::granularity() const {
    return d->granularity;
}

QString FileEventStream::description() const {
    const bool running = isRunning();
    return QStringLiteral("<FileEventStream: paths (%1), latency %2 ms, %3, %4 folders watched>")
        .arg(d->paths.join(QStringLiteral(", ")))
        .arg(d->latency.count())
        .arg(running ? QStringLiteral("running") : QStringLiteral("stopped"))
        .arg(running ? d->watchCount.load() : 0);
}

void FileEventStream::run(const std::shared_ptr<State> &state, std::unique_ptr<InotifyWatcher> watcher) {
    using SteadyClock = std::chrono::steady_clock;
    PendingEvents pending(state->granularity);
    std::optional<SteadyClock::time_point> deadline;
    quint64 flushHandled = 0;
    {
        std::lock_guard lock(state->mutex);
        // A flush may have been requested since start() released the mutex; counting from the
        // completed number makes the first pass serve it.
        flushHandled = state->flushCompleted;
    }

    const auto collect = [&] {
        for (const auto &change : watcher->readChanges())
            pending.add(change);
        state->watchCount = watcher->watchCount();
        // Later changes do not move the deadline: with a latency of 200 ms, changes at 0, 150 and
        // 190 ms all become due at 200 ms. A deadline exists whenever something is pending, which
        // the dereference in the loop relies on.
        if (!pending.isEmpty() && !deadline)
            deadline = SteadyClock::now() + state->latency;
    };

    collect();  // folders that could not be watched while starting
    for (;;) {
        int timeout = -1;
        if (deadline) {
            // Rounded up, so 0.4 ms left gives a timeout of 1 instead of 0, which would spin. A
            // deadline already past is clamped to 0, because a negative timeout waits without
            // limit.
            const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(*deadline - SteadyClock::now());
            timeout = static_cast<int>(std::max<std::chrono::milliseconds::rep>(remaining.count(), 0));
        }
        pollfd descriptors[2] = {{watcher->fileDescriptor(), POLLIN, 0}, {state->wakeFd, POLLIN, 0}};
        ::poll(descriptors, 2, timeout);
        if (descriptors[1].revents & POLLIN) {
            uint64_t count = 0;
            [[maybe_unused]] const ssize_t ignored = ::read(state->wakeFd, &count, sizeof count);
        }

        quint64 flushTarget = 0;
        {
            std::lock_guard lock(state->mutex);
            if (state->stopRequested)
                break;
            // Read before collect(), so changes made before the request are already queued in the
            // kernel and belong to this flush.
            flushTarget = state->flushRequested;
        }
        collect();
        // One pass can serve several requests: with flushHandled at 4 and flushTarget at 6, the
        // waiters for 5 and 6 are released together.
        const bool isFlushing = flushTarget > flushHandled;
        if (!pending.isEmpty() && (isFlushing || SteadyClock::now() >= *deadline)) {
            const QList<FileEvent> events = pending.take();
            deadline.reset();
            {
                // Checked last thing before the call: a stop() from another
                // thread after this point waits in join() for the call.
                std::lock_guard lock(state->mutex);
                if (state->stopRequested)
                    break;
            }
            // Called with the mutex free, since stop(), isRunning() and the flush calls lock it
            // and may be used from the callback.
            state->callback(events);
        }
        if (isFlushing) {
            flushHandled = flushTarget;
            std::lock_guard lock(state->mutex);
            state->flushCompleted = std::max(state->flushCompleted, flushTarget);
            state->flushed.notify_all();
        }
    }

    // Releases waiters this run did not serve. The identifier is cleared because a later thread
    // may be given the same one.
    std::lock_guard lock(state->mutex);
    state->flushCompleted = state->flushRequested;
    state->workerIdentifier = {};
    state->flushed.notify_all();
}

} // namespace platform
