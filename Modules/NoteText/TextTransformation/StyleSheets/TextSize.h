#pragma once
#include "OndrixNoteTextExport.h"
#include <QList>
#include <QtGlobal>
#include <optional>
#include <type_traits>
#include "OrvexFoundation/Core/RawRepresentable.h"

namespace ondrix {

/// The text size setting of note text; the raw value is the body font size
/// in points at that setting, and is what the preferences store.
enum class TextSize : qint64 {
    print = 11,
    extraSmall = 12,
    small = 13,
    standard = 14,
    large = 16,
    larger = 18,
    extraLarge = 20,
    largest = 22,
};

[[nodiscard]] inline qint64 rawValue(TextSize size) {
    return qint64(size);
}

[[nodiscard]] inline std::optional<TextSize> fromRawValue(std::type_identity<TextSize>, qint64 rawValue) {
    return orvex::caseWithRawValue(rawValue, {TextSize::print, TextSize::extraSmall, TextSize::small, TextSize::standard,
                                              TextSize::large, TextSize::larger, TextSize::extraLarge, TextSize::largest});
}

/// The sizes the editor's smaller and larger commands step through,
/// in order. Replaceable as a whole; main thread only.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT QList<TextSize> availableSizes();
ONDRIX_NOTE_TEXT_EXPORT void setAvailableSizes(const QList<TextSize> &sizes);
/// The neighbouring entry of the list, or nothing (also for a size
/// that is not in it).
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT std::optional<TextSize> smallerSize(TextSize size);
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT std::optional<TextSize> largerSize(TextSize size);

} // namespace ondrix
