#pragma once
#include "OndrixPlatformExport.h"
#include "Platform/Notifications/Notification.h"

#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>

namespace platform {

/// The in-process notification centre: observers register a block for a
/// notification name, optionally only for one posting object, and every post
/// of that name calls the matching blocks synchronously on the posting thread,
/// in the order the observers were added.
///
/// Thread-safe: observers may be added, removed and notified from any thread.
/// A block may add or remove observers (itself included) while it is being
/// called; an observer removed during a delivery is not called for the rest of
/// it, and one added during a delivery is first called by the next post.
/// Removing an observer does not wait for a call of its block that is already
/// running on another thread: a block must hold on to what it uses (or use a
/// weak reference) rather than rely on the observer's owner outliving it.
class ONDRIX_PLATFORM_EXPORT NotificationCenter {
public:
    using Block = std::function<void(const Notification &)>;

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter &) = delete;
    NotificationCenter &operator=(const NotificationCenter &) = delete;

    /// The process's shared centre; it lives until the process ends.
    static NotificationCenter &defaultCenter();

    /// Calls `block` for every post of `name` whose object is `object`; a null
    /// `object` observes the name for any object.
    NotificationToken addObserver(const QString &name, NotificationObject object, Block block);
    /// Ends a registration of this centre; unknown, invalid or already removed
    /// tokens do nothing.
    void removeObserver(const NotificationToken &token);

    void post(const QString &name, NotificationObject object = nullptr, const QVariantMap &userInfo = {});
    void post(const Notification &notification);

private:
    struct Observer;
    struct State;
    std::unique_ptr<State> d;
};

} // namespace platform
