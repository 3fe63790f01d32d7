#pragma once
#include "OndrixPlatformExport.h"
#include "Platform/Dates/Date.h"
#include <QString>
#include <memory>
#include <optional>

namespace platform {

namespace detail {
struct TimeZoneData;
}

/// A geopolitical time zone over ICU's zone data: its offset from GMT and its
/// daylight-saving rules at any date. Cheap to copy (shared, immutable).
class ONDRIX_PLATFORM_EXPORT TimeZone {
public:
    /// GMT. A zone always names a real zone; there is no "empty" one.
    TimeZone();

    /// The zone an IANA identifier ("Europe/Berlin") or a custom offset
    /// ("GMT+0130") names; none for a text that names no zone.
    static std::optional<TimeZone> withIdentifier(const QString &identifier);
    /// The zone a common abbreviation ("CET", "EST", "PST", "GMT", "UTC")
    /// stands for; none for an unknown abbreviation.
    static std::optional<TimeZone> withAbbreviation(const QString &abbreviation);
    /// A fixed offset, named "GMT+hhmm"; none beyond ±18 hours.
    static std::optional<TimeZone> withSecondsFromGMT(int seconds);
    static TimeZone gmt();

    /// The zone the system runs in, unless a test or the application chose
    /// another with `setDefault`.
    static TimeZone current();
    /// Overrides `current()` for the whole process (thread-safe); none restores
    /// the system's zone.
    static void setDefault(const std::optional<TimeZone> &timeZone);

    [[nodiscard]] QString identifier() const;
    [[nodiscard]] int secondsFromGMT(Date date = Date::now()) const;
    [[nodiscard]] bool isDaylightSavingTime(Date date = Date::now()) const;
    [[nodiscard]] TimeInterval daylightSavingTimeOffset(Date date = Date::now()) const;
    /// The short name at a date in English ("EST", "EDT", "GMT+1").
    [[nodiscard]] QString abbreviation(Date date = Date::now()) const;

    [[nodiscard]] const detail::TimeZoneData &data() const { return *d; }

    friend bool operator==(const TimeZone &a, const TimeZone &b) { return a.d == b.d || a.identifier() == b.identifier(); }

private:
    explicit TimeZone(std::shared_ptr<const detail::TimeZoneData> data);
    std::shared_ptr<const detail::TimeZoneData> d;
};

} // namespace platform
