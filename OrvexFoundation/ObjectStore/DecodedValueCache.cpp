/*
 * Looks for a decoded value in the newer generation, then in the older, and decodes the bytes only
 * when neither holds them unchanged.
 */
#include "OrvexFoundation/ObjectStore/DecodedValueCache.h"
#include "Platform/Values/ValueCbor.h"

namespace orvex {

QVariant DecodedValueCache::decoded(qsizetype entity, qint64 objectID, int attribute, const QByteArray &bytes, bool keepValue) {
    const Key key{objectID, entity, attribute};
    if (const auto found = m_newer.constFind(key); found != m_newer.cend() && found->bytes == bytes)
        return found->value;
    if (const auto found = m_older.find(key); found != m_older.end() && found->bytes == bytes) {
        Entry entry = std::move(*found);
        // Erased before the call to keep, which may replace the whole older hash and leave this
        // iterator dangling.
        m_older.erase(found);
        QVariant value = entry.value;
        keep(key, std::move(entry));
        return value;
    }
    QVariant value = platform::decodeValue(bytes);
    if (keepValue)
        keep(key, Entry{bytes, value});
    return value;
}

void DecodedValueCache::keep(const Key &key, Entry entry) {
    // The insert below replaces this entry, so its size is taken off first and not counted twice.
    if (const auto replaced = m_newer.constFind(key); replaced != m_newer.cend())
        m_newerBytes -= replaced->bytes.size();
    // Each generation gets half the limit; a single entry above that half is still kept, alone at
    // first.
    if (m_newerBytes + entry.bytes.size() > maximumBytes / 2) {
        m_older = std::move(m_newer);
        m_newer = {};
        m_newerBytes = 0;
    }
    m_newerBytes += entry.bytes.size();
    m_newer.insert(key, std::move(entry));
}

void DecodedValueCache::clear() {
    m_newer.clear();
    m_older.clear();
    m_newerBytes = 0;
}

} // namespace orvex
