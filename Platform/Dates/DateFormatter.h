#pragma once
#include "OndrixPlatformExport.h"
#include "Platform/Dates/Calendar.h"
#include "Platform/Dates/Date.h"
#include "Platform/Core/Locale.h"
#include "Platform/Dates/TimeZone.h"
#include <QString>
#include <optional>

namespace platform {

/// Turns dates into texts and back with ICU's date formats: by date and time
/// style in the formatter's locale, or by an explicit pattern ("yyyy-MM-dd").
///
/// A value: copies are independent. The ICU formats behind it are expensive
/// to build, so they live in a process-wide cache keyed by every setting that
/// shapes them and are used under a lock (ICU formats are not thread-safe);
/// formatting and parsing may run on any thread.
///
/// As on the original platform, setting a style drops an explicit pattern,
/// and setting a pattern takes precedence over the styles until a style is
/// set again. With both styles `noStyle` and no pattern the text is empty.
class ONDRIX_PLATFORM_EXPORT DateFormatter {
public:
    /// Raw values 0–4, as the original platform stores them.
    enum class Style { noStyle = 0, shortStyle = 1, mediumStyle = 2, longStyle = 3, fullStyle = 4 };

    /// No styles, no pattern; the current locale, time zone and calendar.
    DateFormatter();

    [[nodiscard]] Style dateStyle() const { return m_dateStyle; }
    void setDateStyle(Style style);
    [[nodiscard]] Style timeStyle() const { return m_timeStyle; }
    void setTimeStyle(Style style);

    /// The pattern in effect: the explicit one, or the one the styles give in
    /// the locale ("MMM d, y" for medium dates in en_US).
    [[nodiscard]] QString dateFormat() const;
    void setDateFormat(const QString &dateFormat);

    [[nodiscard]] Locale locale() const { return m_locale; }
    /// Also gives the calendar that locale's first weekday and first-week rule.
    void setLocale(const Locale &locale);
    [[nodiscard]] TimeZone timeZone() const { return m_timeZone; }
    void setTimeZone(const TimeZone &timeZone) { m_timeZone = timeZone; }
    /// The calendar's system, first weekday and first-week rule shape week
    /// numbers and era texts; its time zone is not used (the formatter has its own).
    [[nodiscard]] Calendar calendar() const { return m_calendar; }
    void setCalendar(const Calendar &calendar) { m_calendar = calendar; }

    /// How the text stands in its surroundings, which decides capitalisation
    /// where the locale distinguishes it. `dynamic` (the default) capitalises
    /// relative day words ("Today") and leaves other texts as the locale
    /// writes them; `middleOfSentence` gives "today".
    enum class Context { unknown = 0, dynamic = 1, standalone = 2, listItem = 3, beginningOfSentence = 4, middleOfSentence = 5 };
    [[nodiscard]] Context formattingContext() const { return m_context; }
    void setFormattingContext(Context context) { m_context = context; }

    /// Days next to today read "Today", "Tomorrow", "Yesterday" (and what
    /// else the locale names) when a date style is set. "Today" is the day
    /// of `Date::now()` in the formatter's time zone.
    [[nodiscard]] bool doesRelativeDateFormatting() const { return m_relative; }
    void setDoesRelativeDateFormatting(bool relative) { m_relative = relative; }

    /// Whether parsing accepts texts that do not follow the pattern exactly
    /// (off by default).
    [[nodiscard]] bool isLenient() const { return m_lenient; }
    void setIsLenient(bool lenient) { m_lenient = lenient; }

    /// The locale's pattern for a template of pattern letters in any order
    /// ("yMMMdEEE" gives "EEE, MMM d, y" in en_US); empty for a bad template.
    [[nodiscard]] static QString dateFormat(const QString &fromTemplate, const Locale &locale);

    [[nodiscard]] QString string(Date from) const;
    /// The date a text names; none unless the whole text reads as a date.
    [[nodiscard]] std::optional<Date> date(const QString &from) const;

private:
    Style m_dateStyle = Style::noStyle;
    Style m_timeStyle = Style::noStyle;
    std::optional<QString> m_pattern;
    Locale m_locale;
    TimeZone m_timeZone;
    Calendar m_calendar;
    Context m_context = Context::dynamic;
    bool m_relative = false;
    bool m_lenient = false;
};

} // namespace platform
