#pragma once
#include "OndrixNoteTextExport.h"
// The fields that the calendar manager's events and the system parts'
// calendar events share, under the same keys in their dictionaries. Include
// from .cpp files only: it brings the dictionary builder and extractor.
#include <QString>
#include <optional>
#include "OrvexFoundation/PropertyDictionary/DictionaryBuilder.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryExtractor.h"
#include "Platform/Dates/Date.h"

namespace platform {
class TimeZone;
}

namespace ondrix {

struct ONDRIX_NOTE_TEXT_EXPORT CalendarEventFields {
    /// A fresh identifier, the default event title and the present moment as start.
    CalendarEventFields();

    QString identifier;
    std::optional<QString> calendarIdentifier;
    std::optional<QString> externalIdentifier;
    std::optional<QString> deviceIdentifier;
    QString title;
    platform::Date startDate;
    std::optional<platform::Date> endDate;
    std::optional<QString> timeZoneIdentifier;
    bool isAllDay = false;
    bool isRecurrent = false;

    /// The zone `timeZoneIdentifier` names; none without an identifier or
    /// when it names no zone.
    [[nodiscard]] std::optional<platform::TimeZone> timeZone() const;
    void setTimeZone(const std::optional<platform::TimeZone> &timeZone);

    /// Writes the shared fields under the same-named keys of `Property`.
    template <typename Property>
    void addTo(orvex::DictionaryBuilder<Property> &builder) const {
        builder.add(Property::identifier, identifier);
        builder.add(Property::calendarIdentifier, calendarIdentifier);
        builder.add(Property::externalIdentifier, externalIdentifier);
        builder.add(Property::deviceIdentifier, deviceIdentifier);
        builder.add(Property::title, title);
        builder.add(Property::startDate, startDate);
        builder.add(Property::endDate, endDate);
        builder.add(Property::timeZoneIdentifier, timeZoneIdentifier);
        builder.add(Property::isAllDay, isAllDay);
        builder.add(Property::isRecurrent, isRecurrent);
    }
    /// Reads what the dictionary holds of the shared fields; the others stay.
    template <typename Property>
    void readFrom(const orvex::DictionaryExtractor<Property> &extractor) {
        extractor.read(Property::identifier, identifier);
        extractor.read(Property::calendarIdentifier, calendarIdentifier);
        extractor.read(Property::externalIdentifier, externalIdentifier);
        extractor.read(Property::deviceIdentifier, deviceIdentifier);
        extractor.read(Property::title, title);
        extractor.read(Property::startDate, startDate);
        extractor.read(Property::endDate, endDate);
        extractor.read(Property::timeZoneIdentifier, timeZoneIdentifier);
        extractor.read(Property::isAllDay, isAllDay);
        extractor.read(Property::isRecurrent, isRecurrent);
    }
};

} // namespace ondrix
