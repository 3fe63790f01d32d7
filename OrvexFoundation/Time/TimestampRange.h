#pragma once
#include "OrvexFoundationExport.h"
#include "OrvexFoundation/Time/Timestamp.h"

namespace orvex {

/// The span of changes from `start` to `end`, both included.
class ORVEX_FOUNDATION_EXPORT TimestampRange {
public:
    constexpr TimestampRange() = default;
    constexpr TimestampRange(Timestamp start, Timestamp end) : m_start(start), m_end(end) {}

    [[nodiscard]] constexpr Timestamp start() const { return m_start; }
    [[nodiscard]] constexpr Timestamp end() const { return m_end; }

    friend constexpr bool operator==(const TimestampRange &, const TimestampRange &) = default;

private:
    Timestamp m_start;
    Timestamp m_end;
};

} // namespace orvex

#include <QMetaType>
Q_DECLARE_METATYPE(orvex::TimestampRange)
