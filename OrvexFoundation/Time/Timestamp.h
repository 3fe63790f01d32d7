#pragma once
#include "OrvexFoundationExport.h"
#include <QString>
#include <QtGlobal>
#include <compare>

namespace platform {
class Date;
}

namespace orvex {

/// A moment as a whole number of microseconds since 2001-01-01 00:00:00 UTC.
/// Timestamps order the changes of a store, so they compare as plain
/// integers and survive every form they are stored in: `numberValue()` goes
/// into SQLite as a 64-bit integer, and since every timestamp lies within
/// ±2^53 (about ±285 years around 2001) it also passes through a JSON double
/// unchanged.
class ORVEX_FOUNDATION_EXPORT Timestamp {
public:
    /// The reference moment, 2001-01-01 00:00:00 UTC.
    constexpr Timestamp() = default;
    /// A timestamp from its number value; numbers beyond the distant past or
    /// future are clamped to them.
    explicit constexpr Timestamp(qint64 number) : m_value(clamped(number)) {}
    /// The microsecond nearest to a date; dates beyond the distant past or
    /// future (the platform's own distant dates among them) are clamped to
    /// them, and a date that is not a number is the distant past.
    explicit Timestamp(const platform::Date &date);

    static constexpr qint64 maximumMagnitude = (qint64(1) << 53) - 1;
    static constexpr Timestamp distantPast() { return Timestamp(-maximumMagnitude); }
    static constexpr Timestamp distantFuture() { return Timestamp(maximumMagnitude); }

    /// The present (`platform::Date::now()`), but strictly later than every
    /// timestamp `now()` returned before in this process, so that the changes
    /// one device writes never share or reverse their order, even when the
    /// wall clock is set back.
    static Timestamp now();

    [[nodiscard]] constexpr qint64 numberValue() const { return m_value; }
    /// The decimal number value, e.g. "694224000000000". Change-set
    /// identifiers are made from it, so it must never change form.
    [[nodiscard]] QString description() const;

    friend constexpr bool operator==(Timestamp, Timestamp) = default;
    friend constexpr std::strong_ordering operator<=>(Timestamp, Timestamp) = default;

private:
    static constexpr qint64 clamped(qint64 number) {
        return number < -maximumMagnitude ? -maximumMagnitude : number > maximumMagnitude ? maximumMagnitude : number;
    }
    qint64 m_value = 0;
};

ORVEX_FOUNDATION_EXPORT size_t qHash(Timestamp timestamp, size_t seed = 0);

} // namespace orvex
