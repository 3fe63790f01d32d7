#pragma once
#include "OndrixPlatformExport.h"
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QObject;

namespace platform {

/// The broadcast signal on the D-Bus session bus that carries the
/// cross-process notifications of DistributedNotificationCenter. It brings
/// QtDBus and the bus's client library, so it lives in a module of its own
/// (OndrixSessionBus) that is loaded the first time a centre is made: a
/// program that never posts nor observes one, such as an automation link,
/// never loads them. Where the module is missing, there is no bus.
class ONDRIX_PLATFORM_EXPORT SessionBusChannel {
public:
    using Delivery = std::function<void(const QString &name, const std::optional<QString> &object)>;

    SessionBusChannel() = default;
    SessionBusChannel(const SessionBusChannel &) = delete;
    SessionBusChannel &operator=(const SessionBusChannel &) = delete;
    virtual ~SessionBusChannel();

    /// Why the session bus cannot be reached; none when it can.
    [[nodiscard]] virtual std::optional<QString> connectionProblem() const = 0;
    /// Starts handing every broadcast post to `delivery`, on the thread of the
    /// application object (the calling thread when there is none). The
    /// receiver it returns is given back to stopReceiving; `problem` says why
    /// the posts will not arrive, when they will not.
    [[nodiscard]] virtual QObject *startReceiving(Delivery delivery, std::optional<QString> &problem) const = 0;
    virtual void stopReceiving(QObject *receiver) const = 0;
    /// Broadcasts a post; why it could not, when it could not.
    [[nodiscard]] virtual std::optional<QString> post(const QString &name,
                                                      const std::optional<QString> &object) const = 0;

    /// The installed channel, the module's unless another was installed; null
    /// when there is none. Safe from any thread.
    [[nodiscard]] static std::shared_ptr<const SessionBusChannel> installed();
    /// Installs a channel (null removes it) and returns the one it replaces,
    /// the module's if none was installed before.
    static std::shared_ptr<const SessionBusChannel> install(std::shared_ptr<const SessionBusChannel> channel);
};

} // namespace platform
