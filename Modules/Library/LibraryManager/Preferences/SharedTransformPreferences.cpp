#include "LibraryManager/Preferences/SharedTransformPreferences.h"

#include "LibraryManager/Preferences/PreferenceKey.h"
#include "LibraryManager/Preferences/Preferences.h"

namespace ondrix {

namespace {

// Installed when the library loads, before any caller can transform text.
[[maybe_unused]] const bool sharedTransformPreferencesInstalled = [] {
    TransformPreferences::setStandard(std::make_shared<SharedTransformPreferences>());
    return true;
}();

} // namespace

QVariant SharedTransformPreferences::value(const QString &key) const {
    return Preferences::value(PreferenceKey(key, true));
}

std::optional<bool> SharedTransformPreferences::boolValue(const QString &key) const {
    return Preferences::boolValue(PreferenceKey(key, true));
}

void SharedTransformPreferences::setValue(const QVariant &value, const QString &key) {
    // An invalid value removes the key, as it does for the preferences.
    Preferences::set(value, PreferenceKey(key, true));
}

} // namespace ondrix
