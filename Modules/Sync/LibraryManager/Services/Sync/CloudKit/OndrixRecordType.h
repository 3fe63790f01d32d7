#pragma once
#include "OndrixSyncExport.h"
#include <QString>
#include <optional>
#include <type_traits>

namespace ondrix {

/// The record types of the library in the cloud, by their stored names.
enum class OndrixRecordType { cloudKitShare, users, store, changeSet, blob };

[[nodiscard]] ONDRIX_SYNC_EXPORT QString rawValue(OndrixRecordType type);
/// None for any other text; case matters.
[[nodiscard]] ONDRIX_SYNC_EXPORT std::optional<OndrixRecordType> fromRawValue(std::type_identity<OndrixRecordType>, const QString &rawValue);

} // namespace ondrix
