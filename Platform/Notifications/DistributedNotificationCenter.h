#pragma once
#include "OndrixPlatformExport.h"
#include "Platform/Notifications/Notification.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace platform {

/// Notifications between processes of the same user session, carried as a
/// broadcast signal on the D-Bus session bus: a post reaches the observers of
/// its name in every process that uses this centre, the posting process
/// included. A notification carries its name and an optional text object,
/// nothing else (the receivers get the text as `Notification::objectValue()`,
/// an invalid value when there was none).
///
/// Observers' blocks run on the main thread of the receiving process, from its
/// Qt event loop (QtDBus delivers to the thread of the receiving QObject, which
/// is moved to the application's thread): a process must have a
/// QCoreApplication and run its event loop, or process events, to receive.
/// Posting never waits for delivery, not even the poster's own.
///
/// QtDBus is loaded with the centre (see SessionBusChannel), not with the
/// platform library.
///
/// Without a session bus the centre logs a warning when posting or observing
/// and does nothing else.
class ONDRIX_PLATFORM_EXPORT DistributedNotificationCenter {
public:
    using Block = std::function<void(const Notification &)>;

    /// The fixed broadcast channel: signal "posted" with the arguments
    /// name (s), object (s) and hasObject (b).
    static constexpr const char *objectPath = "/org/ondrix/Notifications";
    static constexpr const char *interfaceName = "org.ondrix.Notifications";
    static constexpr const char *signalName = "posted";

    DistributedNotificationCenter();
    ~DistributedNotificationCenter();
    DistributedNotificationCenter(const DistributedNotificationCenter &) = delete;
    DistributedNotificationCenter &operator=(const DistributedNotificationCenter &) = delete;

    /// The process's shared centre; it lives until the process ends.
    static DistributedNotificationCenter &defaultCenter();

    /// True when the session bus is reachable.
    [[nodiscard]] bool isConnected() const;

    void post(const QString &name, const std::optional<QString> &object = std::nullopt);

    /// Calls `block` for every post of `name`, in any process, whose object
    /// equals `object`; no `object` observes the name for any object.
    NotificationToken addObserver(const QString &name, const std::optional<QString> &object, Block block);
    void removeObserver(const NotificationToken &token);

private:
    struct State;
    std::shared_ptr<State> d;
};

} // namespace platform
