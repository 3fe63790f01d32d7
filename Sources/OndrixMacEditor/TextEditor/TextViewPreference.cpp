/*
 * Turns the text-checking switches into strings and back, and reads a stored switch out of the
 * user defaults. One name table serves both directions, and the defaults key is built from the
 * same names, so changing a name would orphan the values already stored under it.
 */
#include "OndrixMacEditor/TextEditor/TextViewPreference.h"
#include <QVariant>
#include <array>
#include "Platform/Defaults/UserDefaults.h"

namespace ondrix {

namespace {

// Indexed by the enum's numeric value, so the order here must match the order of the enumerators.
constexpr std::array<const char *, 8> textViewPreferenceRawValues{
    "linkDetection",   "quoteSubstitution",  "dataDetection",          "dashSubstitution",
    "textReplacement", "spellingCorrection", "continuousSpellChecking", "smartInsertDelete"};

} // namespace

QString rawValue(TextViewPreference preference) {
    return QString::fromLatin1(textViewPreferenceRawValues.at(size_t(preference)));
}

std::optional<TextViewPreference> fromRawValue(std::type_identity<TextViewPreference>, const QString &rawValue) {
    for (size_t index = 0; index < textViewPreferenceRawValues.size(); ++index) {
        if (rawValue == QLatin1String(textViewPreferenceRawValues.at(index)))
            return TextViewPreference(index);
    }
    return std::nullopt;
}

// The switch linkDetection with the identifier "title" gives "linkDetection_title".
QString textViewPreferenceKey(TextViewPreference preference, const QString &withIdentifier) {
    return rawValue(preference) + QLatin1Char('_') + withIdentifier;
}

std::optional<bool> storedTextViewPreference(const platform::UserDefaults &defaults, TextViewPreference preference,
                                             const QString &withIdentifier) {
    const QVariant stored = defaults.object(textViewPreferenceKey(preference, withIdentifier));
    // The type is checked before converting because toBool would also turn text into a Boolean; a
    // missing value or a string ends up as none.
    const int kind = stored.metaType().id();
    // A number of any kind counts, as the defaults keep Booleans as numbers.
    if (kind == QMetaType::Bool || kind == QMetaType::Int || kind == QMetaType::LongLong ||
        kind == QMetaType::Double || kind == QMetaType::UInt || kind == QMetaType::ULongLong)
        return stored.toBool();
    return std::nullopt;
}

} // namespace ondrix
