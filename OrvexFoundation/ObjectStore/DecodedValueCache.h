#pragma once
#include "OrvexFoundationExport.h"
#include <QByteArray>
#include <QHash>
#include <QVariant>

namespace orvex {

/// Values of transformable attributes as last decoded, by entity, object and
/// attribute, so that fetching the same rows again (a note list refreshed,
/// a month shown again) neither decodes their bytes again nor holds a second
/// copy of what they decode to. An entry counts only while the stored bytes
/// are the very same, so a changed row is decoded afresh. Bounded by the
/// size of the bytes held, in two generations: when the newer one is full
/// it becomes the older and the older is dropped, and an entry found in the
/// older moves to the newer, so what is in use stays.
class ORVEX_FOUNDATION_EXPORT DecodedValueCache {
public:
    /// What `bytes` decode to; throws as platform::decodeValue does. Without
    /// `keepValue` a value decoded afresh is not kept (one kept already is used).
    [[nodiscard]] QVariant decoded(qsizetype entity, qint64 objectID, int attribute, const QByteArray &bytes, bool keepValue = true);
    void clear();

    /// Of stored bytes; the values they decode to take a few times as much.
    static constexpr qsizetype maximumBytes = 24 * 1024 * 1024;

private:
    struct Key {
        qint64 objectID;
        qsizetype entity;
        int attribute;
        friend bool operator==(const Key &a, const Key &b) {
            return a.objectID == b.objectID && a.entity == b.entity && a.attribute == b.attribute;
        }
        friend size_t qHash(const Key &key, size_t seed) { return qHashMulti(seed, key.objectID, key.entity, key.attribute); }
    };
    struct Entry {
        QByteArray bytes;
        QVariant value;
    };
    void keep(const Key &key, Entry entry);

    QHash<Key, Entry> m_newer;
    QHash<Key, Entry> m_older;
    qsizetype m_newerBytes = 0;
};

} // namespace orvex
