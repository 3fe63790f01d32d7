#pragma once
#include "OndrixMacEditorExport.h"
#include <QString>
#include <optional>
#include <type_traits>

namespace platform {
class UserDefaults;
} // namespace platform

namespace ondrix {

/// The text-checking switches a text view keeps per view identifier. They
/// are only stored on this platform: no checker stands behind them.
enum class TextViewPreference {
    linkDetection,
    quoteSubstitution,
    dataDetection,
    dashSubstitution,
    textReplacement,
    spellingCorrection,
    continuousSpellChecking,
    smartInsertDelete,
};

[[nodiscard]] ONDRIX_MAC_EDITOR_EXPORT QString rawValue(TextViewPreference preference);
[[nodiscard]] ONDRIX_MAC_EDITOR_EXPORT std::optional<TextViewPreference> fromRawValue(std::type_identity<TextViewPreference>,
                                                             const QString &rawValue);
/// The defaults key of a switch for a view identifier: stable per both.
[[nodiscard]] ONDRIX_MAC_EDITOR_EXPORT QString textViewPreferenceKey(TextViewPreference preference, const QString &withIdentifier);
/// The switch stored in `defaults` for a view identifier; none when nothing
/// (or no number) is stored there.
[[nodiscard]] ONDRIX_MAC_EDITOR_EXPORT std::optional<bool> storedTextViewPreference(const platform::UserDefaults &defaults,
                                                           TextViewPreference preference, const QString &withIdentifier);

} // namespace ondrix
