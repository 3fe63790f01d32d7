/*
 * Parses the clock's date string here, which keeps DateFunctions.h out of the header.
 */
#include "WidgetViewTestSupport.h"

#include "OrvexFoundation/Dates/DateFunctions.h"

namespace widgetviewtests {

std::optional<platform::Date> PinnedClock::orvex_now(const QString &iso) {
    return orvex::dateWithStringValue(iso);
}

} // namespace widgetviewtests
