#include "Platform/Notifications/DistributedNotificationCenter.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <atomic>
#include <mutex>
#include <vector>

Q_LOGGING_CATEGORY(lcDistributedNotifications, "ondrix.platform.notifications.distributed")

namespace platform {

namespace {

struct DistributedObserver {
    NotificationToken token;
    QString name;
    std::optional<QString> object;
    DistributedNotificationCenter::Block block;
    std::atomic<bool> isActive{true};
};

} // namespace

struct DistributedNotificationCenter::State {
    std::mutex mutex;
    std::vector<std::shared_ptr<DistributedObserver>> observers;
    bool isConnected = false;
    // Weak: the receiver holds the state, and lives on the application's thread.
    QPointer<QObject> receiver;
    std::atomic<bool> hasWarnedAboutObserving{false};

    void deliver(const QString &name, const std::optional<QString> &object) {
        std::vector<std::shared_ptr<DistributedObserver>> matching;
        {
            std::lock_guard lock(mutex);
            for (const auto &observer : observers) {
                if (observer->name == name && (!observer->object || observer->object == object))
                    matching.push_back(observer);
            }
        }
        const Notification notification =
            Notification::withObjectValue(name, object ? QVariant(*object) : QVariant());
        for (const auto &observer : matching) {
            if (observer->isActive)
                observer->block(notification);
        }
    }
};

/// Receives the broadcast signal in the application's thread and hands it to
/// the centre's state.
class DistributedNotificationReceiver : public QObject {
    Q_OBJECT
public:
    explicit DistributedNotificationReceiver(std::shared_ptr<DistributedNotificationCenter::State> state)
        : m_state(std::move(state)) {}

public Q_SLOTS:
    void posted(const QString &name, const QString &object, bool hasObject) {
        m_state->deliver(name, hasObject ? std::optional<QString>(object) : std::nullopt);
    }

private:
    std::shared_ptr<DistributedNotificationCenter::State> m_state;
};

namespace {

QString busProblem(const QDBusConnection &bus) {
    const QDBusError error = bus.lastError();
    return error.isValid() ? error.message() : QStringLiteral("no session bus address");
}

} // namespace

DistributedNotificationCenter::DistributedNotificationCenter() : d(std::make_shared<State>()) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        qCWarning(lcDistributedNotifications).noquote()
            << "Cross-process notifications are off: cannot reach the D-Bus session bus:" << busProblem(bus);
        return;
    }
    d->isConnected = true;
    auto *receiver = new DistributedNotificationReceiver(d);
    if (QCoreApplication *application = QCoreApplication::instance()) {
        if (receiver->thread() != application->thread())
            receiver->moveToThread(application->thread());
    } else {
        qCWarning(lcDistributedNotifications)
            << "Cross-process notifications are received on the thread that made the centre: there is no application object";
    }
    d->receiver = receiver;
    if (!bus.connect(QString(), QString::fromLatin1(objectPath), QString::fromLatin1(interfaceName),
                     QString::fromLatin1(signalName), QStringLiteral("ssb"), receiver,
                     SLOT(posted(QString, QString, bool)))) {
        qCWarning(lcDistributedNotifications).noquote()
            << "Cannot observe cross-process notifications on the session bus:" << busProblem(bus);
    }
}

DistributedNotificationCenter::~DistributedNotificationCenter() {
    QPointer<QObject> receiver = d->receiver;
    if (!receiver)
        return;
    QDBusConnection::sessionBus().disconnect(QString(), QString::fromLatin1(objectPath),
                                             QString::fromLatin1(interfaceName), QString::fromLatin1(signalName),
                                             QStringLiteral("ssb"), receiver.data(),
                                             SLOT(posted(QString, QString, bool)));
    if (receiver->thread() == QThread::currentThread())
        delete receiver.data();
    else
        receiver->deleteLater();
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
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(objectPath), QString::fromLatin1(interfaceName),
                                                     QString::fromLatin1(signalName));
    signal << name << object.value_or(QString()) << object.has_value();
    if (!QDBusConnection::sessionBus().send(signal)) {
        qCWarning(lcDistributedNotifications).noquote()
            << "Cannot post the cross-process notification" << name << "-"
            << busProblem(QDBusConnection::sessionBus());
    }
}

NotificationToken DistributedNotificationCenter::addObserver(const QString &name, const std::optional<QString> &object,
                                                             Block block) {
    if (!d->isConnected && !d->hasWarnedAboutObserving.exchange(true)) {
        qCWarning(lcDistributedNotifications).noquote()
            << "Observing cross-process notifications without a D-Bus session bus: nothing will arrive";
    }
    auto observer = std::make_shared<DistributedObserver>();
    observer->token = NotificationToken::make();
    observer->name = name;
    observer->object = object;
    observer->block = std::move(block);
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
    removed = std::move(*found);
    removed->isActive = false;
    d->observers.erase(found);
}

} // namespace platform

#include "DistributedNotificationCenter.moc"
