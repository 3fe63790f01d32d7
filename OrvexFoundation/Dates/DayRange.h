#pragma once
#include "OrvexFoundationExport.h"
#include "OrvexFoundation/Dates/Day.h"
#include "Platform/Dates/Date.h"
#include "Platform/Dates/TimeZone.h"
#include <QList>
#include <QString>
#include <QVariantMap>
#include <compare>
#include <optional>

namespace orvex {

/// The keys of a day range's property dictionary: "start", "end" and "name".
enum class DayRangeProperty { start, end, name };
[[nodiscard]] ORVEX_FOUNDATION_EXPORT QString rawValue(DayRangeProperty key);
[[nodiscard]] ORVEX_FOUNDATION_EXPORT std::optional<DayRangeProperty> fromRawValue(std::type_identity<DayRangeProperty>, const QString &rawValue);

/// The days from a first to a last day, both included, with an optional name
/// ("Today" for the sidebar's today). A range made without a last day holds
/// its first day alone; a last day before the first is taken as the first.
///
/// Property dictionary: "start" and "end" hold the days' ISO texts
/// ("2026-12-13"), "name" the name or the nil marker. Equality and order look
/// at the days only: a name labels a range, it does not change which days it holds.
class ORVEX_FOUNDATION_EXPORT DayRange {
public:
    using Style = Day::Style;

    /// The single day `Day()`; a starting point for reading a dictionary.
    DayRange() = default;
    /// `DayRange(start:end:name:)`.
    explicit DayRange(const Day &start, const std::optional<Day> &end = std::nullopt,
                      const std::optional<QString> &name = std::nullopt);
    /// `DayRange(with:name:)`: one day.
    static DayRange withDay(const Day &day, const std::optional<QString> &name = std::nullopt);
    /// `DayRange(startDate:endDate:in:name:)`: the days the moments fall on in
    /// a zone. An end that lies exactly on the start of a day ends the range
    /// the day before (a span up to midnight does not touch the next day),
    /// so `withDates(r.startDate(z), r.endDate(z), z)` gives `r` back. Without
    /// an end, or with one not after the start, the range is the start's day.
    static DayRange withDates(platform::Date startDate, const std::optional<platform::Date> &endDate,
                              const platform::TimeZone &in, const std::optional<QString> &name = std::nullopt);

    [[nodiscard]] Day start() const { return m_start; }
    /// The last day (the first day for a single-day range).
    [[nodiscard]] Day end() const { return m_end; }
    [[nodiscard]] std::optional<QString> name() const { return m_name; }
    void setName(const std::optional<QString> &name) { m_name = name; }

    /// The first moment of the first day in a zone.
    [[nodiscard]] platform::Date startDate(const platform::TimeZone &in) const;
    /// The first moment after the last day in a zone: the range spans [startDate, endDate).
    [[nodiscard]] platform::Date endDate(const platform::TimeZone &in) const;

    [[nodiscard]] bool contains(const Day &day) const { return day >= m_start && day <= m_end; }
    [[nodiscard]] bool contains(platform::Date date, const platform::TimeZone &in) const;
    /// Whether the ranges share at least one day.
    [[nodiscard]] bool intersects(const DayRange &with) const { return m_start <= with.m_end && with.m_start <= m_end; }
    [[nodiscard]] bool isSingleDay() const { return m_start == m_end; }
    [[nodiscard]] int numberOfDays() const { return m_end.days(m_start) + 1; }
    /// Every day of the range, in order.
    [[nodiscard]] QList<Day> days() const;

    /// The range in words: one day as `naturalLanguageStringValue` gives it
    /// ("Today", "Sun, Dec 13, 2026"); several days as the locale writes a
    /// span ("Dec 13 – 15, 2026"), or with the day words at either end when
    /// an end has one ("Today – Dec 20, 2026"). `lowercase` applies to the words.
    [[nodiscard]] QString rangeString(Style style, const platform::TimeZone &in, bool includeWeekDay, bool lowercase) const;
    /// The same in fixed dates only, never day words and no weekdays.
    [[nodiscard]] QString absoluteRangeString(Style style, const platform::TimeZone &in, bool lowercase) const;

    [[nodiscard]] QVariantMap propertyDictionary() const;
    /// Keys that are missing or unreadable leave their part as it was; a last
    /// day before the first is then taken as the first.
    void setPropertyValues(const QVariantMap &dictionary);
    static DayRange withPropertyDictionary(const QVariantMap &dictionary);

    /// "2026-12-13…2026-12-15" (and " 'name'"), for logs and test output.
    [[nodiscard]] QString description() const;

    friend bool operator==(const DayRange &a, const DayRange &b) { return a.m_start == b.m_start && a.m_end == b.m_end; }
    friend std::strong_ordering operator<=>(const DayRange &a, const DayRange &b) {
        if (const auto order = a.m_start <=> b.m_start; order != 0)
            return order;
        return a.m_end <=> b.m_end;
    }

private:
    Day m_start;
    Day m_end;
    std::optional<QString> m_name;
};

ORVEX_FOUNDATION_EXPORT size_t qHash(const DayRange &range, size_t seed = 0);

} // namespace orvex
