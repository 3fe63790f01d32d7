/*
 * Holds a tag value as one of five typed payloads and converts it to and from text. The factories
 * fix which payload is stored, and the accessors give a value only for that same payload.
 * stringValue() writes the form that withStringValue() reads by trying its rules in a fixed order,
 * both sharing the prefixes and number helpers here. The trip is not lossless: a reminder is not
 * read back, a date keeps only its day, and a text such as "2.5" does not come back as a text.
 */
#include "Models/TagValue.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include "OrvexFoundation/Dates/Day.h"
#include "Platform/Dates/TimeZone.h"

namespace ondrix {

namespace {

const QString relativeDayPrefix = QStringLiteral("relative-day:");
const QString reminderIdentifierPrefix = QStringLiteral("reminder-identifier:");

/// An optional sign, then decimal digits only, within the signed 64-bit range.
std::optional<qint64> signedDecimalInteger(QStringView text) {
    if (text.isEmpty())
        return std::nullopt;
    const QByteArray bytes = text.toLatin1();
    const char *begin = bytes.constData();
    const char *end = begin + bytes.size();
    // The check runs on the original characters because the Latin-1 copy cannot represent all of
    // them. Once it passes, the text is plain ASCII and bytes and characters match one to one.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const bool isSign = i == 0 && (c == u'+' || c == u'-');
        if (!isSign && !(c >= u'0' && c <= u'9'))
            return std::nullopt;
    }
    // from_chars accepts a minus sign but no plus, so "+7" is parsed as "7". A lone "+" leaves an
    // empty range, which from_chars rejects.
    if (*begin == '+')
        ++begin;
    qint64 value = 0;
    const auto [where, error] = std::from_chars(begin, end, value);
    // The error covers overflow: 9223372036854775808, one above the largest signed 64-bit value,
    // gives no value instead of a clipped one.
    if (error != std::errc() || where != end)
        return std::nullopt;
    return value;
}

/// A whole text in the C locale's strtod syntax, nothing before or after it.
std::optional<double> cLocaleFloatingPointNumber(const QString &text) {
    if (text.isEmpty())
        return std::nullopt;
    // strtod skips leading white space by itself, so spaces have to be refused here to keep " 2"
    // from counting as a number. Limiting the text to ASCII also keeps the byte count equal to the
    // text length for the end check below.
    for (const QChar c : text) {
        if (c.unicode() == 0 || c.unicode() > 0x7F || c.isSpace())
            return std::nullopt;
    }
    // Created once and kept for the life of the process. Parsing with an explicit C locale keeps
    // the point as decimal separator whatever locale the user has set.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    if (cLocale == locale_t(nullptr))
        return std::nullopt;
    const QByteArray bytes = text.toLatin1();
    char *end = nullptr;
    const double value = strtod_l(bytes.constData(), &end, cLocale);
    // The end pointer must reach the last byte, so "2.0kg" is refused. Everything strtod knows is
    // accepted, including "inf", "nan" and hexadecimal such as "0x10", which reads as 16.
    if (end != bytes.constData() + bytes.size() || end == bytes.constData())
        return std::nullopt;
    return value;
}

/// The shortest decimal text that reads back to the same number: fixed
/// notation with a fractional part for magnitudes from 1e-4 up to 2^53,
/// exponent notation beyond.
QString shortestNumberText(double number) {
    if (std::isnan(number))
        return QStringLiteral("nan");
    if (std::isinf(number))
        return number < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
    const double magnitude = std::fabs(number);
    // 2^53 is the upper limit: 1e15 is written in fixed notation, while 1e16 becomes "1e+16". Zero
    // needs its own test because it lies below 1e-4. Within these limits the fixed text fits the
    // 64-byte buffer easily.
    const bool fixed = magnitude == 0 || (magnitude >= 1e-4 && magnitude < 9007199254740992.0);
    char buffer[64];
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, number, fixed ? std::chars_format::fixed : std::chars_format::scientific);
    if (error != std::errc())
        return QString::number(number, 'g', 17);
    QString text = QString::fromLatin1(buffer, end - buffer);
    // to_chars writes 2.0 as "2"; the suffix turns it into "2.0".
    if (fixed && !text.contains(u'.'))
        text += QStringLiteral(".0");
    return text;
}

} // namespace

// The index picks the alternative explicitly, so no conversion between double and qint64 can
// choose the wrong one. Indexes must follow the order of Case, because valueCase() casts the
// stored index to that enumeration.
TagValue TagValue::text(const QString &text) { return TagValue(Storage(std::in_place_index<0>, text)); }
TagValue TagValue::date(platform::Date date) { return TagValue(Storage(std::in_place_index<1>, date)); }
TagValue TagValue::number(double number) { return TagValue(Storage(std::in_place_index<2>, number)); }
TagValue TagValue::reminder(const CalendarManagerReminder &reminder) {
    return TagValue(Storage(std::in_place_index<3>, reminder));
}
TagValue TagValue::relativeDay(qint64 dayOffset) { return TagValue(Storage(std::in_place_index<4>, dayOffset)); }
std::optional<TagValue> TagValue::withReminder(const CalendarManagerReminder &reminder) {
    return TagValue::reminder(reminder);
}

std::optional<QString> TagValue::textValue() const {
    if (const auto *value = std::get_if<0>(&m_value))
        return *value;
    return std::nullopt;
}
std::optional<platform::Date> TagValue::dateValue() const {
    if (const auto *value = std::get_if<1>(&m_value))
        return *value;
    return std::nullopt;
}
std::optional<double> TagValue::numberValue() const {
    if (const auto *value = std::get_if<2>(&m_value))
        return *value;
    return std::nullopt;
}
std::optional<CalendarManagerReminder> TagValue::reminderValue() const {
    if (const auto *value = std::get_if<3>(&m_value))
        return *value;
    return std::nullopt;
}
std::optional<qint64> TagValue::relativeDayValue() const {
    if (const auto *value = std::get_if<4>(&m_value))
        return *value;
    return std::nullopt;
}

QString TagValue::stringValue() const {
    switch (valueCase()) {
    case Case::text: return std::get<0>(m_value);
    case Case::date: {
        // One zone both picks the day and formats it; with two different zones a moment near
        // midnight could be shown as a neighbouring day.
        const platform::TimeZone zone = platform::TimeZone::current();
        return orvex::Day::forDate(std::get<1>(m_value), zone).stringValue(orvex::Day::Style::mediumStyle, zone);
    }
    case Case::number: return shortestNumberText(std::get<2>(m_value));
    case Case::reminder: return reminderIdentifierPrefix + std::get<3>(m_value).identifier();
    case Case::relativeDay: return relativeDayPrefix + QString::number(std::get<4>(m_value));
    }
    return {};
}

std::optional<TagValue> TagValue::withStringValue(const QString &stringValue) {
    if (stringValue.startsWith(relativeDayPrefix)) {
        // An offset that does not parse, as in "relative-day:abc", is not an error: the text falls
        // through to the rules below.
        if (const std::optional<qint64> offset = signedDecimalInteger(QStringView(stringValue).mid(relativeDayPrefix.size())))
            return relativeDay(*offset);
    }
    if (stringValue.startsWith(reminderIdentifierPrefix))
        return std::nullopt;
    const platform::TimeZone zone = platform::TimeZone::current();
    // Days are tried before numbers, so a text that both parsers accept becomes a date.
    if (const std::optional<orvex::Day> day = orvex::Day::withNaturalLanguage(stringValue, zone))
        return date(day->noon(zone));
    if (const std::optional<double> value = cLocaleFloatingPointNumber(stringValue))
        return number(*value);
    if (stringValue.isEmpty())
        return std::nullopt;
    return text(stringValue);
}

QString TagValue::debugDescription() const {
    switch (valueCase()) {
    case Case::text: return QStringLiteral("text(\"") + std::get<0>(m_value) + QStringLiteral("\")");
    case Case::date: return QStringLiteral("date(") + std::get<1>(m_value).description() + QStringLiteral(")");
    case Case::number: return QStringLiteral("number(") + shortestNumberText(std::get<2>(m_value)) + QStringLiteral(")");
    case Case::reminder: return QStringLiteral("reminder(") + std::get<3>(m_value).description() + QStringLiteral(")");
    case Case::relativeDay: return QStringLiteral("relativeDay(") + QString::number(std::get<4>(m_value)) + QStringLiteral(")");
    }
    return {};
}

TagValue TagValue::merged(const TagValue &counterpart, const TagValue &commonAncestor, orvex::MergeContext *) const {
    // With ancestor 2, own 2 and counterpart 5 the result is 5; with own 3 and counterpart 5 it is
    // 3, so two conflicting changes keep the own side. The context is not used.
    return *this == commonAncestor ? counterpart : *this;
}

bool operator==(const TagValue &a, const TagValue &b) {
    // Equal indexes are also what makes the std::get on the other value below valid.
    if (a.m_value.index() != b.m_value.index())
        return false;
    if (const auto *number = std::get_if<2>(&a.m_value)) {
        const double other = std::get<2>(b.m_value);
        return *number == other || (std::isnan(*number) && std::isnan(other));
    }
    return a.m_value == b.m_value;
}

} // namespace ondrix
