#pragma once
#include "OndrixNoteTextExport.h"
#include <QString>
#include <QtGlobal>
#include <optional>
#include <variant>
#include "Models/CalendarManagerReminder.h"
#include "Platform/Dates/Date.h"

namespace orvex {
class MergeContext;
}

namespace ondrix {

/// The typed value of a tag: a text, a moment, a number, a calendar reminder
/// or a day offset from today. Its text form (`stringValue`) is how a tag
/// value is written wherever tags appear as text: in tag markup, filters and
/// imported markup.
class ONDRIX_NOTE_TEXT_EXPORT TagValue {
public:
    enum class Case { text, date, number, reminder, relativeDay };

    static TagValue text(const QString &text);
    static TagValue date(platform::Date date);
    static TagValue number(double number);
    static TagValue reminder(const CalendarManagerReminder &reminder);
    static TagValue relativeDay(qint64 dayOffset);
    /// Always a value; optional only because every reading of a tag value is.
    static std::optional<TagValue> withReminder(const CalendarManagerReminder &reminder);

    [[nodiscard]] Case valueCase() const { return Case(m_value.index()); }
    [[nodiscard]] std::optional<QString> textValue() const;
    [[nodiscard]] std::optional<platform::Date> dateValue() const;
    [[nodiscard]] std::optional<double> numberValue() const;
    [[nodiscard]] std::optional<CalendarManagerReminder> reminderValue() const;
    [[nodiscard]] std::optional<qint64> relativeDayValue() const;

    /// The text form: a text as it is; a date as its day in the medium date
    /// style of the current time zone; a number as its shortest exact
    /// decimal ("2.0", "1e+16"); "reminder-identifier:" and the reminder's
    /// identifier; "relative-day:" and the signed offset.
    [[nodiscard]] QString stringValue() const;
    /// Reads a text form, first rule that applies: "relative-day:" with a
    /// signed 64-bit integer; "reminder-identifier:…" is no value (a reminder
    /// cannot be rebuilt from text); a day the natural-language day parser
    /// reads (noon of it, current time zone); a whole C-locale floating-point
    /// number; the empty text is no value; anything else is a text.
    [[nodiscard]] static std::optional<TagValue> withStringValue(const QString &stringValue);

    /// The case name with the payload in parentheses: "number(2.0)".
    [[nodiscard]] QString debugDescription() const;

    /// A side that still holds the ancestor's value gives way; otherwise own wins.
    [[nodiscard]] TagValue merged(const TagValue &counterpart, const TagValue &commonAncestor,
                                  orvex::MergeContext *context = nullptr) const;

    /// Same case and equal payloads. A NaN number equals a NaN number, as in
    /// every equality the merges use, so a value always equals its own copy.
    friend ONDRIX_NOTE_TEXT_EXPORT bool operator==(const TagValue &a, const TagValue &b);

private:
    using Storage = std::variant<QString, platform::Date, double, CalendarManagerReminder, qint64>;
    explicit TagValue(Storage value) : m_value(std::move(value)) {}
    Storage m_value;
};

} // namespace ondrix
