#pragma once
#include "OndrixPlatformExport.h"
#include <QtGlobal>
#include <compare>
#include <limits>

namespace platform {

/// A span of UTF-16 code units, exactly as the original platform's text ranges.
/// Locations and lengths are unsigned-like but kept as qsizetype so they mix
/// with QString offsets; `notFound` marks "no range".
struct ONDRIX_PLATFORM_EXPORT Range {
    static constexpr qsizetype notFound = std::numeric_limits<qsizetype>::max();

    qsizetype location = 0;
    qsizetype length = 0;

    constexpr Range() = default;
    constexpr Range(qsizetype location, qsizetype length) : location(location), length(length) {}

    static constexpr Range notFoundRange() { return Range(notFound, 0); }

    [[nodiscard]] constexpr qsizetype end() const { return location + length; }
    [[nodiscard]] constexpr bool isNotFound() const { return location == notFound; }
    [[nodiscard]] constexpr bool isInsertionPoint() const { return length == 0 && !isNotFound(); }
    [[nodiscard]] constexpr bool contains(qsizetype index) const { return index >= location && index < end(); }
    [[nodiscard]] constexpr bool contains(Range other) const {
        return other.location >= location && other.end() <= end();
    }

    /// The overlap of two ranges; empty (length 0) at the later start when they
    /// only touch, `notFoundRange()` when they are apart.
    [[nodiscard]] constexpr Range intersection(Range other) const {
        if (isNotFound() || other.isNotFound())
            return notFoundRange();
        const qsizetype start = location > other.location ? location : other.location;
        const qsizetype stop = end() < other.end() ? end() : other.end();
        if (stop < start)
            return notFoundRange();
        return Range(start, stop - start);
    }
    [[nodiscard]] constexpr bool intersects(Range other) const {
        const Range overlap = intersection(other);
        return !overlap.isNotFound() && overlap.length > 0;
    }
    /// The smallest range covering both.
    [[nodiscard]] constexpr Range united(Range other) const {
        if (isNotFound())
            return other;
        if (other.isNotFound())
            return *this;
        const qsizetype start = location < other.location ? location : other.location;
        const qsizetype stop = end() > other.end() ? end() : other.end();
        return Range(start, stop - start);
    }

    friend constexpr bool operator==(Range, Range) = default;
};

} // namespace platform
