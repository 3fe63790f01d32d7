/*
 * Converts a calendar record to a property dictionary and back, and gives it equality, order and a
 * hash. The enum's keys link the two directions: propertyDictionary files each field under a key,
 * and setPropertyValues reads the same thirteen keys into the same fields. Equality compares those
 * dictionaries, so a field that is not written there takes no part in it. A new field therefore
 * needs an enum case, its text in rawValue, a place in the fromRawValue list and a line in both
 * the writer and the reader.
 */
#include "LibraryManager/Models/SystemParts/SystemCalendar.h"

#include <QHashFunctions>
#include "Core/FoundationBundle.h"
#include "LibraryManager/Models/RecordOrdering.h"
#include "LibraryManager/Models/SystemParts/SystemPart.h"
#include "Models/DocumentPart.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryBuilder.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryComparison.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryExtractor.h"
#include "OrvexFoundation/Text/Localization.h"

namespace ondrix {

QString rawValue(SystemCalendarProperty key) {
    switch (key) {
    case SystemCalendarProperty::identifier: return QStringLiteral("identifier");
    case SystemCalendarProperty::storeIdentifier: return QStringLiteral("storeIdentifier");
    case SystemCalendarProperty::deviceIdentifier: return QStringLiteral("deviceIdentifier");
    case SystemCalendarProperty::localIdentifier: return QStringLiteral("localIdentifier");
    case SystemCalendarProperty::title: return QStringLiteral("title");
    case SystemCalendarProperty::color: return QStringLiteral("color");
    case SystemCalendarProperty::type: return QStringLiteral("type");
    case SystemCalendarProperty::source: return QStringLiteral("source");
    case SystemCalendarProperty::sourceIdentifier: return QStringLiteral("sourceIdentifier");
    case SystemCalendarProperty::isEnabled: return QStringLiteral("isEnabled");
    case SystemCalendarProperty::isEditable: return QStringLiteral("isEditable");
    case SystemCalendarProperty::markedDeleted: return QStringLiteral("markedDeleted");
    case SystemCalendarProperty::isHidden: return QStringLiteral("isHidden");
    }
    // Reached only when the key holds a number that is no enumerator, for instance after a cast;
    // the result is then a null QString.
    return {};
}

std::optional<SystemCalendarProperty> fromRawValue(std::type_identity<SystemCalendarProperty>,
                                                   const QString &rawValue) {
    using P = SystemCalendarProperty;
    // This list is kept by hand and the compiler does not check it against the enum, so a key left
    // out here is no candidate for the lookup even though rawValue can spell it.
    return orvex::caseWithRawValue(rawValue, {P::identifier, P::storeIdentifier, P::deviceIdentifier,
                                              P::localIdentifier, P::title, P::color, P::type, P::source,
                                              P::sourceIdentifier, P::isEnabled, P::isEditable, P::markedDeleted,
                                              P::isHidden});
}

SystemCalendar::SystemCalendar()
    : m_identifier(newRecordIdentifier()), m_storeIdentifier(systemStoreIdentifier()),
      m_title(orvex::localized(QStringLiteral("calendarManager.untitledCalendar"), foundationBundle())) {}

// Delegating first gives the store, the flags and a fresh identifier their defaults. Only the
// presence of the identifier is tested, so one that is present but empty still replaces the fresh
// one. The title always replaces the localised default, even when it is empty.
SystemCalendar::SystemCalendar(const std::optional<QString> &identifier, const QString &title) : SystemCalendar() {
    if (identifier)
        m_identifier = *identifier;
    m_title = title;
}

SystemCalendar SystemCalendar::withPropertyDictionary(const QVariantMap &dictionary) {
    return orvex::withPropertyDictionary<SystemCalendar>(dictionary);
}

std::optional<orvex::Color> SystemCalendar::colorValue() const {
    if (!m_color)
        return std::nullopt;
    return orvex::Color::withHexString(*m_color);
}

QVariantMap SystemCalendar::propertyDictionary() const {
    using P = SystemCalendarProperty;
    orvex::DictionaryBuilder<P> builder;
    builder.add(P::identifier, m_identifier);
    builder.add(P::storeIdentifier, m_storeIdentifier);
    builder.add(P::deviceIdentifier, m_deviceIdentifier);
    builder.add(P::localIdentifier, m_localIdentifier);
    builder.add(P::title, m_title);
    builder.add(P::color, m_color);
    builder.add(P::type, m_type);
    builder.add(P::source, m_source);
    builder.add(P::sourceIdentifier, m_sourceIdentifier);
    builder.add(P::isEnabled, m_isEnabled);
    builder.add(P::isEditable, m_isEditable);
    builder.add(P::markedDeleted, m_markedDeleted);
    builder.add(P::isHidden, m_isHidden);
    // The builder is given up here, so every add must come before this line.
    return std::move(builder).dictionary();
}

void SystemCalendar::setPropertyValues(const QVariantMap &dictionary) {
    using P = SystemCalendarProperty;
    const orvex::DictionaryExtractor<P> extractor(dictionary);
    extractor.read(P::identifier, m_identifier);
    extractor.read(P::storeIdentifier, m_storeIdentifier);
    extractor.read(P::deviceIdentifier, m_deviceIdentifier);
    extractor.read(P::localIdentifier, m_localIdentifier);
    extractor.read(P::title, m_title);
    extractor.read(P::color, m_color);
    extractor.read(P::type, m_type);
    extractor.read(P::source, m_source);
    extractor.read(P::sourceIdentifier, m_sourceIdentifier);
    extractor.read(P::isEnabled, m_isEnabled);
    extractor.read(P::isEditable, m_isEditable);
    extractor.read(P::isHidden, m_isHidden);
    extractor.read(P::markedDeleted, m_markedDeleted);
}

QString SystemCalendar::description() const {
    return QStringLiteral("Calendar - ") + m_identifier + QStringLiteral(": '") + m_title + QStringLiteral("'.");
}

QString SystemCalendar::debugDescription() const { return orvex::debugDescription(*this); }

bool operator==(const SystemCalendar &a, const SystemCalendar &b) {
    // Different identifiers settle the answer without building two dictionaries.
    if (a.m_identifier != b.m_identifier)
        return false;
    return orvex::dictionariesEqual(a.propertyDictionary(), b.propertyDictionary());
}

bool operator<(const SystemCalendar &a, const SystemCalendar &b) {
    // The condition tests whether the title comparison gave an answer, not what the answer was: a
    // held false is returned at once, and only an empty result moves on to the identifiers.
    if (const std::optional<bool> byTitle = ordering::localizedStandardPrecedes(a.m_title, b.m_title))
        return *byTitle;
    return ordering::identifierPrecedesByCodeUnits(a.m_identifier, b.m_identifier);
}

// Equal calendars have equal identifiers, so hashing the identifier alone agrees with ==. Two
// states of one calendar with different titles share a hash and are told apart by ==.
size_t qHash(const SystemCalendar &calendar, size_t seed) { return ::qHash(calendar.identifier(), seed); }

} // namespace ondrix
