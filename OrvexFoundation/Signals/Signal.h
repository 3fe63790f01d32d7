#pragma once
#include "OrvexFoundationExport.h"
#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <variant>
#include <vector>

namespace orvex {

/// Something that happened, handed to every observer that subscribed to it.
/// Each observer is an owner (any object's address) with one handler: a
/// second subscription by the same owner replaces the first unless asked
/// not to. Handlers run inside `fire`, on the firing thread, highest
/// `firingPriority` first and in subscription order among equals.
///
/// An owner that unsubscribes (itself or another) while a fire is running
/// is not called again by it, so an observer may unsubscribe and go away
/// from inside a handler. Subscribing, unsubscribing and firing may happen on
/// different threads; the handlers run outside the lock and may subscribe,
/// unsubscribe or fire again.
template <typename Payload = std::monostate>
class ORVEX_FOUNDATION_EXPORT Signal {
public:
    using Handler = std::function<void(const Payload &)>;

    Signal() = default;
    Signal(const Signal &) = delete;
    Signal &operator=(const Signal &) = delete;

    void subscribe(const void *owner, Handler signalHandler, int firingPriority = 0, bool replaceExisting = true) {
        auto observer = std::make_shared<Observer>(Observer{owner, std::move(signalHandler), firingPriority, true});
        std::shared_ptr<Observer> replaced;
        std::lock_guard lock(m_mutex);
        const auto existing = std::find_if(m_observers.begin(), m_observers.end(),
                                           [owner](const auto &entry) { return entry->owner == owner; });
        if (existing != m_observers.end()) {
            if (!replaceExisting)
                return;
            (*existing)->isActive = false;
            replaced = *existing;   // destroyed (with its captures) outside the lock
            m_observers.erase(existing);
        }
        // Stable: after every observer of a higher or equal priority.
        const auto position = std::find_if(m_observers.begin(), m_observers.end(), [firingPriority](const auto &entry) {
            return entry->firingPriority < firingPriority;
        });
        m_observers.insert(position, std::move(observer));
    }

    void unsubscribe(const void *owner) {
        std::shared_ptr<Observer> removed;
        std::lock_guard lock(m_mutex);
        const auto existing = std::find_if(m_observers.begin(), m_observers.end(),
                                           [owner](const auto &entry) { return entry->owner == owner; });
        if (existing == m_observers.end())
            return;
        (*existing)->isActive = false;
        removed = *existing;
        m_observers.erase(existing);
    }

    void unsubscribeAll() {
        std::vector<std::shared_ptr<Observer>> removed;
        std::lock_guard lock(m_mutex);
        for (const auto &observer : m_observers)
            observer->isActive = false;
        removed.swap(m_observers);
    }

    [[nodiscard]] bool isSubscribed(const void *owner) const {
        std::lock_guard lock(m_mutex);
        return std::any_of(m_observers.begin(), m_observers.end(),
                           [owner](const auto &entry) { return entry->owner == owner; });
    }

    [[nodiscard]] bool hasObservers() const {
        std::lock_guard lock(m_mutex);
        return !m_observers.empty();
    }

    void fire(const Payload &withPayload = Payload{}) const {
        std::vector<std::shared_ptr<Observer>> observers;
        {
            std::lock_guard lock(m_mutex);
            observers = m_observers;
        }
        for (const auto &observer : observers) {
            if (isActive(*observer))
                observer->handler(withPayload);
        }
    }

private:
    struct Observer {
        const void *owner;
        Handler handler;
        int firingPriority;
        bool isActive;
    };

    bool isActive(const Observer &observer) const {
        std::lock_guard lock(m_mutex);
        return observer.isActive;
    }

    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<Observer>> m_observers;
};

} // namespace orvex
