/*
 * Turns the distance between two moments into localized text through ICU. The span is rounded to
 * whole minutes, split into one or two measures, and formatted in one call; the order of the two
 * moments does not matter.
 */
#include "OrvexFoundation/Dates/TimeIntervalText.h"

#include <unicode/measfmt.h>
#include <unicode/measunit.h>
#include <unicode/measure.h>
#include <cmath>
#include <memory>
#include <vector>
#include "Platform/Core/Locale.h"

namespace orvex {

QString timeIntervalString(platform::Date date, platform::Date since, bool showExactMinutes, int showHoursOnlyCutoff,
                           bool smallestSize) {
    const double seconds = std::abs(date.timeIntervalSinceReferenceDate() - since.timeIntervalSinceReferenceDate());
    // Rounding comes before the split, so 59 minutes 40 seconds becomes 60 minutes and reads as 1
    // hour, not as 60 minutes.
    const auto totalMinutes = qint64(std::llround(seconds / 60));
    const qint64 hours = totalMinutes / 60;
    const qint64 minutes = totalMinutes % 60;

    UErrorCode status = U_ZERO_ERROR;
    std::vector<icu::Measure> measures;
    // The measure takes ownership of the unit, so nothing is deleted here.
    auto add = [&](qint64 amount, icu::MeasureUnit *unit) { measures.emplace_back(icu::Formattable(int64_t(amount)), unit, status); };
    if (hours >= showHoursOnlyCutoff) {
        // Days are rounded to the nearest: 36 hours are 2160 minutes, 1.5 days, shown as 2.
        add(qint64(std::llround(double(totalMinutes) / (24 * 60))), icu::MeasureUnit::createDay(status));
    } else if (hours == 0) {
        add(minutes, icu::MeasureUnit::createMinute(status));
    } else {
        add(hours, icu::MeasureUnit::createHour(status));
        if (showExactMinutes && minutes > 0)
            add(minutes, icu::MeasureUnit::createMinute(status));
    }
    const icu::Locale locale(platform::Locale::current().identifier().toUtf8().constData());
    icu::MeasureFormat format(locale, smallestSize ? UMEASFMT_WIDTH_NARROW : UMEASFMT_WIDTH_WIDE, status);
    icu::UnicodeString text;
    icu::FieldPosition position;
    format.formatMeasures(measures.data(), int32_t(measures.size()), text, position, status);
    // ICU calls do nothing once status holds a failure, so one check at the end covers them all.
    // The fallback shows 65 minutes as "1:05".
    if (U_FAILURE(status))
        return QString::number(hours) + QStringLiteral(":") + QString::number(minutes).rightJustified(2, QLatin1Char('0'));
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

} // namespace orvex
