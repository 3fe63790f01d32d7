#pragma once
#include "OrvexFoundationExport.h"
#include <QtGlobal>
#include <functional>

namespace orvex {

/// Gives the timestamps of new changes: microseconds since 2001 (the unit of
/// `Timestamp`), but never at or behind the latest timestamp already seen in
/// the store, whichever device wrote it. So a change always sorts after every
/// change its writer could have seen, even when this device's clock is slow
/// or was set back, and one device's changes strictly increase.
class ORVEX_FOUNDATION_EXPORT HybridLogicalClock {
public:
    using PhysicalClock = std::function<qint64()>;

    /// Timestamps above this are refused from other devices: they would leave
    /// this device's clock without room to go on (see `timestampAfter`).
    static constexpr qint64 latestAcceptableTimestamp = (qint64(1) << 53) - 1 - (qint64(1) << 50);

    /// Without a physical clock it reads `Timestamp::now()`.
    explicit HybridLogicalClock(PhysicalClock physicalClock = {});

    /// The physical time, or one past `latestSeen` when that is not earlier.
    /// Throws ChangeLogStoreError (clockExhausted) when that would leave the
    /// range every timestamp must stay in (±2^53, exact in a JSON double).
    [[nodiscard]] qint64 timestampAfter(qint64 latestSeen) const;

private:
    PhysicalClock m_physicalClock;
};

} // namespace orvex
