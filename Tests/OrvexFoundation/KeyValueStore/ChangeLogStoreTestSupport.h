#pragma once
// Helpers shared by the change-log store tests.
#include <QDateTime>
#include <QStringList>
#include <QUrl>
#include <QUuid>
#include <QVariantMap>
#include <memory>
#include <mutex>
#include <optional>
#include "OrvexFoundation/KeyValueStore/ChangeLogStore.h"
#include "Platform/Notifications/NotificationCenter.h"
#include "Platform/Values/AttributedString.h"
#include "Platform/Values/Value.h"

namespace testsupport {

inline QUrl storeUrl(const QString &folder, const QString &identifier = QStringLiteral("Project")) {
    return QUrl::fromLocalFile(folder + QLatin1Char('/') + identifier + QStringLiteral(".ondrix-document"));
}

/// A paragraph's text the way notes hold it: runs with their own attributes.
inline platform::AttributedString styledText(const QString &first, const QString &second) {
    return platform::AttributedString::withRuns(
        first + second, {{first.size(), {{QStringLiteral("bold"), true}}},
                         {second.size(), {{QStringLiteral("link"), QStringLiteral("ondrix://note/N1")},
                                          {QStringLiteral("size"), 13.5}}}});
}

/// The value a key reads as over all devices, or none without a change.
inline std::optional<QVariant> latestValue(orvex::ChangeLogStore &store, const QString &key) {
    for (const orvex::ChangeRecord &record : store.fetchMostRecentChangesMatchingKeyPrefix(key)) {
        if (record.key() == key)
            return record.propertyList();
    }
    return std::nullopt;
}

/// Collects the change notifications one store posts.
class ChangeNotifications {
public:
    explicit ChangeNotifications(const orvex::ChangeLogStore &store)
        : m_state(std::make_shared<State>()) {
        m_token = platform::NotificationCenter::defaultCenter().addObserver(
            orvex::ChangeLogStore::didChangeNotification(), &store,
            [state = m_state](const platform::Notification &notification) {
                std::lock_guard lock(state->mutex);
                state->keys.append(notification.userInfo().value(orvex::ChangeLogStore::changedKeysKey()).toStringList());
            });
    }
    ~ChangeNotifications() { platform::NotificationCenter::defaultCenter().removeObserver(m_token); }
    ChangeNotifications(const ChangeNotifications &) = delete;
    ChangeNotifications &operator=(const ChangeNotifications &) = delete;

    /// The changed keys of every notification so far, one list each; clears them.
    QList<QStringList> take() {
        std::lock_guard lock(m_state->mutex);
        return std::exchange(m_state->keys, {});
    }

private:
    struct State {
        std::mutex mutex;
        QList<QStringList> keys;
    };
    std::shared_ptr<State> m_state;
    platform::NotificationToken m_token;
};

} // namespace testsupport
