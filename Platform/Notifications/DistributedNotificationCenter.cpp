/*
 * Keeps a list of observers and matches the notifications that arrive from the session bus against
 * it. A post goes out through the channel and is not handed to local observers directly; they hear
 * it when the bus brings it back to `State::deliver()`. The state is shared between the centre and
 * the delivery function given to the channel, so it outlives a centre destroyed during a delivery.
 * Its mutex guards the observer list alone and is never held while a block runs.
 */
#include "Platform/Notifications/DistributedNotificationCenter.h"

#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <atomic>
#include <mutex>
#include <vector>
#include "Platform/Notifications/SessionBusChannel.h"

Q_LOGGING_CATEGORY(lcDistributedNotifications, "ondrix.platform.notifications.distributed")

namespace platform {

namespace {

struct DistributedObserver {
    NotificationToken token;
    QString name;
    std::optional<QString> object;
    DistributedNotificationCenter::Block block;
    // Atomic because `deliver()` reads it without the lock while `removeObserver()` may clear it.
    std::atomic<bool> isActive{true};
};

} // namespace

struct DistributedNotificationCenter::State {
    std::mutex mutex;
    // Shared pointers, so an observer removed during a delivery stays alive until that delivery
    // has let go of it.
    std::vector<std::shared_ptr<DistributedObserver>> observers;
    // The bus, from its module: null when the module is missing.
    std::shared_ptr<const SessionBusChannel> channel;
    // Written only in the centre's constructor, so later reads take no lock.
    bool isConnected = false;
    // Weak: the receiver holds the state, and lives on the application's thread.
    QPointer<QObject> receiver;
    std::atomic<bool> hasWarnedAboutObserving{false};

    // Matching observers are copied under the lock and called after it, which lets a block add or
    // remove observers. One added meanwhile waits for the next notification.
    void deliver(const QString &name, const std::optional<QString> &object) {
        std::vector<std::shared_ptr<DistributedObserver>> matching;
        {
            std::lock_guard lock(mutex);
            for (const auto &observer : observers) {
                // An observer without an object takes every post of its name. One that filters on
                // "x" takes neither "y" nor a post without an object.
                if (observer->name == name && (!observer->object || observer->object == object))
                    matching.push_back(observer);
            }
        }
        const Notification notification =
            Notification::withObjectValue(name, object ? QVariant(*object) : QVariant());
        for (const auto &observer : matching) {
            // Asked again just before the call, since an earlier block in this loop may have
            // removed the observer.
            if (observer->isActive)
                observer->block(notification);
        }
    }
};

DistributedNotificationCenter::DistributedNotificationCenter() : d(std::make_shared<State>()) {
    d->channel = SessionBusChannel::installed();
    const std::optional<QString> problem =
        d->channel ? d->channel->connectionProblem()
                   : std::optional(QStringLiteral("the module OndrixSessionBus is missing"));
    if (problem) {
        qCWarning(lcDistributedNotifications).noquote()
            << "Cross-process notifications are off: cannot reach the D-Bus session bus:" << *problem;
        return;
    }
    // Stays true even if receiving fails below: posting needs only the connection.
    d->isConnected = true;
    std::optional<QString> receiving;
    d->receiver = d->channel->startReceiving(
        [state = d](const QString &name, const std::optional<QString> &object) { state->deliver(name, object); },
        receiving);
    if (receiving) {
        qCWarning(lcDistributedNotifications).noquote()
            << "Cannot observe cross-process notifications on the session bus:" << *receiving;
    }
}

DistributedNotificationCenter::~DistributedNotificationCenter() {
    QPointer<QObject> receiver = d->receiver;
    // Null when the centre never connected, or when the receiver has already been destroyed.
    if (!receiver)
        return;
    d->channel->stopReceiving(receiver.data());
}

DistributedNotificationCenter &DistributedNotificationCenter::defaultCenter() {
    // Never destroyed: the bus connection and the application object may be
    // gone by the time static destructors run.
    static auto *center = new DistributedNotificationCenter;
    return *center;
}

bool DistributedNotificationCenter::isConnected() const {
    return d->isConnected;
}

void DistributedNotificationCenter::post(const QString &name, const std::optional<QString> &object) {
    if (!d->isConnected) {
        qCWarning(lcDistributedNotifications).noquote()
            << "Cannot post the cross-process notification" << name << "- there is no D-Bus session bus";
        return;
    }
    // A failure is logged and goes no further; the caller gets no result.
    if (const std::optional<QString> problem = d->channel->post(name, object)) {
        qCWarning(lcDistributedNotifications).noquote()
            << "Cannot post the cross-process notification" << name << "-" << *problem;
    }
}

NotificationToken DistributedNotificationCenter::addObserver(const QString &name, const std::optional<QString> &object,
                                                             Block block) {
    // The exchange limits this warning to one per centre, while `post()` warns each time. The
    // observer is registered all the same.
    if (!d->isConnected && !d->hasWarnedAboutObserving.exchange(true)) {
        qCWarning(lcDistributedNotifications).noquote()
            << "Observing cross-process notifications without a D-Bus session bus: nothing will arrive";
    }
    auto observer = std::make_shared<DistributedObserver>();
    observer->token = NotificationToken::make();
    observer->name = name;
    observer->object = object;
    observer->block = std::move(block);
    // Copied now, because `observer` is empty once it has been moved into the list.
    const NotificationToken token = observer->token;
    std::lock_guard lock(d->mutex);
    d->observers.push_back(std::move(observer));
    return token;
}

void DistributedNotificationCenter::removeObserver(const NotificationToken &token) {
    if (!token.isValid())
        return;
    std::shared_ptr<DistributedObserver> removed;  // released after the lock
    std::lock_guard lock(d->mutex);
    const auto found = std::find_if(d->observers.begin(), d->observers.end(),
                                    [&](const auto &observer) { return observer->token == token; });
    if (found == d->observers.end())
        return;
    // Moved out so that erasing the entry does not destroy the block under the lock; the
    // destructor of something it captured could call the centre and deadlock.
    removed = std::move(*found);
    // Stops a delivery that has already copied this observer but not yet reached it.
    removed->isActive = false;
    d->observers.erase(found);
}

} // namespace platform

