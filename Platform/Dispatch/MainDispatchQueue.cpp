#include "Platform/Dispatch/MainDispatchQueue.h"
#include "Platform/Dispatch/DispatchFatal.h"
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <exception>

namespace platform {

/// Lives on the main thread and drains the main queue when the event loop
/// hands it the event posted for that. An event rather than a queued functor
/// call: the posting thread then gives up all it posted, and Qt deletes the
/// event on the main thread.
class MainDispatchQueueReceiver final : public QObject {
public:
    explicit MainDispatchQueueReceiver(MainDispatchQueue *queue) : m_queue(queue) {}

    static QEvent::Type drainEventType() {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }

    /// The receiver for the application's main thread, made on first use.
    static MainDispatchQueueReceiver *shared(MainDispatchQueue *queue, QCoreApplication *application) {
        static MainDispatchQueueReceiver *receiver = nullptr;   // kept for the life of the process
        std::lock_guard lock(creationMutex());
        if (!receiver) {
            receiver = new MainDispatchQueueReceiver(queue);
            receiver->moveToThread(application->thread());
        }
        return receiver;
    }

    bool event(QEvent *event) override {
        MainDispatchQueue *queue;
        {
            // The receiver may have been made on another thread: reading its
            // queue under the lock it was made under makes that visible here
            // without relying on Qt's own locking.
            std::lock_guard lock(creationMutex());
            queue = m_queue;
        }
        bool isDrainEvent;
        {
            // The drain event was made and posted under this lock, likewise.
            std::lock_guard lock(queue->m_mutex);
            isDrainEvent = event->type() == drainEventType();
        }
        if (!isDrainEvent)
            return QObject::event(event);
        queue->drainFromEventLoop();
        return true;
    }

private:
    static std::mutex &creationMutex() {
        static std::mutex mutex;
        return mutex;
    }

    MainDispatchQueue *m_queue;
};

MainDispatchQueue::MainDispatchQueue()
    : DispatchQueue(QStringLiteral("main-thread"),
                    QualityOfService::userInteractive, nullptr) {}

MainDispatchQueue::~MainDispatchQueue() = default;

bool MainDispatchQueue::isCurrent() const { return isMainThread(); }

bool MainDispatchQueue::canBeDrainedHere() const { return isMainThread() && !m_draining; }

void MainDispatchQueue::async(Block block) {
    auto *application = QCoreApplication::instance();
    // Made outside the lock: moving it to the main thread sends it an event.
    auto *receiver = application ? MainDispatchQueueReceiver::shared(this, application) : nullptr;
    {
        std::lock_guard lock(m_mutex);
        m_items.push_back(std::move(block));
        if (receiver && !m_eventLoopDrainPosted) {
            m_eventLoopDrainPosted = true;
            QCoreApplication::postEvent(receiver, new QEvent(MainDispatchQueueReceiver::drainEventType()));
        }
    }
    m_itemAdded.notify_all();
}

void MainDispatchQueue::sync(const Block &block) {
    if (isMainThread())
        dispatchFatal(QStringLiteral("sync onto the main queue from the main thread would deadlock"));
    struct Completion {
        std::mutex mutex;
        std::condition_variable done;
        bool isDone = false;
        std::exception_ptr exception;
    };
    const auto completion = std::make_shared<Completion>();
    async([completion, &block] {
        try {
            block();
        } catch (...) {
            completion->exception = std::current_exception();
        }
        std::lock_guard lock(completion->mutex);
        completion->isDone = true;
        completion->done.notify_all();
    });
    std::unique_lock lock(completion->mutex);
    completion->done.wait(lock, [&] { return completion->isDone; });
    if (completion->exception)
        std::rethrow_exception(completion->exception);
}

void MainDispatchQueue::drainFromEventLoop() {
    {
        std::lock_guard lock(m_mutex);
        m_eventLoopDrainPosted = false;
    }
    // Inside a main-queue block (a nested event loop) the outer drain goes
    // on once the block returns; running blocks here would break the order.
    if (!m_draining)
        drainAvailable();
}

bool MainDispatchQueue::drainAvailable() {
    bool ranAny = false;
    m_draining = true;
    for (;;) {
        Block block;
        {
            std::lock_guard lock(m_mutex);
            if (m_items.empty())
                break;
            block = std::move(m_items.front());
            m_items.pop_front();
        }
        CurrentQueueScope scope(this);
        runSubmitted(block);
        ranAny = true;
    }
    m_draining = false;
    return ranAny;
}

void MainDispatchQueue::runUntilImpl(const std::function<bool()> &predicate, std::chrono::milliseconds timeout,
                                     bool stopWhenIdle) {
    if (!isMainThread())
        dispatchFatal(QStringLiteral("the main queue can only be drained on the main thread"));
    if (m_draining)
        dispatchFatal(QStringLiteral("draining the main queue from inside one of its blocks would break its order"));
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        drainAvailable();
        if (QCoreApplication::instance())
            QCoreApplication::processEvents();
        if (stopWhenIdle) {
            std::lock_guard lock(m_mutex);
            if (m_items.empty())
                return;
            continue;
        }
        if (predicate())
            return;
        if (std::chrono::steady_clock::now() - start >= timeout)
            return;
        // Short waits: the predicate may turn true through work that never
        // touches the main queue.
        std::unique_lock lock(m_mutex);
        m_itemAdded.wait_for(lock, std::chrono::milliseconds(1), [this] { return !m_items.empty(); });
    }
}

} // namespace platform
