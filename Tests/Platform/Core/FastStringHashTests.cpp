/*
 * Checks the string hash used by the platform's string set: different text, even when it differs
 * only in its last unit, high byte or length, must hash apart, equal text must hash alike whatever
 * holds it, and the set built on it must keep thousands of similar keys distinct.
 */
#include "Platform/Core/FastStringHash.h"

#include <gtest/gtest.h>

using platform::FastStringHash;
using platform::FastStringSet;

namespace {

struct NearPair {
    const char *what;
    QString first;
    QString second;
};

// Keys that differ only where a hash reading too few bytes, or only the low
// byte of each UTF-16 unit, would not look.
TEST(FastStringHash, KeysThatDifferOnlyAtTheEdgesHashApart) {
    // U+0041 and U+0141 share the low byte 0x41, so only a hash that reads both bytes of a unit
    // separates them.
    const NearPair pairs[] = {
        {"last unit", QStringLiteral("8F14E45F-CEEA-467A-9575-000000000001"),
         QStringLiteral("8F14E45F-CEEA-467A-9575-000000000002")},
        {"high byte only", QString(QChar(0x0041)), QString(QChar(0x0141))},
        {"trailing null unit", QStringLiteral("P1"), QStringLiteral("P1") + QChar(0)},
        {"empty and null unit", QString(), QString(QChar(0))},
    };
    const FastStringHash hash;
    for (const NearPair &pair : pairs)
        EXPECT_NE(hash(pair.first), hash(pair.second)) << pair.what;
}

TEST(FastStringHash, EqualTextHashesEquallyWhateverItsStorage) {
    const FastStringHash hash;
    const QString whole = QStringLiteral("prefix-P42");
    const QString copy = QString::fromUtf8("P42");
    // Skipping the seven units of "prefix-" leaves a view of "P42" that starts inside another
    // string's buffer.
    EXPECT_EQ(hash(copy), hash(QStringView(whole).mid(7)));
    EXPECT_EQ(hash(QString()), hash(QStringLiteral("")));
    EXPECT_EQ(FastStringHash::seed(), FastStringHash::seed());
}

TEST(FastStringHash, SetKeepsManyIdentifiersApart) {
    FastStringSet set;
    for (int index = 0; index < 5000; ++index)
        set.insert(QStringLiteral("P%1").arg(index));
    set.erase(QStringLiteral("P2500"));
    EXPECT_EQ(set.size(), 4999u);
    EXPECT_TRUE(set.contains(QStringLiteral("P4999")));
    EXPECT_FALSE(set.contains(QStringLiteral("P2500")));
    EXPECT_FALSE(set.contains(QStringLiteral("P5000")));
}

} // namespace
