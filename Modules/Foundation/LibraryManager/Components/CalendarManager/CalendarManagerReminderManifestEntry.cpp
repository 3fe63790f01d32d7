/*
 * Turns a calendar reminder into a manifest entry and converts that entry to and from a property
 * dictionary. An entry starts either from a CalendarManagerReminder, whose values are flattened
 * into plain fields, or from a stored dictionary by way of withPropertyDictionary().
 * propertyDictionary() and setPropertyValues() are counterparts that go through the same EntryKey
 * cases, with rawValue() supplying the text of a case. keyProperties() and primaryKeyProperties()
 * describe the entry with those same texts, so changing a text here changes the dictionary form
 * and the description together.
 */
#include "LibraryManager/Components/CalendarManager/CalendarManagerReminderManifestEntry.h"

#include <QHash>
#include "Models/CalendarManagerReminder.h"
#include "OrvexFoundation/Core/RawRepresentable.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryBuilder.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryExtractor.h"
#include "OrvexFoundation/PropertyDictionary/PropertyDictionaryTransformable.h"

namespace ondrix {

using EntryKey = CalendarManagerReminderManifestEntryProperty;

// The switch has no default, so a compiler that warns about unhandled enumerators points out a new
// case left out here. The return after it is reached only by a value outside the enumerators and
// yields a null string.
QString rawValue(CalendarManagerReminderManifestEntryProperty property) {
    switch (property) {
    case EntryKey::identifier: return QStringLiteral("identifier");
    case EntryKey::calendarIdentifier: return QStringLiteral("calendarIdentifier");
    case EntryKey::externalIdentifier: return QStringLiteral("externalIdentifier");
    case EntryKey::startDate: return QStringLiteral("startDate");
    case EntryKey::endDate: return QStringLiteral("endDate");
    case EntryKey::isAllDay: return QStringLiteral("isAllDay");
    case EntryKey::isCompleted: return QStringLiteral("isCompleted");
    case EntryKey::title: return QStringLiteral("title");
    case EntryKey::properties: return QStringLiteral("properties");
    }
    return {};
}

std::optional<CalendarManagerReminderManifestEntryProperty>
fromRawValue(std::type_identity<CalendarManagerReminderManifestEntryProperty>, const QString &rawValue) {
    // The cases are listed by hand and nothing ties the list to the enum. A case added to
    // rawValue() but not here would have a text that cannot be turned back into the case.
    return orvex::caseWithRawValue(rawValue, {EntryKey::identifier, EntryKey::calendarIdentifier,
                                              EntryKey::externalIdentifier, EntryKey::startDate, EntryKey::endDate,
                                              EntryKey::isAllDay, EntryKey::isCompleted, EntryKey::title,
                                              EntryKey::properties});
}

CalendarManagerReminderManifestEntry::CalendarManagerReminderManifestEntry() = default;

// endDate takes the due date, falls back to the completion date, and stays empty when the reminder
// has neither; isCompleted looks at the completion date alone. A reminder due on 3 May and
// completed on 5 May gives endDate 3 May and isCompleted true, while without the due date endDate
// would be 5 May. A reminder without a calendar gets a null string as calendarIdentifier, since
// that field is not optional.
CalendarManagerReminderManifestEntry::CalendarManagerReminderManifestEntry(const CalendarManagerReminder &reminder)
    : identifier(reminder.identifier()),
      calendarIdentifier(reminder.calendarIdentifier().value_or(QString())),
      externalIdentifier(reminder.externalIdentifier()),
      isAllDay(reminder.isAllDay()),
      startDate(reminder.startDate()),
      endDate(reminder.dueDate() ? reminder.dueDate() : reminder.completionDate()),
      isCompleted(reminder.completionDate().has_value()),
      title(reminder.title()),
      properties(reminder.propertyDictionary()) {}

CalendarManagerReminderManifestEntry CalendarManagerReminderManifestEntry::withPropertyDictionary(const QVariantMap &dictionary) {
    return orvex::withPropertyDictionary<CalendarManagerReminderManifestEntry>(dictionary);
}

// Has to cover the same nine properties as setPropertyValues(); one added on a single side would
// be lost between writing and reading.
QVariantMap CalendarManagerReminderManifestEntry::propertyDictionary() const {
    orvex::DictionaryBuilder<EntryKey> builder;
    builder.add(EntryKey::identifier, identifier);
    builder.add(EntryKey::calendarIdentifier, calendarIdentifier);
    builder.add(EntryKey::externalIdentifier, externalIdentifier);
    builder.add(EntryKey::isAllDay, isAllDay);
    builder.add(EntryKey::startDate, startDate);
    builder.add(EntryKey::endDate, endDate);
    builder.add(EntryKey::isCompleted, isCompleted);
    builder.add(EntryKey::title, title);
    builder.add(EntryKey::properties, properties);
    return std::move(builder).dictionary();
}

void CalendarManagerReminderManifestEntry::setPropertyValues(const QVariantMap &dictionary) {
    const orvex::DictionaryExtractor<EntryKey> extractor(dictionary);
    extractor.read(EntryKey::identifier, identifier);
    extractor.read(EntryKey::calendarIdentifier, calendarIdentifier);
    extractor.read(EntryKey::externalIdentifier, externalIdentifier);
    extractor.read(EntryKey::isAllDay, isAllDay);
    extractor.read(EntryKey::startDate, startDate);
    extractor.read(EntryKey::endDate, endDate);
    extractor.read(EntryKey::isCompleted, isCompleted);
    extractor.read(EntryKey::title, title);
    extractor.read(EntryKey::properties, properties);
}

QString CalendarManagerReminderManifestEntry::debugDescription() const {
    return orvex::debugDescription(QStringLiteral("CalendarManagerReminderManifestEntry"), propertyDictionary());
}

// Lists eight of the nine properties: the nested properties dictionary is written by
// propertyDictionary() but gets no attribute type here.
QList<ManifestKeyProperty> CalendarManagerReminderManifestEntry::keyProperties() {
    return {{rawValue(EntryKey::identifier), ManifestAttributeType::string},
            {rawValue(EntryKey::calendarIdentifier), ManifestAttributeType::string},
            {rawValue(EntryKey::externalIdentifier), ManifestAttributeType::string},
            {rawValue(EntryKey::isAllDay), ManifestAttributeType::boolean},
            {rawValue(EntryKey::startDate), ManifestAttributeType::date},
            {rawValue(EntryKey::endDate), ManifestAttributeType::date},
            {rawValue(EntryKey::isCompleted), ManifestAttributeType::boolean},
            {rawValue(EntryKey::title), ManifestAttributeType::string}};
}

QStringList CalendarManagerReminderManifestEntry::primaryKeyProperties() { return {rawValue(EntryKey::identifier)}; }

// Uses the primary key alone, so a changed title or date leaves the hash as it was. Equality must
// therefore treat entries with different identifiers as different, or equal entries could hash
// differently.
size_t qHash(const CalendarManagerReminderManifestEntry &entry, size_t seed) { return qHash(entry.identifier, seed); }

} // namespace ondrix
