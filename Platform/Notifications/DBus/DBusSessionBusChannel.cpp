/*
 * Sends and receives notifications as one broadcast signal on the D-Bus session bus. `post()`
 * packs a name and an optional text into three arguments; on the receiving side QtDBus calls the
 * slot `posted()`, which rebuilds the optional text and passes both to the delivery function.
 * `startReceiving()` creates the receiver object, and its caller must hand it back to
 * `stopReceiving()`, which disconnects and deletes it. The channel has no fields: each call
 * fetches the shared session connection.
 */
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QLoggingCategory>
#include <QObject>
#include <QThread>
#include "Platform/Notifications/DistributedNotificationCenter.h"
#include "Platform/Notifications/SessionBusChannel.h"

Q_LOGGING_CATEGORY(lcSessionBusChannel, "ondrix.platform.notifications.distributed")

namespace platform {

/// Receives the broadcast signal in the application's thread and hands it on.
class DBusSessionBusReceiver : public QObject {
    Q_OBJECT
public:
    explicit DBusSessionBusReceiver(SessionBusChannel::Delivery delivery) : m_delivery(std::move(delivery)) {}

public Q_SLOTS:
    void posted(const QString &name, const QString &object, bool hasObject) {
        // The flag keeps an empty text apart from no text: ("a", "", true) delivers an empty
        // string, ("a", "", false) delivers none.
        m_delivery(name, hasObject ? std::optional<QString>(object) : std::nullopt);
    }

private:
    SessionBusChannel::Delivery m_delivery;
};

namespace {

QString dbusSessionBusProblem(const QDBusConnection &bus) {
    // The last error may be unset when no connection was ever tried, hence the fixed text.
    const QDBusError error = bus.lastError();
    return error.isValid() ? error.message() : QStringLiteral("no session bus address");
}

bool dbusSessionBusConnect(QDBusConnection &bus, QObject *receiver, bool connect) {
    const QString path = QString::fromLatin1(DistributedNotificationCenter::objectPath);
    const QString interface = QString::fromLatin1(DistributedNotificationCenter::interfaceName);
    const QString signal = QString::fromLatin1(DistributedNotificationCenter::signalName);
    // Matched as text at run time, so it has to follow any change to the parameters of `posted()`.
    const char *slot = SLOT(posted(QString, QString, bool));
    // The empty service name accepts the signal from any sender. "ssb" means two strings and a
    // boolean, as `post()` sends them. Connecting and disconnecting share these arguments because
    // a disconnect that differs would match nothing.
    return connect ? bus.connect(QString(), path, interface, signal, QStringLiteral("ssb"), receiver, slot)
                   : bus.disconnect(QString(), path, interface, signal, QStringLiteral("ssb"), receiver, slot);
}

/// The channel over QtDBus's session bus connection.
class DBusSessionBusChannel final : public SessionBusChannel {
public:
    std::optional<QString> connectionProblem() const override {
        const QDBusConnection bus = QDBusConnection::sessionBus();
        return bus.isConnected() ? std::nullopt : std::optional(dbusSessionBusProblem(bus));
    }

    // The receiver is returned even when connecting fails and `problem` is set, so the caller has
    // to release it in both cases.
    QObject *startReceiving(Delivery delivery, std::optional<QString> &problem) const override {
        auto *receiver = new DBusSessionBusReceiver(std::move(delivery));
        if (QCoreApplication *application = QCoreApplication::instance()) {
            // Moved before the bus is connected, so that no signal is delivered on the calling
            // thread first.
            if (receiver->thread() != application->thread())
                receiver->moveToThread(application->thread());
        } else {
            qCWarning(lcSessionBusChannel) << "Cross-process notifications are received on the thread that made the "
                                              "centre: there is no application object";
        }
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!dbusSessionBusConnect(bus, receiver, true))
            problem = dbusSessionBusProblem(bus);
        return receiver;
    }

    void stopReceiving(QObject *receiver) const override {
        QDBusConnection bus = QDBusConnection::sessionBus();
        dbusSessionBusConnect(bus, receiver, false);
        // On its own thread the receiver cannot be inside `posted()` because of another thread, so
        // it goes at once. From elsewhere it could be, and its own event loop deletes it.
        if (receiver->thread() == QThread::currentThread())
            delete receiver;
        else
            receiver->deleteLater();
    }

    std::optional<QString> post(const QString &name, const std::optional<QString> &object) const override {
        QDBusMessage signal = QDBusMessage::createSignal(
            QString::fromLatin1(DistributedNotificationCenter::objectPath),
            QString::fromLatin1(DistributedNotificationCenter::interfaceName),
            QString::fromLatin1(DistributedNotificationCenter::signalName));
        // D-Bus has no null string, so a missing object travels as an empty one with a false flag.
        // The order and types must stay as the slot and "ssb" expect them.
        signal << name << object.value_or(QString()) << object.has_value();
        QDBusConnection bus = QDBusConnection::sessionBus();
        // True means the message was queued for sending, not that a process received it.
        if (bus.send(signal))
            return std::nullopt;
        return dbusSessionBusProblem(bus);
    }
};

} // namespace

} // namespace platform

/// What the platform calls when it loads this module, the first time a
/// distributed notification centre is made.
extern "C" Q_DECL_EXPORT platform::SessionBusChannel *ondrixMakeSessionBusChannel() {
    return new platform::DBusSessionBusChannel;
}

#include "DBusSessionBusChannel.moc"
