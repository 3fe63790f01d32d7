#include "OrvexFoundation/ObjectStore/DecodedValueCache.h"
#include <gtest/gtest.h>
#include <QVariantMap>
#include "Platform/Values/Value.h"
#include "Platform/Values/ValueCbor.h"

using orvex::DecodedValueCache;

namespace {

QByteArray encodedMap(const QString &text, qsizetype padding = 0) {
    return platform::encodeValue(QVariantMap{{QStringLiteral("text"), text},
                                             {QStringLiteral("padding"), QString(padding, u'x')}});
}

} // namespace

TEST(DecodedValueCacheTests, TheSameBytesGiveTheSameSharedValueAndChangedBytesANewOne) {
    DecodedValueCache cache;
    const QByteArray first = encodedMap(QStringLiteral("one"));
    const QVariantMap a = cache.decoded(0, 7, 1, first).toMap();
    const QVariantMap b = cache.decoded(0, 7, 1, QByteArray(first.constData(), first.size())).toMap();
    EXPECT_TRUE(a.isSharedWith(b));   // not decoded again
    // Another object, entity or attribute with the same bytes is its own entry.
    EXPECT_FALSE(a.isSharedWith(cache.decoded(0, 8, 1, first).toMap()));
    EXPECT_FALSE(a.isSharedWith(cache.decoded(1, 7, 1, first).toMap()));
    EXPECT_FALSE(a.isSharedWith(cache.decoded(0, 7, 2, first).toMap()));

    const QVariantMap changed = cache.decoded(0, 7, 1, encodedMap(QStringLiteral("two"))).toMap();
    EXPECT_EQ(changed.value(QStringLiteral("text")).toString(), QStringLiteral("two"));
    EXPECT_EQ(cache.decoded(0, 7, 1, first).toMap().value(QStringLiteral("text")).toString(), QStringLiteral("one"));
}

TEST(DecodedValueCacheTests, MalformedBytesThrowEveryTime) {
    DecodedValueCache cache;
    const QByteArray truncated = encodedMap(QStringLiteral("one")).chopped(1);
    EXPECT_THROW((void)cache.decoded(0, 1, 0, truncated), platform::ValueDecodingError);
    EXPECT_THROW((void)cache.decoded(0, 1, 0, truncated), platform::ValueDecodingError);
}

TEST(DecodedValueCacheTests, StaysBoundedAndKeepsWhatIsInUse) {
    DecodedValueCache cache;
    const qsizetype entrySize = 64 * 1024;
    const QByteArray kept = encodedMap(QStringLiteral("kept"), entrySize);
    const QByteArray dropped = encodedMap(QStringLiteral("dropped"), entrySize);
    const QVariantMap keptValue = cache.decoded(0, 0, 0, kept).toMap();
    const QVariantMap droppedValue = cache.decoded(0, 1, 0, dropped).toMap();
    // Well past the bound, with the first entry used all along.
    const qsizetype count = 2 * DecodedValueCache::maximumBytes / entrySize;
    for (qsizetype object = 2; object < count; ++object) {
        (void)cache.decoded(0, object, 0, encodedMap(QString::number(object), entrySize));
        if (object % 64 == 0) {
            EXPECT_TRUE(keptValue.isSharedWith(cache.decoded(0, 0, 0, kept).toMap())) << object;
        }
    }
    EXPECT_TRUE(keptValue.isSharedWith(cache.decoded(0, 0, 0, kept).toMap()));
    EXPECT_FALSE(droppedValue.isSharedWith(cache.decoded(0, 1, 0, dropped).toMap()));
}

// A value decoded without being kept is not there for the next read, and
// leaves one kept already where it is.
TEST(DecodedValueCacheTests, AValueNotKeptIsDecodedAfreshAndAKeptOneIsStillUsed) {
    DecodedValueCache cache;
    const QByteArray bytes = encodedMap(QStringLiteral("one"));
    const QVariantMap passing = cache.decoded(0, 7, 1, bytes, false).toMap();
    EXPECT_EQ(passing.value(QStringLiteral("text")).toString(), QStringLiteral("one"));
    EXPECT_FALSE(passing.isSharedWith(cache.decoded(0, 7, 1, bytes, false).toMap()));

    const QVariantMap kept = cache.decoded(0, 8, 1, bytes).toMap();
    EXPECT_TRUE(kept.isSharedWith(cache.decoded(0, 8, 1, bytes, false).toMap()));
    EXPECT_TRUE(kept.isSharedWith(cache.decoded(0, 8, 1, bytes).toMap()));
}
