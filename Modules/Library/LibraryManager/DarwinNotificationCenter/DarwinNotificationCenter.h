#pragma once
#include "OndrixLibraryExport.h"
#include <QHash>
#include <QSet>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include "Platform/Notifications/Notification.h"

namespace platform {
class DistributedNotificationCenter;
class NotificationCenter;
} // namespace platform

namespace ondrix {

/// Notifications between the processes of the app group that carry a name
/// and, through the shared preferences, an object.
///
/// A post reaches, in every process that observes its name (the poster
/// included), the observers registered here; they are called on the main
/// thread through the process's default notification centre, with the object
/// as the notification's `objectValue()`. The object is kept in the shared
/// suite under the name's text and stays there: a post without object
/// delivers whatever the last post with an object stored under that name, or
/// no object when none ever did. Posting never waits for delivery.
///
/// Observers are held weakly: one that goes away stops being called, and its
/// registrations end at the next registration or removal.
/// Each process registers a name with the cross-process channel once, while
/// at least one of its observers observes it. These notifications and those
/// of `platform::DistributedNotificationCenter` do not meet, even under the
/// same name.
class ONDRIX_LIBRARY_EXPORT DarwinNotificationCenter {
public:
    /// A post on the session bus carries its name behind this prefix.
    static constexpr const char *channelPrefix = "org.ondrix.darwin/";

    DarwinNotificationCenter(platform::DistributedNotificationCenter &channel,
                             platform::NotificationCenter &notificationCenter);
    ~DarwinNotificationCenter();
    DarwinNotificationCenter(const DarwinNotificationCenter &) = delete;
    DarwinNotificationCenter &operator=(const DarwinNotificationCenter &) = delete;

    /// The process's instance, over the default centres, made at its first
    /// use and kept for the life of the process.
    static DarwinNotificationCenter &shared();

    /// Stores `object`, when valid, in the shared suite under the name and
    /// posts the name. An object with no property-list form is refused: the
    /// failure is logged and nothing is posted, so no observer receives an
    /// object that an earlier post left behind in its place.
    void post(const QString &name, const QVariant &object = QVariant());

    /// Calls `selector` on `observer` for every post of `name`. Adding the
    /// same observer for the same name again does nothing.
    template <typename T, typename C>
        requires std::is_base_of_v<C, T>
    void addObserver(const std::shared_ptr<T> &observer, void (C::*selector)(const platform::Notification &),
                     const QString &name) {
        if (!observer || !selector)
            return;
        std::weak_ptr<T> weakObserver = observer;
        addObserver(std::static_pointer_cast<void>(observer), identity(observer.get()),
                    [weakObserver, selector](const platform::Notification &notification) {
                        if (const std::shared_ptr<T> receiver = weakObserver.lock())
                            ((*receiver).*selector)(notification);
                    },
                    name);
    }

    /// Ends `observer`'s observation of `name`; the process leaves the
    /// name's channel when no other observer observes it.
    template <typename T>
    void removeObserver(const T *observer, const QString &name) {
        if (observer)
            removeObserver(identity(observer), name);
    }
    template <typename T>
    void removeObserver(const std::shared_ptr<T> &observer, const QString &name) {
        removeObserver(observer.get(), name);
    }

    /// The names `observer` observes.
    template <typename T>
    [[nodiscard]] QSet<QString> observedNames(const T *observer) const {
        return observer ? observedNames(identity(observer)) : QSet<QString>();
    }
    /// The names this process is registered for on the channel.
    [[nodiscard]] QSet<QString> observedNotifications() const;

private:
    using Block = std::function<void(const platform::Notification &)>;
    struct Observer {
        std::weak_ptr<void> object;
        /// Its registrations with the notification centre, by name.
        QHash<QString, platform::NotificationToken> tokens;
    };

    /// The object an observer is, whichever of its bases names it.
    template <typename T>
    static const void *identity(const T *observer) {
        if constexpr (std::is_polymorphic_v<T>)
            return dynamic_cast<const void *>(observer);
        else
            return static_cast<const void *>(observer);
    }

    void addObserver(std::weak_ptr<void> observer, const void *identity, Block block, const QString &name);
    void removeObserver(const void *identity, const QString &name);
    [[nodiscard]] QSet<QString> observedNames(const void *identity) const;

    void dropGoneObservers();
    void leaveChannelUnlessObserved(const QString &name);

    platform::DistributedNotificationCenter &m_channel;
    platform::NotificationCenter &m_notificationCenter;
    mutable std::mutex m_mutex;
    QHash<const void *, Observer> m_observers;
    /// The channel registration of each observed name.
    QHash<QString, platform::NotificationToken> m_observedNotifications;
};

} // namespace ondrix
