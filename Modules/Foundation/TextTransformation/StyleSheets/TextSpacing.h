#pragma once
#include <QtGlobal>
#include <optional>
#include <type_traits>
#include "OrvexFoundation/Core/RawRepresentable.h"

namespace ondrix {

/// The line and paragraph spacing setting of note text, stored in the
/// preferences as its raw value. There is no 7: `extraWide` is 8.
enum class TextSpacing : qint64 {
    minimum = 0,
    compacter = 1,
    compact = 2,
    smaller = 3,
    standard = 4,
    wide = 5,
    wider = 6,
    extraWide = 8,
};

[[nodiscard]] inline qint64 rawValue(TextSpacing spacing) {
    return qint64(spacing);
}

[[nodiscard]] inline std::optional<TextSpacing> fromRawValue(std::type_identity<TextSpacing>, qint64 rawValue) {
    return orvex::caseWithRawValue(rawValue, {TextSpacing::minimum, TextSpacing::compacter, TextSpacing::compact,
                                              TextSpacing::smaller, TextSpacing::standard, TextSpacing::wide,
                                              TextSpacing::wider, TextSpacing::extraWide});
}

} // namespace ondrix
