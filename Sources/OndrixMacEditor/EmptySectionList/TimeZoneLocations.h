#pragma once
#include "OndrixMacEditorExport.h"
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

namespace platform {
class TimeZone;
}

namespace ondrix {

/// Latitude then longitude, in degrees, north and east positive.
struct ONDRIX_MAC_EDITOR_EXPORT GeographicLocation {
    double latitude = 0.0;
    double longitude = 0.0;
};

/// Where each time zone lies: a JSON object from zone identifier to an array
/// of numbers, of which a usable entry has exactly two.
class ONDRIX_MAC_EDITOR_EXPORT TimeZoneLocations {
public:
    /// The table shipped with the editor, read once on first use. A missing or
    /// malformed table is a packaging error that stops the process.
    static const TimeZoneLocations &shared();
    /// None when the text is not an object of arrays of numbers.
    static std::optional<TimeZoneLocations> withJSON(const QByteArray &json);

    /// The zone's coordinates; none (with a warning) when the zone is missing
    /// or its entry does not have exactly two numbers.
    [[nodiscard]] std::optional<GeographicLocation> location(const platform::TimeZone &timeZone) const;
    /// Whether the zone's latitude is above 0; a zone without a usable entry
    /// counts as northern (with a warning).
    [[nodiscard]] bool isLocatedOnNorthernHemisphere(const platform::TimeZone &timeZone) const;

private:
    QHash<QString, QList<double>> m_entries;
};

} // namespace ondrix
