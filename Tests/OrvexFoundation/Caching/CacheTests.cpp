#include "OrvexFoundation/Caching/Cache.h"
#include "Support/Platform/ManualClock.h"

#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <thread>
#include <vector>
#include "Support/TestSupport.h"

using namespace std::chrono_literals;
using orvex::Cache;

TEST(CacheTests, ValueIsFreshUntilItReachesTheStalenessInterval) {
    const auto clock = std::make_shared<platform::ManualClock>();
    Cache<QString, int> cache(10s, clock);
    EXPECT_EQ(cache.value(QStringLiteral("a")), std::nullopt);
    cache.setValue(1, QStringLiteral("a"));
    EXPECT_EQ(cache.value(QStringLiteral("a")), 1);
    clock->advance(10s - 1ns);
    EXPECT_EQ(cache.value(QStringLiteral("a")), 1);
    clock->advance(1ns);
    EXPECT_EQ(cache.value(QStringLiteral("a")), std::nullopt);
    // Setting again starts a new life.
    cache.setValue(2, QStringLiteral("a"));
    clock->advance(5s);
    EXPECT_EQ(cache.value(QStringLiteral("a")), 2);
}

TEST(CacheTests, WithoutAnIntervalValuesNeverGoStale) {
    const auto clock = std::make_shared<platform::ManualClock>();
    Cache<int, QString> cache(std::nullopt, clock);
    cache.setValue(QStringLiteral("kept"), 7);
    clock->advance(24h * 365 * 10);
    EXPECT_EQ(cache.value(7), QStringLiteral("kept"));
    // An interval set later applies to what the cache already holds.
    cache.setStalenessInterval(1h);
    EXPECT_EQ(cache.stalenessInterval(), (std::optional<Cache<int, QString>::Duration>(1h)));
    EXPECT_EQ(cache.value(7), std::nullopt);
}

TEST(CacheTests, PurgeByPrefixDropsExactlyTheKeysThatBeginWithIt) {
    const QStringList keys = {QStringLiteral("image-1-fullwidth~2.0-640x480"), QStringLiteral("image-1-fullwidth~2.0-800x600"),
                              QStringLiteral("image-1-thumbnail~2.0"), QStringLiteral("image-10-fullwidth~2.0"),
                              QStringLiteral("Image-1-fullwidth~2.0"), QStringLiteral("x-image-1-fullwidth~2.0")};
    const struct { const char *prefix; QStringList remaining; } cases[] = {
        {"image-1-fullwidth~2.0", {keys[2], keys[3], keys[4], keys[5]}},
        {"image-1", {keys[4], keys[5]}},          // "image-10…" begins with "image-1" too
        {"IMAGE", keys},                           // case-sensitive
        {"", {}},
        {"image-1-fullwidth~2.0-640x480-more", keys},
    };
    for (const auto &c : cases) {
        Cache<QString, int> cache;
        for (int i = 0; i < keys.size(); ++i)
            cache.setValue(i, keys[i]);
        cache.purgeEntries(QString::fromUtf8(c.prefix));
        QStringList remaining;
        for (const QString &key : keys)
            if (cache.value(key))
                remaining << key;
        EXPECT_EQ(remaining, c.remaining) << c.prefix;
    }
}

TEST(CacheTests, PurgeAllEntriesEmptiesTheCache) {
    Cache<QString, int> cache;
    cache.setValue(1, QStringLiteral("a"));
    cache.setValue(2, QStringLiteral("b"));
    cache.purgeAllEntries();
    EXPECT_EQ(cache.value(QStringLiteral("a")), std::nullopt);
    EXPECT_EQ(cache.value(QStringLiteral("b")), std::nullopt);
    cache.setValue(3, QStringLiteral("a"));
    EXPECT_EQ(cache.value(QStringLiteral("a")), 3);
}

TEST(CacheTests, ConcurrentReadersWritersAndPurgersAgree) {
    const auto clock = std::make_shared<platform::ManualClock>();
    Cache<QString, int> cache(1ms, clock);
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([&, t] {
            for (int i = 0; i < 2'000; ++i) {
                const QString key = QStringLiteral("k%1-%2").arg(t).arg(i % 50);
                cache.setValue(i, key);
                if (const auto value = cache.value(key)) {
                    EXPECT_GE(*value, 0);
                }
                clock->advance(1us);
                if (i % 500 == 0)
                    cache.purgeEntries(QStringLiteral("k%1").arg(t));
            }
        });
    for (auto &worker : workers)
        worker.join();
    cache.purgeAllEntries();
    EXPECT_EQ(cache.value(QStringLiteral("k0-0")), std::nullopt);
}
