#include "OrvexFoundation/Caching/PersistentCache.h"
#include "Support/Platform/ManualClock.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include "Support/TestSupport.h"

using namespace std::chrono_literals;
using orvex::PersistentCache;

namespace {

// Caches texts; counts decodings and rejects data that does not start with "v:".
class PersistentCacheTests : public ::testing::Test {
protected:
    std::unique_ptr<PersistentCache<QString>> makeCache(std::optional<platform::Clock::Duration> staleness = std::nullopt) {
        return std::make_unique<PersistentCache<QString>>(
            folder(), [](const QString &value) { return QByteArray("v:") + value.toUtf8(); },
            [this](const QByteArray &data) -> std::optional<QString> {
                ++decodings;
                if (!data.startsWith("v:"))
                    return std::nullopt;
                return QString::fromUtf8(data.mid(2));
            },
            staleness, clock);
    }
    QString folder() const { return scratch.filePath(QStringLiteral("cache")); }
    QStringList filesInFolder() const { return QDir(folder()).entryList(QDir::Files | QDir::Hidden); }

    testsupport::ScratchFolder scratch;
    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
    int decodings = 0;
};

} // namespace

TEST_F(PersistentCacheTests, ValuesOutliveTheCacheAndAreReadLazily) {
    makeCache()->setValue(QStringLiteral("thumbnail"), QStringLiteral("icon-1~2.0"));
    const auto reopened = makeCache();
    EXPECT_EQ(decodings, 0);  // nothing read up front
    EXPECT_EQ(reopened->value(QStringLiteral("icon-1~2.0")), QStringLiteral("thumbnail"));
    EXPECT_EQ(reopened->value(QStringLiteral("icon-1~2.0")), QStringLiteral("thumbnail"));
    EXPECT_EQ(decodings, 1);  // then held in memory
    EXPECT_EQ(reopened->value(QStringLiteral("unknown")), std::nullopt);
}

TEST_F(PersistentCacheTests, HostileKeysStayInsideTheFolder) {
    const QString keys[] = {
        QStringLiteral("../../etc/passwd"), QStringLiteral("/etc/passwd"), QStringLiteral(".."), QStringLiteral("."),
        QStringLiteral(""), QStringLiteral("a/b/c"), QStringLiteral("~/x"), QString(QChar(0)) + QStringLiteral("nul"),
        QString(5000, QLatin1Char('k')), QStringLiteral("\u00E9\U0001F600"), QStringLiteral("C:\\Windows\\x"),
    };
    {
        const auto cache = makeCache();
        for (const QString &key : keys)
            cache->setValue(QStringLiteral("value of ") + key, key);
    }
    // Only the cache folder appeared in the scratch folder, and only files in it.
    EXPECT_EQ(QDir(scratch.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("cache")});
    EXPECT_EQ(QDir(folder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{});
    EXPECT_EQ(filesInFolder().size(), qsizetype(std::size(keys)));
    for (const QString &name : filesInFolder())
        EXPECT_LE(name.size(), 64) << name.toStdString();

    const auto reopened = makeCache();
    for (const QString &key : keys)
        EXPECT_EQ(reopened->value(key), QStringLiteral("value of ") + key) << key.left(40).toStdString();
}

TEST_F(PersistentCacheTests, OnlyPersistedEntriesReachTheDisk) {
    const auto cache = makeCache();
    cache->setValue(QStringLiteral("on disk"), QStringLiteral("a"), true);
    cache->setValue(QStringLiteral("in memory"), QStringLiteral("b"), false);
    EXPECT_EQ(cache->value(QStringLiteral("b")), QStringLiteral("in memory"));
    // Replacing a persisted value with an unpersisted one removes the old file,
    // so the outdated value cannot return after a restart.
    cache->setValue(QStringLiteral("newer, in memory"), QStringLiteral("a"), false);
    EXPECT_EQ(cache->value(QStringLiteral("a")), QStringLiteral("newer, in memory"));

    const auto reopened = makeCache();
    EXPECT_EQ(reopened->value(QStringLiteral("a")), std::nullopt);
    EXPECT_EQ(reopened->value(QStringLiteral("b")), std::nullopt);
    EXPECT_TRUE(filesInFolder().isEmpty());
}

TEST_F(PersistentCacheTests, PurgesRemoveTheFilesToo) {
    {
        const auto cache = makeCache();
        for (const char *key : {"doc-1-fullwidth", "doc-1-thumbnail", "doc-10-thumbnail", "doc-2-thumbnail"})
            cache->setValue(QStringLiteral("v"), QString::fromLatin1(key));
        cache->purgeEntries(QStringLiteral("doc-1-"));
        EXPECT_EQ(cache->value(QStringLiteral("doc-1-fullwidth")), std::nullopt);
        EXPECT_EQ(cache->value(QStringLiteral("doc-10-thumbnail")), QStringLiteral("v"));
    }
    {
        const auto reopened = makeCache();
        EXPECT_EQ(reopened->value(QStringLiteral("doc-1-fullwidth")), std::nullopt);
        EXPECT_EQ(reopened->value(QStringLiteral("doc-1-thumbnail")), std::nullopt);
        EXPECT_EQ(reopened->value(QStringLiteral("doc-10-thumbnail")), QStringLiteral("v"));
        EXPECT_EQ(reopened->value(QStringLiteral("doc-2-thumbnail")), QStringLiteral("v"));
        EXPECT_EQ(filesInFolder().size(), 2);
        reopened->purgeAllEntries();
        EXPECT_EQ(reopened->value(QStringLiteral("doc-2-thumbnail")), std::nullopt);
    }
    EXPECT_TRUE(filesInFolder().isEmpty());
    EXPECT_EQ(makeCache()->value(QStringLiteral("doc-2-thumbnail")), std::nullopt);
}

TEST_F(PersistentCacheTests, DamagedOrForeignFilesReadAsAbsentAndAreRemoved) {
    const auto cache = makeCache();
    cache->setValue(QStringLiteral("one"), QStringLiteral("first"));
    cache->setValue(QStringLiteral("two"), QStringLiteral("second"));
    cache->setValue(QStringLiteral("three"), QStringLiteral("third"));
    const orvex::CacheFolder files(folder());

    // Garbage in place of an entry.
    QFile damaged(files.filePath(QStringLiteral("first")));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write("not a cache entry");
    damaged.close();
    // The file of another key under this key's name.
    ASSERT_TRUE(QFile::remove(files.filePath(QStringLiteral("second"))));
    ASSERT_TRUE(QFile::copy(files.filePath(QStringLiteral("third")), files.filePath(QStringLiteral("second"))));

    const auto reopened = makeCache();
    EXPECT_EQ(reopened->value(QStringLiteral("first")), std::nullopt);
    EXPECT_EQ(reopened->value(QStringLiteral("second")), std::nullopt);
    EXPECT_EQ(reopened->value(QStringLiteral("third")), QStringLiteral("three"));
    EXPECT_FALSE(QFile::exists(files.filePath(QStringLiteral("first"))));
    EXPECT_FALSE(QFile::exists(files.filePath(QStringLiteral("second"))));
}

TEST_F(PersistentCacheTests, DataTheDecoderRejectsIsRemoved) {
    const auto writer = std::make_unique<PersistentCache<QString>>(
        folder(), [](const QString &) { return QByteArray("unreadable"); },
        [](const QByteArray &) -> std::optional<QString> { return std::nullopt; });
    writer->setValue(QStringLiteral("x"), QStringLiteral("key"));
    ASSERT_EQ(filesInFolder().size(), 1);
    EXPECT_EQ(makeCache()->value(QStringLiteral("key")), std::nullopt);
    EXPECT_TRUE(filesInFolder().isEmpty());
}

TEST_F(PersistentCacheTests, StaleValuesLeaveMemoryAndDisk) {
    const auto cache = makeCache(1min);
    cache->setValue(QStringLiteral("old"), QStringLiteral("key"));
    clock->advance(1min);
    EXPECT_EQ(cache->value(QStringLiteral("key")), std::nullopt);
    EXPECT_TRUE(filesInFolder().isEmpty());
    EXPECT_EQ(makeCache(1min)->value(QStringLiteral("key")), std::nullopt);
}

TEST_F(PersistentCacheTests, WritesRecreateAFolderRemovedMeanwhile) {
    const auto cache = makeCache();
    ASSERT_TRUE(QDir(folder()).removeRecursively());
    cache->setValue(QStringLiteral("value"), QStringLiteral("key"));
    EXPECT_EQ(makeCache()->value(QStringLiteral("key")), QStringLiteral("value"));
}

TEST_F(PersistentCacheTests, IsUsableThroughThePlainCacheInterface) {
    const auto cache = makeCache();
    orvex::Cache<QString, QString> &plain = *cache;
    plain.setValue(QStringLiteral("through base"), QStringLiteral("k"));
    EXPECT_NE(dynamic_cast<PersistentCache<QString> *>(&plain), nullptr);
    EXPECT_EQ(makeCache()->value(QStringLiteral("k")), QStringLiteral("through base"));
}
