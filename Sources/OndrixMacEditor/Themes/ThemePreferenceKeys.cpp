/*
 * Builds the theme preference keys afresh on each call and reads a flag as a plain bool.
 */
#include "OndrixMacEditor/Themes/ThemePreferenceKeys.h"

#include "LibraryManager/Preferences/Preferences.h"

namespace ondrix::ThemePreferenceKeys {

PreferenceKey appearancePreference() { return PreferenceKey(QStringLiteral("appearancePreference"), true); }
PreferenceKey useOrangeUnderGraphite() { return PreferenceKey(QStringLiteral("useOrangeUnderGraphite"), true); }
PreferenceKey useSystemBlueAccent() { return PreferenceKey(QStringLiteral("useSystemBlueAccent"), true); }
PreferenceKey useOndrixOrangeAccent() { return PreferenceKey(QStringLiteral("useOndrixOrangeAccent"), true); }

// Comparing with a filled optional makes an absent value and a stored false both come out as
// false.
bool isSet(const PreferenceKey &key) { return Preferences::boolValue(key) == std::optional<bool>(true); }

} // namespace ondrix::ThemePreferenceKeys
