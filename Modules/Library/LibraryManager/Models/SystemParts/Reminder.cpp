/*
 * Implements a reminder record with its fields as direct members, converting them to a property
 * dictionary and back. A new reminder starts with a fresh identifier, the system store and a
 * localised title; setPropertyValues can replace these and the other fields. The time zone is kept
 * as an identifier and turned into a zone on request. Equality goes through the dictionaries,
 * whereas ordering uses title and identifier and hashing only the identifier.
 */
#include "LibraryManager/Models/SystemParts/Reminder.h"

#include <QHashFunctions>
#include "Core/FoundationBundle.h"
#include "LibraryManager/Models/RecordOrdering.h"
#include "LibraryManager/Models/SystemParts/SystemPart.h"
#include "Models/DocumentPart.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryBuilder.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryComparison.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryExtractor.h"
#include "OrvexFoundation/Text/Localization.h"
#include "Platform/Dates/TimeZone.h"

namespace ondrix {

// Without a default branch, a compiler can warn about an enumerator that has no text. The texts
// serve as dictionary keys, so they must stay stable for dictionaries written earlier to be
// readable.
QString rawValue(ReminderProperty key) {
    switch (key) {
    case ReminderProperty::identifier: return QStringLiteral("identifier");
    case ReminderProperty::storeIdentifier: return QStringLiteral("storeIdentifier");
    case ReminderProperty::calendarIdentifier: return QStringLiteral("calendarIdentifier");
    case ReminderProperty::deviceIdentifier: return QStringLiteral("deviceIdentifier");
    case ReminderProperty::localIdentifier: return QStringLiteral("localIdentifier");
    case ReminderProperty::externalIdentifier: return QStringLiteral("externalIdentifier");
    case ReminderProperty::title: return QStringLiteral("title");
    case ReminderProperty::startDate: return QStringLiteral("startDate");
    case ReminderProperty::dueDate: return QStringLiteral("dueDate");
    case ReminderProperty::completionDate: return QStringLiteral("completionDate");
    case ReminderProperty::timeZoneIdentifier: return QStringLiteral("timeZoneIdentifier");
    case ReminderProperty::location: return QStringLiteral("location");
    case ReminderProperty::url: return QStringLiteral("url");
    case ReminderProperty::isHidden: return QStringLiteral("isHidden");
    case ReminderProperty::markedDeleted: return QStringLiteral("markedDeleted");
    }
    // Only a value that is no enumerator gets here, and it yields a null string.
    return {};
}

// The unnamed first argument exists for overload selection only, as the return type cannot tell
// the fromRawValue functions apart.
std::optional<ReminderProperty> fromRawValue(std::type_identity<ReminderProperty>, const QString &rawValue) {
    using P = ReminderProperty;
    // A new key has to be entered here as well as in the switch above, or its text would not be
    // turned back into a key.
    return orvex::caseWithRawValue(rawValue, {P::identifier, P::storeIdentifier, P::calendarIdentifier,
                                              P::deviceIdentifier, P::localIdentifier, P::externalIdentifier,
                                              P::title, P::startDate, P::dueDate, P::completionDate,
                                              P::timeZoneIdentifier, P::location, P::url, P::isHidden,
                                              P::markedDeleted});
}

// The title is looked up when the reminder is made and then kept as ordinary text, so it does not
// follow a later change of language.
Reminder::Reminder()
    : m_identifier(newRecordIdentifier()), m_storeIdentifier(systemStoreIdentifier()),
      m_title(orvex::localized(QStringLiteral("calendarManager.defaultReminderTitle"), foundationBundle())) {}

// Delegates first, so the default title is looked up even though the given one replaces it. An
// empty title is kept as given, and only an absent identifier leaves the fresh one in place.
Reminder::Reminder(const std::optional<QString> &identifier, const QString &title) : Reminder() {
    if (identifier)
        m_identifier = *identifier;
    m_title = title;
}

Reminder Reminder::withPropertyDictionary(const QVariantMap &dictionary) {
    return orvex::withPropertyDictionary<Reminder>(dictionary);
}

// Looks the zone up anew on each call, since only the identifier is stored. The first check is
// needed because dereferencing an empty optional is undefined.
std::optional<platform::TimeZone> Reminder::timeZone() const {
    if (!m_timeZoneIdentifier)
        return std::nullopt;
    return platform::TimeZone::withIdentifier(*m_timeZoneIdentifier);
}

void Reminder::setTimeZone(const std::optional<platform::TimeZone> &timeZone) {
    // The explicit optional gives both branches a common type; a plain QString and nullopt have
    // none. Passing no zone clears the stored identifier.
    m_timeZoneIdentifier = timeZone ? std::optional<QString>(timeZone->identifier()) : std::nullopt;
}

// Writes the fifteen keys of ReminderProperty. operator== relies on this being complete: a field
// left out here could differ between two reminders that compare equal.
QVariantMap Reminder::propertyDictionary() const {
    using P = ReminderProperty;
    orvex::DictionaryBuilder<P> builder;
    builder.add(P::identifier, m_identifier);
    builder.add(P::storeIdentifier, m_storeIdentifier);
    builder.add(P::calendarIdentifier, m_calendarIdentifier);
    builder.add(P::deviceIdentifier, m_deviceIdentifier);
    builder.add(P::localIdentifier, m_localIdentifier);
    builder.add(P::externalIdentifier, m_externalIdentifier);
    builder.add(P::title, m_title);
    builder.add(P::startDate, m_startDate);
    builder.add(P::dueDate, m_dueDate);
    builder.add(P::completionDate, m_completionDate);
    builder.add(P::timeZoneIdentifier, m_timeZoneIdentifier);
    builder.add(P::location, m_location);
    // Paired with readURL in setPropertyValues; both sides must treat the URL the same way for it
    // to survive a round trip.
    builder.addURL(P::url, m_url);
    builder.add(P::isHidden, m_isHidden);
    builder.add(P::markedDeleted, m_markedDeleted);
    return std::move(builder).dictionary();
}

// Overwrites members in place. The location is read before the time zone, unlike in
// propertyDictionary, which does not matter because the reads go to separate members under
// separate keys.
void Reminder::setPropertyValues(const QVariantMap &dictionary) {
    using P = ReminderProperty;
    const orvex::DictionaryExtractor<P> extractor(dictionary);
    extractor.read(P::identifier, m_identifier);
    extractor.read(P::storeIdentifier, m_storeIdentifier);
    extractor.read(P::calendarIdentifier, m_calendarIdentifier);
    extractor.read(P::deviceIdentifier, m_deviceIdentifier);
    extractor.read(P::localIdentifier, m_localIdentifier);
    extractor.read(P::externalIdentifier, m_externalIdentifier);
    extractor.read(P::title, m_title);
    extractor.read(P::startDate, m_startDate);
    extractor.read(P::dueDate, m_dueDate);
    extractor.read(P::completionDate, m_completionDate);
    extractor.read(P::location, m_location);
    extractor.read(P::timeZoneIdentifier, m_timeZoneIdentifier);
    extractor.readURL(P::url, m_url);
    extractor.read(P::isHidden, m_isHidden);
    extractor.read(P::markedDeleted, m_markedDeleted);
}

// A reminder "42" titled "Call" that is not completed gives "Reminder - 42: 'Call' - open."
QString Reminder::description() const {
    return QStringLiteral("Reminder - ") + m_identifier + QStringLiteral(": '") + m_title + QStringLiteral("' - ") +
           (isCompleted() ? QStringLiteral("completed") : QStringLiteral("open")) + QStringLiteral(".");
}

QString Reminder::debugDescription() const { return orvex::debugDescription(*this); }

bool operator==(const Reminder &a, const Reminder &b) {
    // Cheap way out before two dictionaries are built; reminders with different identifiers are
    // never equal, even if the rest matches.
    if (a.m_identifier != b.m_identifier)
        return false;
    return orvex::dictionariesEqual(a.propertyDictionary(), b.propertyDictionary());
}

// Dates and completion play no part: of two reminders, the title that sorts first wins, whichever
// is due earlier.
bool operator<(const Reminder &a, const Reminder &b) {
    if (const std::optional<bool> byTitle = ordering::localizedStandardPrecedes(a.m_title, b.m_title))
        return *byTitle;
    // Reached when the titles do not decide, so reminders with the same title still get a
    // repeatable order.
    return ordering::identifierPrecedesByCodeUnits(a.m_identifier, b.m_identifier);
}

// Matches operator==, which demands equal identifiers. A reminder and an edited copy with the same
// identifier hash alike but compare as different.
size_t qHash(const Reminder &reminder, size_t seed) { return ::qHash(reminder.identifier(), seed); }

} // namespace ondrix
