#pragma once
#include "OrvexFoundationExport.h"
#include <QList>
#include <QString>
#include "Platform/Dates/Date.h"
#include "Platform/Core/Locale.h"
#include "Platform/Dates/TimeZone.h"

namespace orvex {

/// The moments an English date phrase in a text names, relative to `now` in
/// a zone. A phrase that names a day but no time of day gives noon of that
/// day, so callers can tell "a day" (noon exactly) from "a moment".
///
/// Understood: "today", "tonight", "tomorrow", "day after tomorrow",
/// "yesterday"; weekday names, full or short (the next such day from today
/// on), after "this" (that day of this week, weeks starting on Monday) or
/// "next" (that day of the following week); "next week",
/// "next month", "next year"; "in N minutes/hours/days/weeks/months" (also
/// "a"/"an" for one); ISO days "2026-12-13"; "12/13", "12/13/2026" (month
/// first in English locales of the United States, day first otherwise);
/// "13.12.2026"; month names with a day ("Dec 13", "December 13, 2026",
/// "13 December 2026"); and times of day "17:30", "5pm", "5:30 pm", "noon",
/// "midnight", "morning" (9:00), "afternoon" (15:00), "evening" (18:00),
/// alone or with a day and "at". A day the locale's own day texts name
/// (`Day::withNaturalLanguage`) is understood too. The first phrase found
/// in the text wins; the list is empty when there is none.
[[nodiscard]] ORVEX_FOUNDATION_EXPORT QList<platform::Date> detectedNaturalLanguageDates(const QString &text, platform::Date now,
                                                                 const platform::TimeZone &in,
                                                                 const platform::Locale &locale);
/// The same relative to the present, in the current zone and locale.
[[nodiscard]] ORVEX_FOUNDATION_EXPORT QList<platform::Date> detectedNaturalLanguageDates(const QString &text);

} // namespace orvex
