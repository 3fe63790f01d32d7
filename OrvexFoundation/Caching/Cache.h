#pragma once
#include "OrvexFoundationExport.h"
#include <QHash>
#include <QString>
#include <concepts>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include "Platform/Dispatch/Clock.h"

namespace orvex {

/// A keyed store of values kept in memory. With a staleness interval, a value
/// is given out only while it is younger than the interval, measured on the
/// cache's clock from the moment it was set; without one, values stay until
/// they are replaced or purged. Every member may be called from any thread.
template <typename Key, typename Value>
class ORVEX_FOUNDATION_EXPORT Cache {
public:
    using Duration = platform::Clock::Duration;

    explicit Cache(std::optional<Duration> stalenessInterval = std::nullopt,
                   std::shared_ptr<platform::Clock> clock = platform::Clock::system())
        : m_stalenessInterval(stalenessInterval), m_clock(std::move(clock)) {}
    virtual ~Cache() = default;
    Cache(const Cache &) = delete;
    Cache &operator=(const Cache &) = delete;

    [[nodiscard]] std::optional<Duration> stalenessInterval() const {
        const std::lock_guard lock(m_mutex);
        return m_stalenessInterval;
    }
    /// Applies at once to the values already held.
    void setStalenessInterval(std::optional<Duration> interval) {
        const std::lock_guard lock(m_mutex);
        m_stalenessInterval = interval;
    }

    /// The value set for the key; none when there is none or it is stale.
    [[nodiscard]] virtual std::optional<Value> value(const Key &key) const { return lookUp(key).value; }

    virtual void setValue(const Value &value, const Key &key) { storeEntry(value, key); }

    virtual void purgeAllEntries() {
        const std::lock_guard lock(m_mutex);
        m_entries.clear();
    }

    /// Drops every entry whose key begins with the prefix (case-sensitive).
    void purgeEntries(const QString &withIdentifierPrefix)
        requires std::same_as<Key, QString>
    {
        purgeEntriesMatching([&withIdentifierPrefix](const Key &key) { return key.startsWith(withIdentifierPrefix); });
    }

protected:
    struct Lookup {
        std::optional<Value> value;
        bool wasStale = false;  ///< an entry existed but had aged out; it is gone now
    };

    /// The fresh value for the key, dropping a stale entry on the way.
    Lookup lookUp(const Key &key) const {
        const auto now = m_clock->now();
        const std::lock_guard lock(m_mutex);
        const auto found = m_entries.find(key);
        if (found == m_entries.end())
            return {};
        if (m_stalenessInterval && now - found->storedAt >= *m_stalenessInterval) {
            m_entries.erase(found);
            return {std::nullopt, true};
        }
        return {found->value, false};
    }

    /// Holds the value from now on, without any of a subclass's side effects.
    void storeEntry(const Value &value, const Key &key) const {
        const auto now = m_clock->now();
        const std::lock_guard lock(m_mutex);
        m_entries.insert(key, Entry{value, now});
    }

    virtual void purgeEntriesMatching(const std::function<bool(const Key &)> &matches) {
        const std::lock_guard lock(m_mutex);
        for (auto entry = m_entries.begin(); entry != m_entries.end();) {
            if (matches(entry.key()))
                entry = m_entries.erase(entry);
            else
                ++entry;
        }
    }

private:
    struct Entry {
        Value value;
        platform::Clock::TimePoint storedAt;
    };

    mutable std::mutex m_mutex;
    mutable QHash<Key, Entry> m_entries;  // stale entries are dropped by readers
    std::optional<Duration> m_stalenessInterval;
    std::shared_ptr<platform::Clock> m_clock;
};

} // namespace orvex
