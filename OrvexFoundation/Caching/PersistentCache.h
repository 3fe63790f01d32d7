#pragma once
#include "OrvexFoundationExport.h"
#include <QByteArray>
#include <QString>
#include <functional>
#include <mutex>
#include <optional>
#include "OrvexFoundation/Caching/Cache.h"
#include "OrvexFoundation/Caching/CacheFolder.h"

namespace orvex {

/// A cache whose values are also kept as files in a folder, so they outlive
/// the process. Values are written through the caller's encoder when set
/// (atomically) and read through its decoder the first time a key is asked
/// for that memory does not hold. A value the decoder rejects counts as
/// absent and its file is removed.
///
/// Staleness is measured in memory: a value read from its file starts its
/// life at that read. A value found stale is removed from memory and disk.
template <typename Value>
class ORVEX_FOUNDATION_EXPORT PersistentCache : public Cache<QString, Value> {
    using Base = Cache<QString, Value>;

public:
    using Encoder = std::function<QByteArray(const Value &)>;
    using Decoder = std::function<std::optional<Value>(const QByteArray &)>;
    using typename Base::Duration;

    PersistentCache(QString folderPath, Encoder encoder, Decoder decoder,
                    std::optional<Duration> stalenessInterval = std::nullopt,
                    std::shared_ptr<platform::Clock> clock = platform::Clock::system())
        : Base(stalenessInterval, std::move(clock)), m_folder(std::move(folderPath)),
          m_encoder(std::move(encoder)), m_decoder(std::move(decoder)) {}

    [[nodiscard]] QString folderPath() const { return m_folder.path(); }

    [[nodiscard]] std::optional<Value> value(const QString &key) const override {
        if (auto held = Base::lookUp(key); held.value || held.wasStale) {
            if (held.wasStale) {
                const std::lock_guard lock(m_fileMutex);
                m_folder.remove(key);
            }
            return held.value;
        }
        const std::lock_guard lock(m_fileMutex);
        // Another reader may have loaded it while this one waited.
        if (auto held = Base::lookUp(key); held.value)
            return held.value;
        const auto data = m_folder.read(key);
        if (!data)
            return std::nullopt;
        auto decoded = m_decoder(*data);
        if (!decoded) {
            m_folder.remove(key);
            return std::nullopt;
        }
        Base::storeEntry(*decoded, key);
        return decoded;
    }

    /// Sets the value and keeps it as a file too.
    void setValue(const Value &value, const QString &key) override { setValue(value, key, true); }

    /// Sets the value; only with `persist` is it also kept as a file. Without,
    /// an earlier file of the key is removed, so an outdated value cannot
    /// come back after a restart.
    void setValue(const Value &value, const QString &key, bool persist) {
        const std::lock_guard lock(m_fileMutex);
        Base::setValue(value, key);
        if (persist)
            m_folder.write(key, m_encoder(value));
        else
            m_folder.remove(key);
    }

    void purgeAllEntries() override {
        const std::lock_guard lock(m_fileMutex);
        Base::purgeAllEntries();
        m_folder.removeAll();
    }

protected:
    void purgeEntriesMatching(const std::function<bool(const QString &)> &matches) override {
        const std::lock_guard lock(m_fileMutex);
        Base::purgeEntriesMatching(matches);
        m_folder.removeAll(matches);
    }

private:
    CacheFolder m_folder;
    Encoder m_encoder;
    Decoder m_decoder;
    mutable std::mutex m_fileMutex;  // orders file work, and memory with it
};

} // namespace orvex
