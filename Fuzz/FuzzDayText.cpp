// Day and date texts from arbitrary bytes (tag values, automation URLs,
// imports): reading never crashes, and whatever reads as a day or a date
// writes a text that reads back to the same day or date.
#include <QByteArray>
#include <QString>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include "OrvexFoundation/Dates/DateFunctions.h"
#include "OrvexFoundation/Dates/Day.h"
#include "Platform/Core/Locale.h"

namespace {

[[noreturn]] void failure(const char *what, const QString &text) {
    std::fprintf(stderr, "%s: %s\n", what, qPrintable(text));
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const bool pinned = [] {
        platform::Date::setNowProvider([] { return platform::Date::withTimeIntervalSinceReferenceDate(819000000.0); });
        platform::Locale::setCurrent(platform::Locale(QStringLiteral("en_US")));
        return true;
    }();
    (void)pinned;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    static const platform::TimeZone zone = *platform::TimeZone::withIdentifier(QStringLiteral("Europe/Berlin"));

    if (const auto day = orvex::Day::withNaturalLanguage(text, zone)) {
        if (orvex::Day::withStringValue(day->stringValue()) != day)
            failure("ISO day text does not read back", text);
        // Display texts write years below 100 with two digits, which read as
        // this century, as in every locale, and ICU reads years of at most
        // four digits; days in between must read back.
        if (day->year() < 1600 || day->year() > 9999)
            return 0;
        const QString written = day->stringValue(orvex::Day::Style::mediumStyle, zone);
        if (orvex::Day::withNaturalLanguage(written, zone) != day)
            failure("medium day text does not read back", text);
    }
    for (const auto format : {orvex::DateStringFormat::iso8601, orvex::DateStringFormat::localDateTime}) {
        if (const auto date = orvex::dateWithStringValue(text, format)) {
            // The written form carries milliseconds: a finer fraction comes
            // back rounded, by up to half a millisecond (plus the double's own
            // rounding at these magnitudes).
            const auto again = orvex::dateWithStringValue(orvex::stringValue(*date));
            if (!again || std::fabs(again->timeIntervalSince(*date)) > 0.0005 + 1e-6)
                failure("date text does not read back", text);
        }
    }
    return 0;
}
