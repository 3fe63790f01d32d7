#include "Platform/Core/FastStringHash.h"

#include <QRandomGenerator>
// Inlined: these hashes are a few dozen bytes long, where the call into the
// shared library costs as much as the hashing.
#define XXH_INLINE_ALL
#include <xxhash.h>

namespace platform {

namespace {

std::uint64_t processSeed() noexcept {
    static const std::uint64_t value = QRandomGenerator::system()->generate64();
    return value;
}

} // namespace

std::uint64_t FastStringHash::seed() noexcept {
    return processSeed();
}

std::size_t FastStringHash::operator()(QStringView string) const noexcept {
    return std::size_t(XXH3_64bits_withSeed(string.data(), size_t(string.size()) * sizeof(QChar), processSeed()));
}

} // namespace platform
