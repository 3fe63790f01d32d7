#pragma once
#include "OndrixSyncExport.h"
#include <QtGlobal>
#include <optional>
#include <type_traits>

namespace ondrix {

/// Where a store stands in a cloud service's life cycle. A store only moves
/// forward: from `exists` to `deleting` (deleted here, still to be removed
/// in the cloud) or `deleted`, and from `deleting` to `deleted`.
enum class StoreLifeCycleStage : qint16 {
    exists = 0,
    deleting = 1,
    deleted = 2,
};

[[nodiscard]] ONDRIX_SYNC_EXPORT qint16 rawValue(StoreLifeCycleStage stage);
[[nodiscard]] ONDRIX_SYNC_EXPORT std::optional<StoreLifeCycleStage> fromRawValue(std::type_identity<StoreLifeCycleStage>, qint16 rawValue);

} // namespace ondrix
