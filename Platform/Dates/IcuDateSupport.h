#pragma once
#include "OndrixPlatformExport.h"
// ICU handles behind the platform's date types. Include only from .cpp files:
// it pulls in ICU headers, which stay out of every public header.
#include "Platform/Core/IcuString.h"
#include "Platform/Dates/Calendar.h"
#include "Platform/Core/Locale.h"
#include "Platform/Dates/TimeZone.h"

#include <QString>
#include <memory>
#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

namespace platform::detail {

struct ONDRIX_PLATFORM_EXPORT TimeZoneData {
    QString identifier;
    std::unique_ptr<const icu::TimeZone> zone;
};

/// A calendar's settings and a fully configured ICU calendar built from them.
/// The prototype is never changed after construction; every operation works
/// on a clone, so one `CalendarData` may be shared across threads.
struct ONDRIX_PLATFORM_EXPORT CalendarData {
    Calendar::Identifier identifier = Calendar::Identifier::gregorian;
    TimeZone timeZone;
    Locale locale;
    int firstWeekday = 1;
    int minimumDaysInFirstWeek = 1;
    std::unique_ptr<const icu::Calendar> prototype;
};

/// The ICU calendar keyword of an identifier ("gregorian", "iso8601").
ONDRIX_PLATFORM_EXPORT const char *icuCalendarType(Calendar::Identifier identifier);

/// The locale with the calendar keyword set, so ICU picks the calendar's
/// era, month and weekday names and patterns.
ONDRIX_PLATFORM_EXPORT icu::Locale icuLocale(const Locale &locale, Calendar::Identifier calendar);

/// A fresh ICU calendar configured like `calendar`, owned by the caller.
ONDRIX_PLATFORM_EXPORT std::unique_ptr<icu::Calendar> makeIcuCalendar(const Calendar &calendar);

} // namespace platform::detail
