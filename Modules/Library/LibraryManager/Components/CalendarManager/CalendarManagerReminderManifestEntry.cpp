/*
 * Turns a reminder into a flat manifest row and carries that row to and from a string-keyed
 * dictionary. The enum ties the parts together: rawValue gives each case its text, and the same
 * cases key what propertyDictionary writes, what setPropertyValues reads and the columns
 * keyProperties declares. A new field therefore has to be added to the enum, the switch, the case
 * list, the builder and the extractor, and to the columns if the manifest is to filter or sort on
 * it. Identity rests on the identifier alone, in the primary key, in equality and in the hash.
 */
#include "LibraryManager/Components/CalendarManager/CalendarManagerReminderManifestEntry.h"

#include <QHash>
#include "Models/CalendarManagerReminder.h"
#include "OrvexFoundation/Core/RawRepresentable.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryBuilder.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryExtractor.h"
#include "OrvexFoundation/PropertyDictionary/PropertyDictionaryTransformable.h"

namespace ondrix {

using ReminderEntryKey = CalendarManagerReminderManifestEntryProperty;

// These texts are dictionary keys and column names, so changing one cuts the link to rows written
// under the old text. A value outside the enumerators, possible only through a cast, falls past
// the switch and gives a null string.
QString rawValue(CalendarManagerReminderManifestEntryProperty property) {
    switch (property) {
    case ReminderEntryKey::identifier: return QStringLiteral("identifier");
    case ReminderEntryKey::calendarIdentifier: return QStringLiteral("calendarIdentifier");
    case ReminderEntryKey::externalIdentifier: return QStringLiteral("externalIdentifier");
    case ReminderEntryKey::startDate: return QStringLiteral("startDate");
    case ReminderEntryKey::endDate: return QStringLiteral("endDate");
    case ReminderEntryKey::isAllDay: return QStringLiteral("isAllDay");
    case ReminderEntryKey::isCompleted: return QStringLiteral("isCompleted");
    case ReminderEntryKey::title: return QStringLiteral("title");
    case ReminderEntryKey::properties: return QStringLiteral("properties");
    }
    return {};
}

// A new enumerator has to be listed here by hand. Nothing in the list itself makes the compiler
// notice one left out, and its text would then not be among the candidates.
std::optional<CalendarManagerReminderManifestEntryProperty>
fromRawValue(std::type_identity<CalendarManagerReminderManifestEntryProperty>, const QString &rawValue) {
    return orvex::caseWithRawValue(rawValue, {ReminderEntryKey::identifier, ReminderEntryKey::calendarIdentifier,
                                              ReminderEntryKey::externalIdentifier, ReminderEntryKey::startDate, ReminderEntryKey::endDate,
                                              ReminderEntryKey::isAllDay, ReminderEntryKey::isCompleted, ReminderEntryKey::title,
                                              ReminderEntryKey::properties});
}

CalendarManagerReminderManifestEntry::CalendarManagerReminderManifestEntry() = default;

// The end date prefers the due date: due 5 May and completed 3 May gives 5 May, no due date and
// completed 3 May gives 3 May, and neither gives none. Completion is read from the presence of a
// completion date. A missing calendar identifier becomes a null string, because that column is not
// optional.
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

QVariantMap CalendarManagerReminderManifestEntry::propertyDictionary() const {
    orvex::DictionaryBuilder<ReminderEntryKey> builder;
    builder.add(ReminderEntryKey::identifier, identifier);
    builder.add(ReminderEntryKey::calendarIdentifier, calendarIdentifier);
    builder.add(ReminderEntryKey::externalIdentifier, externalIdentifier);
    builder.add(ReminderEntryKey::isAllDay, isAllDay);
    builder.add(ReminderEntryKey::startDate, startDate);
    builder.add(ReminderEntryKey::endDate, endDate);
    builder.add(ReminderEntryKey::isCompleted, isCompleted);
    builder.add(ReminderEntryKey::title, title);
    builder.add(ReminderEntryKey::properties, properties);
    // The builder is given up as an rvalue here, so nothing may be added to it afterwards.
    return std::move(builder).dictionary();
}

// Has to stay the mirror image of propertyDictionary: a key written there but not read here would
// be lost on a round trip.
void CalendarManagerReminderManifestEntry::setPropertyValues(const QVariantMap &dictionary) {
    const orvex::DictionaryExtractor<ReminderEntryKey> extractor(dictionary);
    extractor.read(ReminderEntryKey::identifier, identifier);
    extractor.read(ReminderEntryKey::calendarIdentifier, calendarIdentifier);
    extractor.read(ReminderEntryKey::externalIdentifier, externalIdentifier);
    extractor.read(ReminderEntryKey::isAllDay, isAllDay);
    extractor.read(ReminderEntryKey::startDate, startDate);
    extractor.read(ReminderEntryKey::endDate, endDate);
    extractor.read(ReminderEntryKey::isCompleted, isCompleted);
    extractor.read(ReminderEntryKey::title, title);
    extractor.read(ReminderEntryKey::properties, properties);
}

QString CalendarManagerReminderManifestEntry::debugDescription() const {
    return orvex::debugDescription(QStringLiteral("CalendarManagerReminderManifestEntry"), propertyDictionary());
}

// Lists eight of the nine keys. The nested properties map is left out, since it is carried along
// with the row and is not a column to query. Each type has to agree with the field's type in the
// class.
QList<ManifestKeyProperty> CalendarManagerReminderManifestEntry::keyProperties() {
    return {{rawValue(ReminderEntryKey::identifier), ManifestAttributeType::string},
            {rawValue(ReminderEntryKey::calendarIdentifier), ManifestAttributeType::string},
            {rawValue(ReminderEntryKey::externalIdentifier), ManifestAttributeType::string},
            {rawValue(ReminderEntryKey::isAllDay), ManifestAttributeType::boolean},
            {rawValue(ReminderEntryKey::startDate), ManifestAttributeType::date},
            {rawValue(ReminderEntryKey::endDate), ManifestAttributeType::date},
            {rawValue(ReminderEntryKey::isCompleted), ManifestAttributeType::boolean},
            {rawValue(ReminderEntryKey::title), ManifestAttributeType::string}};
}

QStringList CalendarManagerReminderManifestEntry::primaryKeyProperties() { return {rawValue(ReminderEntryKey::identifier)}; }

// Has to use the same field as operator==. Mixing in the title, say, would let two equal entries
// hash differently and break QSet and QHash lookups.
size_t qHash(const CalendarManagerReminderManifestEntry &entry, size_t seed) { return qHash(entry.identifier, seed); }

} // namespace ondrix
