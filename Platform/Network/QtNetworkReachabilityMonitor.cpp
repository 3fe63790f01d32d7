/*
 * Turns Qt's reachability value into status calls to one listener. Qt's back end is loaded once
 * per process and shared by all monitors through an atomic pointer. `startListening()` connects a
 * receiver object to its change signal and also queues the current status; both ways end in
 * `report()`, which drops the status unless the monitor is listening. The queued work and the
 * connection hold only weak references, so neither keeps a monitor alive.
 */
#include "Platform/Network/QtNetworkReachabilityMonitor.h"

#include <QCoreApplication>
#include <atomic>
#include <QNetworkInformation>
#include <QObject>
#include <QThread>
#include "Platform/Dispatch/DispatchQueue.h"

namespace platform {

namespace {

NetworkReachabilityMonitor::Status statusOf(QNetworkInformation::Reachability reachability) {
    switch (reachability) {
    case QNetworkInformation::Reachability::Disconnected: return NetworkReachabilityMonitor::Status::notReachable;
    case QNetworkInformation::Reachability::Local:
    case QNetworkInformation::Reachability::Site:
    case QNetworkInformation::Reachability::Online: return NetworkReachabilityMonitor::Status::reachable;
    // Leaving the switch also covers a value outside the listed ones.
    case QNetworkInformation::Reachability::Unknown: break;
    }
    return NetworkReachabilityMonitor::Status::unknown;
}

// Set once, after a successful load, and never cleared.
std::atomic<QNetworkInformation *> loadedInformation{nullptr};
std::atomic<bool> loadAttempted{false};

/// Qt's network information; null without a back end. Qt's back ends live on
/// the application's thread (they need its event loop), so a first call from
/// another thread asks that thread to load one and, until it has, gives null.
QNetworkInformation *networkInformation() {
    if (QNetworkInformation *information = loadedInformation.load())
        return information;
    QCoreApplication *application = QCoreApplication::instance();
    if (!application)
        return nullptr;
    const auto load = [] {
        // The exchange lets just the first caller load. A failed load is not tried again, so the
        // pointer then stays null.
        if (!loadAttempted.exchange(true) && QNetworkInformation::loadDefaultBackend())
            loadedInformation.store(QNetworkInformation::instance());
    };
    if (QThread::currentThread() == application->thread())
        load();
    else
        QMetaObject::invokeMethod(application, load, Qt::QueuedConnection);
    // After a load on this thread the result is already here; a queued one normally shows up in a
    // later call.
    return loadedInformation.load();
}

} // namespace

std::shared_ptr<QtNetworkReachabilityMonitor> QtNetworkReachabilityMonitor::create() {
    if (!networkInformation())
        return nullptr;
    // The constructor is private, which rules out `make_shared`. Shared ownership is required, as
    // `startListening()` uses `weak_from_this()`.
    return std::shared_ptr<QtNetworkReachabilityMonitor>(new QtNetworkReachabilityMonitor());
}

QtNetworkReachabilityMonitor::QtNetworkReachabilityMonitor() = default;

QtNetworkReachabilityMonitor::~QtNetworkReachabilityMonitor() { stopListening(); }

NetworkReachabilityMonitor::Status QtNetworkReachabilityMonitor::currentStatus() {
    QNetworkInformation *information = networkInformation();
    return information ? statusOf(information->reachability()) : Status::unknown;
}

void QtNetworkReachabilityMonitor::setListener(Listener listener) {
    const std::lock_guard lock(m_mutex);
    m_listener = std::move(listener);
}

void QtNetworkReachabilityMonitor::report(Status status) {
    Listener listener;
    {
        const std::lock_guard lock(m_mutex);
        if (!m_listening)
            return;
        // The listener is copied under the lock and called without it, so it may call
        // `setListener()` or `stopListening()` without deadlocking.
        listener = m_listener;
    }
    if (listener)
        listener(status);
}

void QtNetworkReachabilityMonitor::startListening() {
    QNetworkInformation *information = networkInformation();
    {
        const std::lock_guard lock(m_mutex);
        // A second start changes nothing and does not tell the current status again.
        if (m_listening || !information)
            return;
        m_listening = true;
        m_receiver = std::make_unique<QObject>();
        // Moved before connecting, while it still belongs to the calling thread: Qt lets an object
        // be pushed to another thread only from its own.
        m_receiver->moveToThread(information->thread());
        const std::weak_ptr<QtNetworkReachabilityMonitor> weakSelf = weak_from_this();
        QObject::connect(information, &QNetworkInformation::reachabilityChanged, m_receiver.get(),
                         [weakSelf](QNetworkInformation::Reachability reachability) {
                             if (const auto self = weakSelf.lock())
                                 self->report(statusOf(reachability));
                         },
                         Qt::DirectConnection);
    }
    // The current status, told once from another thread, as the listener's
    // contract has it.
    const Status status = currentStatus();
    // The status was read after connecting, so a change in between is signalled rather than lost.
    DispatchQueue::global()->async([weakSelf = weak_from_this(), status] {
        if (const auto self = weakSelf.lock())
            self->report(status);
    });
}

void QtNetworkReachabilityMonitor::stopListening() {
    std::unique_ptr<QObject> receiver;
    {
        const std::lock_guard lock(m_mutex);
        m_listening = false;
        // Taken out under the lock, so of two simultaneous calls one gets the receiver and the
        // other finds null.
        receiver = std::move(m_receiver);
    }
    if (receiver) {
        // The pointer is set here, as a receiver is made only once the back end has loaded.
        QObject::disconnect(networkInformation(), nullptr, receiver.get(), nullptr);
        // Deleted on its own thread, where Qt may still be delivering to it.
        receiver.release()->deleteLater();
    }
}

} // namespace platform
