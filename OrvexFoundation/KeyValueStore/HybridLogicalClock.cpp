/*
 * Picks a new change's timestamp from the physical clock and the latest timestamp given by the
 * caller, remembering none between calls.
 */
#include "OrvexFoundation/KeyValueStore/HybridLogicalClock.h"
#include <algorithm>
#include "OrvexFoundation/KeyValueStore/ChangeLogStoreError.h"
#include "OrvexFoundation/Time/Timestamp.h"

namespace orvex {

HybridLogicalClock::HybridLogicalClock(PhysicalClock physicalClock) : m_physicalClock(std::move(physicalClock)) {}

qint64 HybridLogicalClock::timestampAfter(qint64 latestSeen) const {
    const qint64 physical = m_physicalClock ? m_physicalClock() : Timestamp::now().numberValue();
    if (latestSeen >= Timestamp::maximumMagnitude)
        throw ChangeLogStoreError(ChangeLogStoreError::Case::clockExhausted,
                                  QStringLiteral("the latest change is at ") + QString::number(latestSeen));
    // With latestSeen 250, a physical time of 100 gives 251 and one of 300 gives 300. The check
    // above keeps the upper clamp from returning latestSeen itself.
    return std::clamp(std::max(physical, latestSeen + 1), -Timestamp::maximumMagnitude, Timestamp::maximumMagnitude);
}

} // namespace orvex
