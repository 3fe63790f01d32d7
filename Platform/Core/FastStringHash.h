#pragma once
#include "OndrixPlatformExport.h"
#include <QString>
#include <QStringView>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>

namespace platform {

/// A string hash for hot lookup sets: far cheaper per key than Qt's default
/// keyed hash, yet still keyed by a seed drawn at random once per process, so
/// identifiers that arrive from outside (synced notes) cannot be chosen to
/// pile into one bucket. Hash values differ from run to run: never store them
/// or let them decide an order anyone sees.
struct ONDRIX_PLATFORM_EXPORT FastStringHash {
    [[nodiscard]] std::size_t operator()(QStringView string) const noexcept;
    [[nodiscard]] std::size_t operator()(const QString &string) const noexcept {
        return (*this)(QStringView(string));
    }

    /// This process's seed.
    [[nodiscard]] static std::uint64_t seed() noexcept;
};

using FastStringSet = std::unordered_set<QString, FastStringHash>;
template <typename Value>
using FastStringMap = std::unordered_map<QString, Value, FastStringHash>;

/// The members of `strings` in a set for repeated lookups.
template <typename Strings>
[[nodiscard]] FastStringSet fastStringSet(const Strings &strings) {
    return FastStringSet(strings.cbegin(), strings.cend());
}

} // namespace platform
