/*
 * Keeps a span of whole days and turns it into moments, texts and dictionaries. All of it rests on
 * one invariant, that the last day is not before the first: the constructor and setPropertyValues
 * both restore it, and the day count, the day list and the containment tests rely on it. Days
 * carry no time zone, so a zone comes in as an argument wherever a day meets a moment. The wording
 * is left to Day and the helpers in orvex::detail, with the choice between them made here.
 */
#include "OrvexFoundation/Dates/DayRange.h"

#include "OrvexFoundation/Dates/DayTexts.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryBuilder.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryExtractor.h"

#include <QHashFunctions>

namespace orvex {

using platform::Date;
using platform::TimeZone;

QString rawValue(DayRangeProperty key) {
    switch (key) {
    case DayRangeProperty::start: return QStringLiteral("start");
    case DayRangeProperty::end: return QStringLiteral("end");
    case DayRangeProperty::name: return QStringLiteral("name");
    }
    return {};
}

// The unnamed first argument carries no data; its type alone picks the overload for this enum.
std::optional<DayRangeProperty> fromRawValue(std::type_identity<DayRangeProperty>, const QString &rawValue) {
    return caseWithRawValue(rawValue, {DayRangeProperty::start, DayRangeProperty::end, DayRangeProperty::name});
}

// One test covers a missing, an equal and an earlier end: Dec 13 with an end of Dec 10 becomes Dec
// 13 to Dec 13.
DayRange::DayRange(const Day &start, const std::optional<Day> &end, const std::optional<QString> &name)
    : m_start(start), m_end(end && *end > start ? *end : start), m_name(name) {}

DayRange DayRange::withDay(const Day &day, const std::optional<QString> &name) {
    return DayRange(day, std::nullopt, name);
}

DayRange DayRange::withDates(Date startDate, const std::optional<Date> &endDate, const TimeZone &in,
                             const std::optional<QString> &name) {
    const Day first = Day::forDate(startDate, in);
    if (!endDate || *endDate <= startDate)
        return DayRange(first, std::nullopt, name);
    Day last = Day::forDate(*endDate, in);
    // From Dec 13 10:00 to Dec 15 00:00 the end falls on Dec 15, whose start equals it, so the
    // last day becomes Dec 14. An end of Dec 15 00:01 keeps Dec 15.
    if (last.start(in) == *endDate)
        last = last.addingDays(-1);
    return DayRange(first, last, name);
}

Date DayRange::startDate(const TimeZone &in) const {
    return m_start.start(in);
}

Date DayRange::endDate(const TimeZone &in) const {
    return m_end.end(in);
}

bool DayRange::contains(Date date, const TimeZone &in) const {
    // The end is excluded, so midnight after the last day belongs to the next day's range and not
    // to both.
    return date >= startDate(in) && date < endDate(in);
}

QList<Day> DayRange::days() const {
    QList<Day> result;
    result.reserve(numberOfDays());
    for (Day day = m_start; day <= m_end; day = day.addingDays(1))
        result.append(day);
    return result;
}

QString DayRange::rangeString(Style style, const TimeZone &in, bool includeWeekDay, bool lowercase) const {
    if (isSingleDay())
        return m_start.naturalLanguageStringValue(style, in, includeWeekDay, lowercase);
    const auto firstWord = detail::relativeDayWord(m_start, style, in, lowercase);
    const auto lastWord = detail::relativeDayWord(m_end, style, in, lowercase);
    // Spans without a day word go to the locale's interval text, which can merge shared parts such
    // as the month. One word at either end is enough to need the two texts joined by hand below.
    if (!firstWord && !lastWord)
        return detail::dayIntervalText(m_start, m_end, style, in, includeWeekDay);
    // The thin spaces and en dash of the locale's own spans.
    static const QString dash = QStringLiteral("\u2009\u2013\u2009");
    const QString first = firstWord ? *firstWord : detail::dayText(m_start, style, in, includeWeekDay, lowercase);
    const QString last = lastWord ? *lastWord : detail::dayText(m_end, style, in, includeWeekDay, lowercase);
    return first + dash + last;
}

QString DayRange::absoluteRangeString(Style style, const TimeZone &in, bool lowercase) const {
    if (isSingleDay())
        return detail::dayText(m_start, style, in, false, lowercase);
    return detail::dayIntervalText(m_start, m_end, style, in, false);
}

QVariantMap DayRange::propertyDictionary() const {
    DictionaryBuilder<DayRangeProperty> builder;
    builder.addStringValue(DayRangeProperty::start, m_start);
    builder.addStringValue(DayRangeProperty::end, m_end);
    builder.add(DayRangeProperty::name, m_name);
    return std::move(builder).dictionary();
}

void DayRange::setPropertyValues(const QVariantMap &dictionary) {
    DictionaryExtractor<DayRangeProperty> extractor(dictionary);
    extractor.readStringValue(DayRangeProperty::start, m_start);
    extractor.readStringValue(DayRangeProperty::end, m_end);
    extractor.read(DayRangeProperty::name, m_name);
    // Checked after both reads, since either key may be missing: a dictionary with only a start of
    // Dec 20, read into Dec 13 to 15, gives Dec 20 alone.
    if (m_end < m_start)
        m_end = m_start;
}

DayRange DayRange::withPropertyDictionary(const QVariantMap &dictionary) {
    DayRange range;
    range.setPropertyValues(dictionary);
    return range;
}

QString DayRange::description() const {
    QString text = isSingleDay() ? m_start.stringValue() : m_start.stringValue() + QStringLiteral("\u2026") + m_end.stringValue();
    if (m_name)
        text += QStringLiteral(" '%1'").arg(*m_name);
    return text;
}

// Leaves the name out because equality does too; ranges that compare equal must hash alike to work
// as keys in QHash and QSet.
size_t qHash(const DayRange &range, size_t seed) {
    return qHashMulti(seed, range.start(), range.end());
}

} // namespace orvex
