/*
 * Converts a calendar event into a row of the event manifest and back into a property dictionary.
 * The constructor copies the searchable values out of the event and keeps its full dictionary
 * beside them. Writing and reading go through the same enum of keys, whose raw values also name
 * the manifest columns, so the key functions, the two dictionary methods and the column list have
 * to change together. Identity rests on the identifier alone, in the primary key as well as in the
 * hash.
 */
#include "LibraryManager/Components/CalendarManager/CalendarManagerEventManifestEntry.h"

#include <QHash>
#include "Models/CalendarManagerEvent.h"
#include "OrvexFoundation/Core/RawRepresentable.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryBuilder.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryExtractor.h"
#include "OrvexFoundation/PropertyDictionary/PropertyDictionaryTransformable.h"

namespace ondrix {

using EventEntryKey = CalendarManagerEventManifestEntryProperty;

// The strings end up in stored rows and as column names. Changing one means that rows written
// earlier no longer match it.
QString rawValue(CalendarManagerEventManifestEntryProperty property) {
    switch (property) {
    case EventEntryKey::identifier: return QStringLiteral("identifier");
    case EventEntryKey::calendarIdentifier: return QStringLiteral("calendarIdentifier");
    case EventEntryKey::externalIdentifier: return QStringLiteral("externalIdentifier");
    case EventEntryKey::isAllDay: return QStringLiteral("isAllDay");
    case EventEntryKey::startDate: return QStringLiteral("startDate");
    case EventEntryKey::endDate: return QStringLiteral("endDate");
    case EventEntryKey::title: return QStringLiteral("title");
    case EventEntryKey::properties: return QStringLiteral("properties");
    }
    return {};
}

// The tag parameter selects the overload by enum type, which a string alone could not do. The
// compiler does not check this list for completeness, so a new key has to be added here by hand or
// its raw value will not be recognised.
std::optional<CalendarManagerEventManifestEntryProperty>
fromRawValue(std::type_identity<CalendarManagerEventManifestEntryProperty>, const QString &rawValue) {
    return orvex::caseWithRawValue(rawValue, {EventEntryKey::identifier, EventEntryKey::calendarIdentifier,
                                              EventEntryKey::externalIdentifier, EventEntryKey::isAllDay, EventEntryKey::startDate,
                                              EventEntryKey::endDate, EventEntryKey::title, EventEntryKey::properties});
}

CalendarManagerEventManifestEntry::CalendarManagerEventManifestEntry() : startDate(platform::Date::now()) {}

// An event without a calendar gets an empty calendar identifier, because that member is not
// optional. The external identifier and the end date are optional and stay unset. The other
// columns repeat values of the event so that queries need not open the dictionary.
CalendarManagerEventManifestEntry::CalendarManagerEventManifestEntry(const CalendarManagerEvent &event)
    : identifier(event.identifier()),
      calendarIdentifier(event.calendarIdentifier().value_or(QString())),
      externalIdentifier(event.externalIdentifier()),
      isAllDay(event.isAllDay()),
      startDate(event.startDate()),
      endDate(event.endDate()),
      title(event.title()),
      properties(event.propertyDictionary()) {}

CalendarManagerEventManifestEntry CalendarManagerEventManifestEntry::withPropertyDictionary(const QVariantMap &dictionary) {
    // The namespace is needed, since the unqualified name would find this static function and not
    // the helper template.
    return orvex::withPropertyDictionary<CalendarManagerEventManifestEntry>(dictionary);
}

// Counterpart of setPropertyValues: a field handled in only one of the two would be lost on the
// way through a dictionary.
QVariantMap CalendarManagerEventManifestEntry::propertyDictionary() const {
    orvex::DictionaryBuilder<EventEntryKey> builder;
    builder.add(EventEntryKey::identifier, identifier);
    builder.add(EventEntryKey::calendarIdentifier, calendarIdentifier);
    builder.add(EventEntryKey::externalIdentifier, externalIdentifier);
    builder.add(EventEntryKey::isAllDay, isAllDay);
    builder.add(EventEntryKey::startDate, startDate);
    builder.add(EventEntryKey::endDate, endDate);
    builder.add(EventEntryKey::title, title);
    builder.add(EventEntryKey::properties, properties);
    // The builder gives up its contents here and must not be used afterwards.
    return std::move(builder).dictionary();
}

void CalendarManagerEventManifestEntry::setPropertyValues(const QVariantMap &dictionary) {
    // Values are read straight into the members, so the type of each member determines what is
    // extracted for its key.
    const orvex::DictionaryExtractor<EventEntryKey> extractor(dictionary);
    extractor.read(EventEntryKey::identifier, identifier);
    extractor.read(EventEntryKey::calendarIdentifier, calendarIdentifier);
    extractor.read(EventEntryKey::externalIdentifier, externalIdentifier);
    extractor.read(EventEntryKey::isAllDay, isAllDay);
    extractor.read(EventEntryKey::startDate, startDate);
    extractor.read(EventEntryKey::endDate, endDate);
    extractor.read(EventEntryKey::title, title);
    extractor.read(EventEntryKey::properties, properties);
}

QString CalendarManagerEventManifestEntry::debugDescription() const {
    return orvex::debugDescription(QStringLiteral("CalendarManagerEventManifestEntry"), propertyDictionary());
}

// The event's nested dictionary is not declared as a key property, though propertyDictionary does
// write it. A value that queries should filter or sort on needs a column of its own here.
QList<ManifestKeyProperty> CalendarManagerEventManifestEntry::keyProperties() {
    return {{rawValue(EventEntryKey::identifier), ManifestAttributeType::string},
            {rawValue(EventEntryKey::calendarIdentifier), ManifestAttributeType::string},
            {rawValue(EventEntryKey::externalIdentifier), ManifestAttributeType::string},
            {rawValue(EventEntryKey::isAllDay), ManifestAttributeType::boolean},
            {rawValue(EventEntryKey::startDate), ManifestAttributeType::date},
            {rawValue(EventEntryKey::endDate), ManifestAttributeType::date},
            {rawValue(EventEntryKey::title), ManifestAttributeType::string}};
}

// One row per identifier, in keeping with the equality operator. This is why updateEventInManifest
// deletes a row before inserting its replacement.
QStringList CalendarManagerEventManifestEntry::primaryKeyProperties() { return {rawValue(EventEntryKey::identifier)}; }

// Hashes just what the equality operator compares, as equal entries must have equal hashes. Two
// entries with one identifier but the titles "A" and "B" count as the same element of a QSet.
size_t qHash(const CalendarManagerEventManifestEntry &entry, size_t seed) { return qHash(entry.identifier, seed); }

} // namespace ondrix
