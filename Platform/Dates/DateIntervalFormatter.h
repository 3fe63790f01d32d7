#pragma once
#include "OndrixPlatformExport.h"
#include "Platform/Dates/Calendar.h"
#include "Platform/Dates/Date.h"
#include "Platform/Dates/DateFormatter.h"
#include "Platform/Core/Locale.h"
#include "Platform/Dates/TimeZone.h"
#include <QString>

namespace platform {

/// Writes a span between two dates the way the locale does, leaving out what
/// both ends share: "Dec 13 – 15, 2026", "Dec 30, 2026 – Jan 2, 2027".
/// ICU puts thin spaces (U+2009) around the en dash.
///
/// A value like DateFormatter; the ICU formats behind it are cached per
/// setting and used under a lock.
class ONDRIX_PLATFORM_EXPORT DateIntervalFormatter {
public:
    using Style = DateFormatter::Style;

    /// Medium dates, no times; the current locale, time zone and calendar.
    DateIntervalFormatter();

    [[nodiscard]] Style dateStyle() const { return m_dateStyle; }
    void setDateStyle(Style style) { m_dateStyle = style; }
    [[nodiscard]] Style timeStyle() const { return m_timeStyle; }
    void setTimeStyle(Style style) { m_timeStyle = style; }
    /// Pattern letters in any order ("yMMMdEEE"); when set it replaces the styles.
    [[nodiscard]] QString dateTemplate() const { return m_template; }
    void setDateTemplate(const QString &dateTemplate) { m_template = dateTemplate; }

    [[nodiscard]] Locale locale() const { return m_locale; }
    void setLocale(const Locale &locale) { m_locale = locale; }
    [[nodiscard]] TimeZone timeZone() const { return m_timeZone; }
    void setTimeZone(const TimeZone &timeZone) { m_timeZone = timeZone; }
    [[nodiscard]] Calendar::Identifier calendarIdentifier() const { return m_calendarIdentifier; }
    void setCalendarIdentifier(Calendar::Identifier identifier) { m_calendarIdentifier = identifier; }

    /// The span's text; a span whose ends fall in the same unit of the
    /// shortest field shown reads as one date. Empty when the styles ask for
    /// no text. A `to` before `from` is written from `to` to `from`.
    [[nodiscard]] QString string(Date from, Date to) const;

private:
    Style m_dateStyle = Style::mediumStyle;
    Style m_timeStyle = Style::noStyle;
    QString m_template;
    Locale m_locale;
    TimeZone m_timeZone;
    Calendar::Identifier m_calendarIdentifier = Calendar::Identifier::gregorian;
};

} // namespace platform
