#pragma once
#include "OrvexFoundationExport.h"
#include <QString>
#include "Platform/Dates/Date.h"

namespace orvex {

/// How long from `since` to `date`, in words of the current locale: days
/// once the span reaches `showHoursOnlyCutoff` hours, else hours, with the
/// minutes when `showExactMinutes` ("1 hour, 30 minutes"); a span under an
/// hour in minutes. `smallestSize` uses the shortest unit names ("1h 30m").
[[nodiscard]] ORVEX_FOUNDATION_EXPORT QString timeIntervalString(platform::Date date, platform::Date since, bool showExactMinutes,
                                         int showHoursOnlyCutoff, bool smallestSize);

} // namespace orvex
