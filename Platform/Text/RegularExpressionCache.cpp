#include "Platform/Text/RegularExpressionCache.h"

#include <QHash>
#include <atomic>
#include <mutex>
#include <shared_mutex>

namespace platform {

namespace {

struct CacheKey {
    QString pattern;
    quint32 options;
    friend bool operator==(const CacheKey &, const CacheKey &) = default;
};

size_t qHash(const CacheKey &key, size_t seed) {
    return ::qHash(key.pattern, seed) ^ ::qHash(key.options, seed);
}

std::atomic<bool> cachingEnabled{true};

struct Cache {
    std::shared_mutex mutex;
    QHash<CacheKey, RegularExpression> expressions;
};

Cache &cache() {
    static Cache instance;
    return instance;
}

} // namespace

RegularExpression cachedRegularExpression(const QString &pattern, RegularExpression::Options options) {
    if (!cachingEnabled.load(std::memory_order_relaxed))
        return RegularExpression(pattern, options);
    const CacheKey key{pattern, quint32(options.toInt())};
    Cache &shared = cache();
    {
        const std::shared_lock lock(shared.mutex);
        const auto found = shared.expressions.constFind(key);
        if (found != shared.expressions.cend())
            return *found;
    }
    RegularExpression compiled(pattern, options);
    const std::unique_lock lock(shared.mutex);
    return *shared.expressions.insert(key, compiled);
}

void setRegularExpressionCachingEnabled(bool enabled) {
    cachingEnabled.store(enabled, std::memory_order_relaxed);
}

bool regularExpressionCachingEnabled() {
    return cachingEnabled.load(std::memory_order_relaxed);
}

} // namespace platform
