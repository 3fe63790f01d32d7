/*
 * Parses the table of zone coordinates and answers lookups by zone identifier. withJSON rejects
 * the whole text when a value has the wrong type but leaves the length of each array unchecked.
 * The lookups check that length, so an entry of the wrong size affects only its own zone. shared()
 * builds one table from the embedded resource and hands out the same object afterwards.
 */
#include "OndrixMacEditor/EmptySectionList/TimeZoneLocations.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "OrvexFoundation/Core/FatalError.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "Platform/Dates/TimeZone.h"

namespace ondrix {

namespace {

QString describe(const platform::TimeZone &timeZone) {
    return timeZone.identifier();
}

} // namespace

std::optional<TimeZoneLocations> TimeZoneLocations::withJSON(const QByteArray &json) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    TimeZoneLocations table;
    const QJsonObject object = document.object();
    // One bad value discards the entries read so far. An empty array passes here and counts as
    // unusable at lookup, and an empty object gives an empty table.
    for (auto entry = object.begin(); entry != object.end(); ++entry) {
        if (!entry.value().isArray())
            return std::nullopt;
        QList<double> numbers;
        for (const QJsonValue &number : entry.value().toArray()) {
            if (!number.isDouble())
                return std::nullopt;
            numbers.append(number.toDouble());
        }
        table.m_entries.insert(entry.key(), numbers);
    }
    return table;
}

const TimeZoneLocations &TimeZoneLocations::shared() {
    // A function-local static is initialised once even when several threads arrive together, and
    // the table is const afterwards.
    static const TimeZoneLocations table = [] {
        QFile file(QStringLiteral(":/OndrixMacEditor/TimeZoneLocations.json"));
        if (!file.open(QIODevice::ReadOnly))
            orvex::fatalError(QStringLiteral("The resource TimeZoneLocations.json is missing"));
        std::optional<TimeZoneLocations> parsed = withJSON(file.readAll());
        if (!parsed)
            orvex::fatalError(QStringLiteral("The resource TimeZoneLocations.json is not a table of coordinates"));
        // Dereferencing is valid only because fatalError ends the process when parsing fails.
        return *parsed;
    }();
    return table;
}

std::optional<GeographicLocation> TimeZoneLocations::location(const platform::TimeZone &timeZone) const {
    const auto entry = m_entries.constFind(timeZone.identifier());
    if (entry == m_entries.cend() || entry->size() != 2) {
        ORVEX_LOG_WARNING(QStringLiteral("Failed to locate coordinates for timezone ") + describe(timeZone));
        return std::nullopt;
    }
    // The order in the array is fixed as latitude, then longitude; swapped numbers would go
    // unnoticed, as ranges are not checked.
    return GeographicLocation{entry->at(0), entry->at(1)};
}

bool TimeZoneLocations::isLocatedOnNorthernHemisphere(const platform::TimeZone &timeZone) const {
    const auto entry = m_entries.constFind(timeZone.identifier());
    if (entry == m_entries.cend() || entry->size() != 2) {
        ORVEX_LOG_WARNING(QStringLiteral("Failed to locate latitude for timezone ") + describe(timeZone));
        return true;
    }
    // A zone exactly on the equator counts as southern.
    return entry->at(0) > 0.0;
}

} // namespace ondrix
