#pragma once
#include "OndrixNoteTextExport.h"
#include <QList>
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

/// The base metrics of a spacing in points, at the standard text size.
struct ONDRIX_NOTE_TEXT_EXPORT TextSpacingMetrics {
    double baseLineHeight;
    double baseLineSpacing;
    double baseParagraphSpacing;
    double baseListSpacing;
    double horizontalRuleHeight;
};

[[nodiscard]] constexpr TextSpacingMetrics metrics(TextSpacing spacing) {
    switch (spacing) {
    case TextSpacing::minimum: return {18, 2, 0, 0, 10};
    case TextSpacing::compacter: return {18.5, 2.5, 0, 1, 11};
    case TextSpacing::compact: return {19, 3, 5, 2, 12};
    case TextSpacing::smaller: return {19.5, 3.5, 8, 2.5, 13};
    case TextSpacing::standard: return {20, 4, 10, 3, 14};
    case TextSpacing::wide: return {20.5, 4.5, 11, 3.5, 15};
    case TextSpacing::wider: return {21, 5, 12, 4, 16};
    case TextSpacing::extraWide: return {22, 6, 14, 5, 18};
    }
    return {20, 4, 10, 3, 14};
}

/// The spacings the editor's smaller and larger commands step through,
/// in order. Replaceable as a whole; main thread only.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT QList<TextSpacing> availableSpacings();
ONDRIX_NOTE_TEXT_EXPORT void setAvailableSpacings(const QList<TextSpacing> &spacings);
/// The neighbouring entry of the list, or nothing (also for a spacing
/// that is not in it).
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT std::optional<TextSpacing> smallerSpacing(TextSpacing spacing);
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT std::optional<TextSpacing> largerSpacing(TextSpacing spacing);

} // namespace ondrix
