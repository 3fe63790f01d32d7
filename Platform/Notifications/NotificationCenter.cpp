#include "Platform/Notifications/NotificationCenter.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace platform {

struct NotificationCenter::Observer {
    NotificationToken token;
    QString name;
    NotificationObject object;
    Block block;
    // Cleared under the centre's lock on removal; a delivery that took its
    // snapshot before the removal checks it before each call.
    std::atomic<bool> isActive{true};
};

struct NotificationCenter::State {
    std::mutex mutex;
    std::vector<std::shared_ptr<Observer>> observers;
};

NotificationCenter::NotificationCenter() : d(std::make_unique<State>()) {}

NotificationCenter::~NotificationCenter() = default;

NotificationCenter &NotificationCenter::defaultCenter() {
    // Never destroyed: observers may still be removed from static destructors.
    static auto *center = new NotificationCenter;
    return *center;
}

NotificationToken NotificationCenter::addObserver(const QString &name, NotificationObject object, Block block) {
    auto observer = std::make_shared<Observer>();
    observer->token = NotificationToken::make();
    observer->name = name;
    observer->object = object;
    observer->block = std::move(block);
    const NotificationToken token = observer->token;
    std::lock_guard lock(d->mutex);
    d->observers.push_back(std::move(observer));
    return token;
}

void NotificationCenter::removeObserver(const NotificationToken &token) {
    if (!token.isValid())
        return;
    std::shared_ptr<Observer> removed;
    {
        std::lock_guard lock(d->mutex);
        const auto found = std::find_if(d->observers.begin(), d->observers.end(),
                                        [&](const auto &observer) { return observer->token == token; });
        if (found == d->observers.end())
            return;
        removed = std::move(*found);
        removed->isActive = false;
        d->observers.erase(found);
    }
    // `removed` (and the block's captures) is released here, outside the lock,
    // unless a delivery in progress still holds it.
}

void NotificationCenter::post(const QString &name, NotificationObject object, const QVariantMap &userInfo) {
    post(Notification(name, object, userInfo));
}

void NotificationCenter::post(const Notification &notification) {
    std::vector<std::shared_ptr<Observer>> matching;
    {
        std::lock_guard lock(d->mutex);
        for (const auto &observer : d->observers) {
            if (observer->name != notification.name())
                continue;
            if (!observer->object.isNull() && observer->object != notification.object())
                continue;
            matching.push_back(observer);
        }
    }
    // Called without the lock, so blocks may post, add and remove freely.
    for (const auto &observer : matching) {
        if (observer->isActive)
            observer->block(notification);
    }
}

} // namespace platform
