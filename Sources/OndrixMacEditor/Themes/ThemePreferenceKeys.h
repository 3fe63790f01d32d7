#pragma once
#include "LibraryManager/Preferences/PreferenceKey.h"

namespace ondrix::ThemePreferenceKeys {

// Shared with the main application, which offers the settings; none has a
// registered default.

/// "system", "dark" or "light" (exactly); anything else means "system".
[[nodiscard]] PreferenceKey appearancePreference();
[[nodiscard]] PreferenceKey useOrangeUnderGraphite();
[[nodiscard]] PreferenceKey useSystemBlueAccent();
[[nodiscard]] PreferenceKey useOndrixOrangeAccent();

/// True only when the stored (or registered) value reads as true.
[[nodiscard]] bool isSet(const PreferenceKey &key);

} // namespace ondrix::ThemePreferenceKeys
