#pragma once
#include "OndrixPlatformExport.h"
#include <QString>
#include <QtGlobal>
#include <compare>
#include <functional>
#include <optional>

QT_BEGIN_NAMESPACE
class QDateTime;
QT_END_NAMESPACE

namespace platform {

/// Seconds, the unit of every interval between dates.
using TimeInterval = double;

/// A moment in time: seconds since 2001-01-01 00:00:00 UTC (the reference
/// date) as a double, so sub-millisecond precision survives arithmetic.
///
/// `Date()` is the reference date itself, not the present; the present is
/// `Date::now()`, which tests can pin with `setNowProvider`.
///
/// Property dictionaries, property lists, JSON and CBOR carry dates as
/// `QDateTime` in UTC, which holds whole milliseconds: `toQDateTime()` rounds
/// to the nearest millisecond, so a date that went through a dictionary
/// compares equal to the original only when it already was a whole number of
/// milliseconds. Code that must keep finer precision stores the double.
class ONDRIX_PLATFORM_EXPORT Date {
public:
    constexpr Date() = default;

    static constexpr Date withTimeIntervalSinceReferenceDate(TimeInterval seconds) { return Date(seconds); }
    static constexpr Date withTimeIntervalSince1970(TimeInterval seconds) {
        return Date(seconds - timeIntervalBetween1970AndReferenceDate);
    }
    static Date withTimeIntervalSinceNow(TimeInterval seconds);
    static constexpr Date withTimeInterval(TimeInterval seconds, Date since) { return Date(since.m_seconds + seconds); }

    /// The present moment: the system clock, or the provider a test installed.
    static Date now();
    /// Replaces the source of `now()` for the whole process (thread-safe);
    /// an empty function restores the system clock.
    static void setNowProvider(std::function<Date()> provider);

    /// 0001-01-01 and 4001-01-01, 00:00:00 UTC: stand-ins for "no limit" that
    /// still order and convert like any other date. The values are the
    /// original platform's, whose calendar (like ICU's) is Julian before 1582:
    /// QDateTime, which is Gregorian all the way back, shows the distant past
    /// as 0000-12-30.
    static constexpr Date distantPast() { return Date(-63114076800.0); }
    static constexpr Date distantFuture() { return Date(63113904000.0); }

    static constexpr TimeInterval timeIntervalBetween1970AndReferenceDate = 978307200.0;

    [[nodiscard]] constexpr TimeInterval timeIntervalSinceReferenceDate() const { return m_seconds; }
    [[nodiscard]] constexpr TimeInterval timeIntervalSince1970() const {
        return m_seconds + timeIntervalBetween1970AndReferenceDate;
    }
    [[nodiscard]] constexpr TimeInterval timeIntervalSince(Date other) const { return m_seconds - other.m_seconds; }
    [[nodiscard]] TimeInterval timeIntervalSinceNow() const;

    [[nodiscard]] constexpr Date addingTimeInterval(TimeInterval seconds) const { return Date(m_seconds + seconds); }
    constexpr void addTimeInterval(TimeInterval seconds) { m_seconds += seconds; }

    /// ICU's UDate: milliseconds since 1970-01-01 00:00:00 UTC, as a double.
    static constexpr Date fromUDate(double milliseconds) {
        return withTimeIntervalSince1970(milliseconds / 1000.0);
    }
    [[nodiscard]] constexpr double toUDate() const { return timeIntervalSince1970() * 1000.0; }

    /// The moment a QDateTime names, whatever its time spec; none for an
    /// invalid one.
    static std::optional<Date> fromQDateTime(const QDateTime &dateTime);
    /// In UTC, rounded to the nearest millisecond (QDateTime's resolution).
    [[nodiscard]] QDateTime toQDateTime() const;

    /// "2001-01-01 00:00:00 +0000": UTC, whole seconds, for logs and descriptions.
    [[nodiscard]] QString description() const;

    friend constexpr bool operator==(Date, Date) = default;
    friend constexpr std::partial_ordering operator<=>(Date a, Date b) { return a.m_seconds <=> b.m_seconds; }

private:
    explicit constexpr Date(TimeInterval seconds) : m_seconds(seconds) {}
    TimeInterval m_seconds = 0.0;
};

ONDRIX_PLATFORM_EXPORT size_t qHash(Date date, size_t seed = 0);

} // namespace platform
