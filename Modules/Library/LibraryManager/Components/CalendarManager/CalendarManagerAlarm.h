#pragma once
#include "OndrixLibraryExport.h"
#include <QString>
#include <optional>
#include "Platform/CalendarStore/StoredAlarm.h"
#include "Platform/Dates/Date.h"

namespace ondrix {

/// A named place of an event or alarm: a title, optional coordinates and a
/// radius in metres.
struct ONDRIX_LIBRARY_EXPORT CalendarManagerStructuredLocation {
    QString title;
    std::optional<platform::GeoLocation> geoLocation;
    double radius = 0;

    /// The store's form of the place.
    [[nodiscard]] platform::StoredLocation ekStructuredLocation() const;
    /// The place as the store has it; an untitled one gets the localised
    /// unknown-location title.
    [[nodiscard]] static CalendarManagerStructuredLocation withStoredLocation(const platform::StoredLocation &location);

    /// Titles, radii and coordinates (both none, or both equal).
    friend bool operator==(const CalendarManagerStructuredLocation &, const CalendarManagerStructuredLocation &) = default;
};

/// When an alarm of an event fires: at a moment, at an offset from the
/// event's start, or on arriving at or leaving a place.
class ONDRIX_LIBRARY_EXPORT CalendarManagerAlarm {
public:
    enum class Kind { absolute, relative, entering, leaving };

    /// Relative, at the start.
    CalendarManagerAlarm() = default;

    [[nodiscard]] static CalendarManagerAlarm absolute(platform::Date date);
    /// Seconds after the start; negative before it.
    [[nodiscard]] static CalendarManagerAlarm relative(double timeInterval);
    [[nodiscard]] static CalendarManagerAlarm entering(const CalendarManagerStructuredLocation &location,
                                                       const std::optional<platform::Date> &date);
    [[nodiscard]] static CalendarManagerAlarm leaving(const CalendarManagerStructuredLocation &location,
                                                      const std::optional<platform::Date> &date);

    /// The sound every alarm made here plays.
    [[nodiscard]] static QString defaultSoundName();
    /// Relative, by the user's preferred offset; five minutes before the
    /// start when none is stored.
    [[nodiscard]] static CalendarManagerAlarm defaultAlarm();
    /// The alarm a store alarm is: a place alarm when it has a proximity and
    /// a place, else absolute when it has a date, else relative.
    [[nodiscard]] static CalendarManagerAlarm withStoredAlarm(const platform::StoredAlarm &alarm);

    [[nodiscard]] Kind kind() const { return m_kind; }
    /// The moment of an absolute alarm; the optional moment of a place alarm.
    [[nodiscard]] std::optional<platform::Date> date() const { return m_date; }
    [[nodiscard]] double timeInterval() const { return m_timeInterval; }
    [[nodiscard]] std::optional<CalendarManagerStructuredLocation> location() const { return m_location; }

    /// A new store alarm with the default sound. A place alarm without a
    /// moment fires at the start (offset 0).
    [[nodiscard]] platform::StoredAlarm ekAlarm() const;

    /// Absolute alarms with equal moments and relative ones with equal
    /// offsets are equal; a place alarm equals no alarm, not even itself.
    friend ONDRIX_LIBRARY_EXPORT bool operator==(const CalendarManagerAlarm &a, const CalendarManagerAlarm &b);

private:
    Kind m_kind = Kind::relative;
    std::optional<platform::Date> m_date;
    double m_timeInterval = 0;
    std::optional<CalendarManagerStructuredLocation> m_location;
};

} // namespace ondrix
