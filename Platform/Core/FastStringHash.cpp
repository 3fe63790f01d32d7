#include "Platform/Core/FastStringHash.h"

#include <QRandomGenerator>
#include <xxhash.h>

namespace platform {

std::uint64_t FastStringHash::seed() noexcept {
    static const std::uint64_t value = QRandomGenerator::system()->generate64();
    return value;
}

std::size_t FastStringHash::operator()(QStringView string) const noexcept {
    return std::size_t(XXH3_64bits_withSeed(string.data(), size_t(string.size()) * sizeof(QChar), seed()));
}

} // namespace platform
