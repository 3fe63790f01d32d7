/*
 * Converts a store's life cycle stage to and from its 16-bit number; a new stage must also join
 * the list in fromRawValue().
 */
#include "LibraryManager/Services/Sync/StoreLifeCycleStage.h"

#include "OrvexFoundation/Core/RawRepresentable.h"

namespace ondrix {

qint16 rawValue(StoreLifeCycleStage stage) { return static_cast<qint16>(stage); }

std::optional<StoreLifeCycleStage> fromRawValue(std::type_identity<StoreLifeCycleStage>, qint16 rawValue) {
    using S = StoreLifeCycleStage;
    return orvex::caseWithRawValue(rawValue, {S::exists, S::deleting, S::deleted});
}

} // namespace ondrix
