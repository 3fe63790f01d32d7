/*
 * Maps the single choice of a cloud service onto two boolean preferences and back. Saving and
 * registering defaults derive both flags from one value, so at most one of them is written as
 * true, and reading checks them in a fixed order. The remaining functions give the choice its
 * display text and convert it from an integer.
 */
#include "LibraryManager/Services/Sync/CloudServicePreference.h"

#include "Core/FoundationBundle.h"
#include "LibraryManager/Preferences/PreferenceKey.h"
#include "LibraryManager/Preferences/Preferences.h"
#include "OrvexFoundation/Text/Localization.h"

namespace ondrix {

namespace cloudServicePreference {

const QList<CloudServicePreference> &allCases() {
    static const QList<CloudServicePreference> cases{CloudServicePreference::none, CloudServicePreference::cloudKit,
                                                     CloudServicePreference::dropbox};
    return cases;
}

const PreferenceKey &cloudKitSyncIsEnabledKey() {
    static const PreferenceKey key(QStringLiteral("cloudKitSyncIsEnabled"));
    return key;
}

const PreferenceKey &dropboxSyncIsEnabledKey() {
    static const PreferenceKey key(QStringLiteral("dropboxSyncIsEnabled"));
    return key;
}

CloudServicePreference retrieve() {
    // CloudKit is asked first and so wins if both flags are on; a flag without a value counts as
    // off.
    if (Preferences::boolValue(cloudKitSyncIsEnabledKey()).value_or(false))
        return CloudServicePreference::cloudKit;
    if (Preferences::boolValue(dropboxSyncIsEnabledKey()).value_or(false))
        return CloudServicePreference::dropbox;
    return CloudServicePreference::none;
}

void save(CloudServicePreference preference) {
    // The flags are two separate writes. Going from dropbox to cloudKit, a read between them finds
    // both on and gives cloudKit; going the other way it finds both off and gives none.
    Preferences::set(preference == CloudServicePreference::cloudKit, cloudKitSyncIsEnabledKey());
    Preferences::set(preference == CloudServicePreference::dropbox, dropboxSyncIsEnabledKey());
}

void registerAsDefault(CloudServicePreference preference) {
    Preferences::registerDefault(QVariant(preference == CloudServicePreference::cloudKit), cloudKitSyncIsEnabledKey());
    Preferences::registerDefault(QVariant(preference == CloudServicePreference::dropbox), dropboxSyncIsEnabledKey());
}

QString displayedString(CloudServicePreference preference) {
    switch (preference) {
    case CloudServicePreference::none: return orvex::localized(QStringLiteral("services.cloudSyncOff"), foundationBundle());
    case CloudServicePreference::cloudKit:
        return orvex::localized(QStringLiteral("services.cloudSynciCloud"), foundationBundle());
    case CloudServicePreference::dropbox:
        return orvex::localized(QStringLiteral("services.cloudSyncDropbox"), foundationBundle());
    }
    return {};
}

} // namespace cloudServicePreference

std::optional<CloudServicePreference> fromRawValue(std::type_identity<CloudServicePreference>, int rawValue) {
    // The bounds are the first and last enum values, so 2 gives dropbox and 3 gives nothing. A new
    // case needs the upper bound raised, or it will be refused here.
    if (rawValue < 0 || rawValue > 2)
        return std::nullopt;
    return static_cast<CloudServicePreference>(rawValue);
}

} // namespace ondrix
