#pragma once
#include "OndrixSyncExport.h"
#include <QList>
#include <QString>
#include <optional>
#include <type_traits>

namespace ondrix {

class PreferenceKey;

/// The cloud service the user chose to sync through, at most one at a time.
/// Kept as two flags in the process's own defaults, so a program that never
/// saved a choice reads what was registered as the default.
enum class CloudServicePreference { none = 0, cloudKit = 1, dropbox = 2 };

namespace cloudServicePreference {

/// The three cases in order.
[[nodiscard]] ONDRIX_SYNC_EXPORT const QList<CloudServicePreference> &allCases();
/// `cloudKit` when its flag is on, else `dropbox` when that flag is on, else `none`.
[[nodiscard]] ONDRIX_SYNC_EXPORT CloudServicePreference retrieve();
/// Writes both flags: only the chosen service's is true, so `none` clears both.
ONDRIX_SYNC_EXPORT void save(CloudServicePreference preference);
/// Registers both flags as `save` would write them, as fallbacks read while
/// the defaults hold no value of their own.
ONDRIX_SYNC_EXPORT void registerAsDefault(CloudServicePreference preference);
/// The service's name as the user reads it.
[[nodiscard]] ONDRIX_SYNC_EXPORT QString displayedString(CloudServicePreference preference);

[[nodiscard]] ONDRIX_SYNC_EXPORT const PreferenceKey &cloudKitSyncIsEnabledKey();
[[nodiscard]] ONDRIX_SYNC_EXPORT const PreferenceKey &dropboxSyncIsEnabledKey();

} // namespace cloudServicePreference

[[nodiscard]] constexpr int rawValue(CloudServicePreference preference) { return static_cast<int>(preference); }
[[nodiscard]] ONDRIX_SYNC_EXPORT std::optional<CloudServicePreference> fromRawValue(std::type_identity<CloudServicePreference>, int rawValue);

} // namespace ondrix
