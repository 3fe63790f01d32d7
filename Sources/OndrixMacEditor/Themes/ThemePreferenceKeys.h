#pragma once
#include "OndrixMacEditorExport.h"
#include "LibraryManager/Preferences/PreferenceKey.h"

namespace ondrix::ThemePreferenceKeys {

// Shared with the main application, which offers the settings; none has a
// registered default.

/// "system", "dark" or "light" (exactly); anything else means "system".
[[nodiscard]] ONDRIX_MAC_EDITOR_EXPORT PreferenceKey appearancePreference();
[[nodiscard]] ONDRIX_MAC_EDITOR_EXPORT PreferenceKey useOrangeUnderGraphite();
[[nodiscard]] ONDRIX_MAC_EDITOR_EXPORT PreferenceKey useSystemBlueAccent();
[[nodiscard]] ONDRIX_MAC_EDITOR_EXPORT PreferenceKey useOndrixOrangeAccent();

/// True only when the stored (or registered) value reads as true.
[[nodiscard]] ONDRIX_MAC_EDITOR_EXPORT bool isSet(const PreferenceKey &key);

} // namespace ondrix::ThemePreferenceKeys
