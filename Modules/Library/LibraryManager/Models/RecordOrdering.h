#pragma once
#include <QString>
#include <cmath>
#include <optional>
#include "Platform/Text/StringComparison.h"

// The steps the orderings of settings and system parts are made of. Each step
// answers whether a sorts before b, or none when it cannot tell them apart
// and the next step decides.

namespace ondrix::ordering {

/// Names and titles in the order a file browser lists them (case ignored at
/// first, runs of digits by value).
[[nodiscard]] inline std::optional<bool> localizedStandardPrecedes(const QString &a, const QString &b) {
    switch (platform::localizedStandardCompare(a, b)) {
    case platform::ComparisonResult::orderedAscending: return true;
    case platform::ComparisonResult::orderedDescending: return false;
    case platform::ComparisonResult::orderedSame: break;
    }
    return std::nullopt;
}

/// Lower priority first. A priority that is not a number (a synced or
/// hand-edited dictionary can carry one) sorts after every number and ties
/// with another such priority, so sorting stays a strict weak order.
[[nodiscard]] inline std::optional<bool> priorityPrecedes(float a, float b) {
    const bool aIsNaN = std::isnan(a);
    const bool bIsNaN = std::isnan(b);
    if (aIsNaN || bIsNaN)
        return aIsNaN == bIsNaN ? std::nullopt : std::optional<bool>(bIsNaN);
    if (a == b)
        return std::nullopt;
    return a < b;
}

/// The last step of every ordering: equal identifiers are not ordered,
/// others by plain text order.
[[nodiscard]] inline bool identifierPrecedes(const QString &a, const QString &b) {
    return a != b && platform::unicodeScalarOrderPrecedes(a, b);
}

/// The same by UTF-16 code units, for the records whose order is defined so.
[[nodiscard]] inline bool identifierPrecedesByCodeUnits(const QString &a, const QString &b) {
    return a < b;
}

} // namespace ondrix::ordering
