/*
 * Carries named notifications between processes in two hops: a post goes out on the distributed
 * channel under a prefixed name, and each listening process posts it again in its local
 * notification centre, which calls the observers. The object does not travel with the post but
 * waits in the shared preferences. One mutex guards both the table of observers and the table of
 * channel registrations. Observers are keyed by address and held weakly, so adding and removing
 * first clear out those that are gone.
 */
#include "LibraryManager/DarwinNotificationCenter/DarwinNotificationCenter.h"

#include "LibraryManager/Preferences/PreferenceKey.h"
#include "LibraryManager/Preferences/Preferences.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "Platform/Core/Error.h"
#include "Platform/Notifications/DistributedNotificationCenter.h"
#include "Platform/Notifications/NotificationCenter.h"
#include "Platform/Values/PropertyList.h"
#include "Platform/Values/Value.h"

namespace ondrix {

namespace {

// Posting and registering both go through this function, so the two sides agree on the channel
// name.
QString channelName(const QString &name) {
    return QLatin1String(DarwinNotificationCenter::channelPrefix) + name;
}

// The serialised bytes are thrown away; writing them only shows whether the object can be stored.
bool hasPropertyListForm(const QVariant &object) {
    try {
        (void)platform::writePropertyList(object, platform::PropertyListFormat::binary);
        return true;
    } catch (const platform::Error &error) {
        ORVEX_LOG_ERROR(QStringLiteral("Cannot post the notification: its object has no property-list form: ") +
                        error.description());
        return false;
    }
}

} // namespace

DarwinNotificationCenter::DarwinNotificationCenter(platform::DistributedNotificationCenter &channel,
                                                   platform::NotificationCenter &notificationCenter)
    : m_channel(channel), m_notificationCenter(notificationCenter) {}

// Both sets of registrations are removed, because the two centres are only referenced here and may
// outlive this object.
DarwinNotificationCenter::~DarwinNotificationCenter() {
    std::lock_guard lock(m_mutex);
    for (const Observer &observer : std::as_const(m_observers))
        for (const platform::NotificationToken &token : observer.tokens)
            m_notificationCenter.removeObserver(token);
    for (const platform::NotificationToken &token : std::as_const(m_observedNotifications))
        m_channel.removeObserver(token);
}

DarwinNotificationCenter &DarwinNotificationCenter::shared() {
    // Never destroyed: it serves until the process ends.
    static auto *center = new DarwinNotificationCenter(platform::DistributedNotificationCenter::defaultCenter(),
                                                       platform::NotificationCenter::defaultCenter());
    return *center;
}

void DarwinNotificationCenter::post(const QString &name, const QVariant &object) {
    if (object.isValid() && !platform::isNullValue(object)) {
        if (!hasPropertyListForm(object))
            return;
        // The object must be stored and synchronised before the post goes out, since a receiver
        // reads it from the shared suite as soon as the notification arrives.
        Preferences::set(object, PreferenceKey(name, true));
        Preferences::synchronize();
    }
    m_channel.post(channelName(name));
}

void DarwinNotificationCenter::addObserver(std::weak_ptr<void> observer, const void *identity, Block block,
                                           const QString &name) {
    std::lock_guard lock(m_mutex);
    // This must come before the lookup by address: a new object may occupy the address of a
    // destroyed one, and would otherwise inherit its entry and be taken for already registered.
    dropGoneObservers();
    Observer &entry = m_observers[identity];
    if (entry.tokens.contains(name))
        return;
    entry.object = std::move(observer);
    // The local registration is made before the channel one, so a notification arriving through
    // the new channel registration already finds its observer.
    entry.tokens.insert(name, m_notificationCenter.addObserver(name, nullptr, std::move(block)));

    if (m_observedNotifications.contains(name))
        return;
    // On arrival the object is read from the shared suite and the
    // notification posted in this process, on the main thread.
    platform::NotificationCenter &notificationCenter = m_notificationCenter;
    // The block captures the local centre and the name, not this object, so delivery does not take
    // the mutex. The local centre must outlive the registration.
    m_observedNotifications.insert(
        name, m_channel.addObserver(channelName(name), std::nullopt, [&notificationCenter, name](const platform::Notification &) {
            notificationCenter.post(
                platform::Notification::withObjectValue(name, Preferences::value(PreferenceKey(name, true))));
        }));
}

void DarwinNotificationCenter::removeObserver(const void *identity, const QString &name) {
    std::lock_guard lock(m_mutex);
    dropGoneObservers();
    // Checked after the clean-up, which may just have left this channel along with the name's last
    // observer.
    if (!m_observedNotifications.contains(name))
        return;
    const auto found = m_observers.find(identity);
    if (found != m_observers.end() && found->tokens.contains(name)) {
        m_notificationCenter.removeObserver(found->tokens.take(name));
        // An entry without tokens is erased so that the table holds only observers with a
        // registration.
        if (found->tokens.isEmpty())
            m_observers.erase(found);
    }
    leaveChannelUnlessObserved(name);
}

QSet<QString> DarwinNotificationCenter::observedNames(const void *identity) const {
    std::lock_guard lock(m_mutex);
    const auto found = m_observers.constFind(identity);
    // A destroyed observer may still have an entry until the next clean-up; it is reported as
    // observing nothing. This method is const and leaves the entry in place.
    if (found == m_observers.cend() || found->object.expired())
        return {};
    const QList<QString> names = found->tokens.keys();
    return QSet<QString>(names.cbegin(), names.cend());
}

QSet<QString> DarwinNotificationCenter::observedNotifications() const {
    std::lock_guard lock(m_mutex);
    const QList<QString> names = m_observedNotifications.keys();
    return QSet<QString>(names.cbegin(), names.cend());
}

// The caller must hold the mutex, as this does not lock it itself.
void DarwinNotificationCenter::dropGoneObservers() {
    QSet<QString> names;
    for (auto entry = m_observers.begin(); entry != m_observers.end();) {
        if (!entry->object.expired()) {
            ++entry;
            continue;
        }
        for (auto token = entry->tokens.cbegin(); token != entry->tokens.cend(); ++token) {
            m_notificationCenter.removeObserver(token.value());
            names.insert(token.key());
        }
        entry = m_observers.erase(entry);
    }
    // Channels are left only after the gone entries are erased, because their tokens would
    // otherwise still count as observers. If a gone observer had names "a" and "b" and a live one
    // has "a", only the channel of "b" is left.
    for (const QString &name : std::as_const(names))
        leaveChannelUnlessObserved(name);
}

// Also expects the mutex to be held. The scan covers all observers, so a name's channel stays
// registered while one entry still has a token for it.
void DarwinNotificationCenter::leaveChannelUnlessObserved(const QString &name) {
    for (const Observer &observer : std::as_const(m_observers))
        if (observer.tokens.contains(name))
            return;
    if (const auto found = m_observedNotifications.find(name); found != m_observedNotifications.end()) {
        m_channel.removeObserver(found.value());
        m_observedNotifications.erase(found);
    }
}

} // namespace ondrix
