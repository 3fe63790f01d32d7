#include "LibraryManager/Components/CalendarManager/CalendarManagerEventManifestEntry.h"

#include <QHash>
#include "Models/CalendarManagerEvent.h"
#include "OrvexFoundation/Core/RawRepresentable.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryBuilder.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryExtractor.h"
#include "OrvexFoundation/PropertyDictionary/PropertyDictionaryTransformable.h"

namespace ondrix {

using EntryKey = CalendarManagerEventManifestEntryProperty;

QString rawValue(CalendarManagerEventManifestEntryProperty property) {
    switch (property) {
    case EntryKey::identifier: return QStringLiteral("identifier");
    case EntryKey::calendarIdentifier: return QStringLiteral("calendarIdentifier");
    case EntryKey::externalIdentifier: return QStringLiteral("externalIdentifier");
    case EntryKey::isAllDay: return QStringLiteral("isAllDay");
    case EntryKey::startDate: return QStringLiteral("startDate");
    case EntryKey::endDate: return QStringLiteral("endDate");
    case EntryKey::title: return QStringLiteral("title");
    case EntryKey::properties: return QStringLiteral("properties");
    }
    return {};
}

std::optional<CalendarManagerEventManifestEntryProperty>
fromRawValue(std::type_identity<CalendarManagerEventManifestEntryProperty>, const QString &rawValue) {
    return orvex::caseWithRawValue(rawValue, {EntryKey::identifier, EntryKey::calendarIdentifier,
                                              EntryKey::externalIdentifier, EntryKey::isAllDay, EntryKey::startDate,
                                              EntryKey::endDate, EntryKey::title, EntryKey::properties});
}

CalendarManagerEventManifestEntry::CalendarManagerEventManifestEntry() : startDate(platform::Date::now()) {}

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
    return orvex::withPropertyDictionary<CalendarManagerEventManifestEntry>(dictionary);
}

QVariantMap CalendarManagerEventManifestEntry::propertyDictionary() const {
    orvex::DictionaryBuilder<EntryKey> builder;
    builder.add(EntryKey::identifier, identifier);
    builder.add(EntryKey::calendarIdentifier, calendarIdentifier);
    builder.add(EntryKey::externalIdentifier, externalIdentifier);
    builder.add(EntryKey::isAllDay, isAllDay);
    builder.add(EntryKey::startDate, startDate);
    builder.add(EntryKey::endDate, endDate);
    builder.add(EntryKey::title, title);
    builder.add(EntryKey::properties, properties);
    return std::move(builder).dictionary();
}

void CalendarManagerEventManifestEntry::setPropertyValues(const QVariantMap &dictionary) {
    const orvex::DictionaryExtractor<EntryKey> extractor(dictionary);
    extractor.read(EntryKey::identifier, identifier);
    extractor.read(EntryKey::calendarIdentifier, calendarIdentifier);
    extractor.read(EntryKey::externalIdentifier, externalIdentifier);
    extractor.read(EntryKey::isAllDay, isAllDay);
    extractor.read(EntryKey::startDate, startDate);
    extractor.read(EntryKey::endDate, endDate);
    extractor.read(EntryKey::title, title);
    extractor.read(EntryKey::properties, properties);
}

QString CalendarManagerEventManifestEntry::debugDescription() const {
    return orvex::debugDescription(QStringLiteral("CalendarManagerEventManifestEntry"), propertyDictionary());
}

QList<ManifestKeyProperty> CalendarManagerEventManifestEntry::keyProperties() {
    return {{rawValue(EntryKey::identifier), ManifestAttributeType::string},
            {rawValue(EntryKey::calendarIdentifier), ManifestAttributeType::string},
            {rawValue(EntryKey::externalIdentifier), ManifestAttributeType::string},
            {rawValue(EntryKey::isAllDay), ManifestAttributeType::boolean},
            {rawValue(EntryKey::startDate), ManifestAttributeType::date},
            {rawValue(EntryKey::endDate), ManifestAttributeType::date},
            {rawValue(EntryKey::title), ManifestAttributeType::string}};
}

QStringList CalendarManagerEventManifestEntry::primaryKeyProperties() { return {rawValue(EntryKey::identifier)}; }

size_t qHash(const CalendarManagerEventManifestEntry &entry, size_t seed) { return qHash(entry.identifier, seed); }

} // namespace ondrix
