/*
 * Converts an instant to the number of the week it lies in by flooring its distance from the
 * reference date, and turns week numbers back into day ranges through a time zone.
 */
#include "DataSources/Calendar/CalendarDateIndex.h"
#include <cmath>
#include "Platform/Dates/TimeZone.h"

namespace ondrix {

namespace {

constexpr double largestExactWeekNumber = 9007199254740992.0;   // 2^53

platform::Date weekStart(qint64 index) {
    return platform::Date::withTimeIntervalSinceReferenceDate(double(index - referenceDateIndex) * secondsPerWeek);
}

} // namespace

std::optional<qint64> dateIndex(platform::Date date) {
    const double weeks = std::floor(date.timeIntervalSinceReferenceDate() / secondsPerWeek);
    // Checked before the cast below, because converting a NaN, an infinity or a value outside
    // qint64 to an integer is undefined.
    if (!std::isfinite(weeks) || std::fabs(weeks) > largestExactWeekNumber)
        return std::nullopt;
    // One second before the reference date floors to -1 and gives 249999; truncating would give
    // 250000.
    return qint64(weeks) + referenceDateIndex;
}

DateIndexRange dateIndices(const orvex::DayRange &range, const platform::TimeZone &in) {
    const std::optional<qint64> first = dateIndex(range.startDate(in));
    const std::optional<qint64> last = dateIndex(range.endDate(in));
    if (!first || !last)
        return {};
    return {*first, *last};
}

orvex::DayRange dayRange(qint64 forDateIndex, const platform::TimeZone &in) {
    return orvex::DayRange::withDates(weekStart(forDateIndex), weekStart(forDateIndex + 1), in);
}

} // namespace ondrix
