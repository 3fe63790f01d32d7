/*
 * Stores a pair of identifiers as a property dictionary, reads it back, and compares, orders and
 * hashes such pairs. The kind is held as a plain optional integer, which systemPart and
 * setSystemPart translate to and from an option set, so the dictionary carries only the number.
 * Equality goes through propertyDictionary, while the order uses the creation date and the hash
 * uses the identifier alone. A change to the written fields therefore changes what counts as
 * equal.
 */
#include "LibraryManager/Models/SystemParts/SystemRelationship.h"

#include <QHashFunctions>
#include "LibraryManager/Models/DescriptionTexts.h"
#include "LibraryManager/Models/RecordOrdering.h"
#include "LibraryManager/Models/SystemParts/SystemPart.h"
#include "Models/DocumentPart.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryBuilder.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryComparison.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryExtractor.h"

namespace ondrix {

QString rawValue(SystemRelationshipProperty key) {
    switch (key) {
    case SystemRelationshipProperty::identifier: return QStringLiteral("identifier");
    case SystemRelationshipProperty::type: return QStringLiteral("type");
    case SystemRelationshipProperty::localIdentifier: return QStringLiteral("localIdentifier");
    case SystemRelationshipProperty::externalIdentifier: return QStringLiteral("externalIdentifier");
    case SystemRelationshipProperty::storeIdentifier: return QStringLiteral("storeIdentifier");
    case SystemRelationshipProperty::creationDate: return QStringLiteral("creationDate");
    case SystemRelationshipProperty::markedDeleted: return QStringLiteral("markedDeleted");
    }
    return {};
}

std::optional<SystemRelationshipProperty> fromRawValue(std::type_identity<SystemRelationshipProperty>,
                                                       const QString &rawValue) {
    using P = SystemRelationshipProperty;
    // A new key must be added to this list as well as to the switch above, since nothing ties the
    // two together at compile time.
    return orvex::caseWithRawValue(rawValue, {P::identifier, P::type, P::localIdentifier, P::externalIdentifier,
                                              P::storeIdentifier, P::creationDate, P::markedDeleted});
}

SystemRelationship::SystemRelationship()
    : m_identifier(newRecordIdentifier()), m_storeIdentifier(systemStoreIdentifier()),
      m_creationDate(platform::Date::now()) {}

SystemRelationship SystemRelationship::withPropertyDictionary(const QVariantMap &dictionary) {
    return orvex::withPropertyDictionary<SystemRelationship>(dictionary);
}

std::optional<SystemParts> SystemRelationship::systemPart() const {
    // A missing type is kept apart from an empty set: no type gives nullopt, while a stored 0
    // gives a set whose raw value is 0.
    if (!m_type)
        return std::nullopt;
    return SystemParts(*m_type);
}

// Leaves a type in place whatever the set, so passing none stores 0. Only setType with an empty
// optional removes the type.
void SystemRelationship::setSystemPart(SystemParts systemPart) { m_type = systemPart.rawValue(); }

QVariantMap SystemRelationship::propertyDictionary() const {
    using P = SystemRelationshipProperty;
    // The calls follow the field order, not the enum order. That does not show in the result,
    // because a QVariantMap keeps its entries sorted by key.
    orvex::DictionaryBuilder<P> builder;
    builder.add(P::identifier, m_identifier);
    builder.add(P::storeIdentifier, m_storeIdentifier);
    builder.add(P::type, m_type);
    builder.add(P::localIdentifier, m_localIdentifier);
    builder.add(P::externalIdentifier, m_externalIdentifier);
    builder.add(P::creationDate, m_creationDate);
    builder.add(P::markedDeleted, m_markedDeleted);
    return std::move(builder).dictionary();
}

void SystemRelationship::setPropertyValues(const QVariantMap &dictionary) {
    using P = SystemRelationshipProperty;
    const orvex::DictionaryExtractor<P> extractor(dictionary);
    extractor.read(P::identifier, m_identifier);
    extractor.read(P::storeIdentifier, m_storeIdentifier);
    extractor.read(P::type, m_type);
    extractor.read(P::localIdentifier, m_localIdentifier);
    extractor.read(P::externalIdentifier, m_externalIdentifier);
    extractor.read(P::creationDate, m_creationDate);
    extractor.read(P::markedDeleted, m_markedDeleted);
}

QString SystemRelationship::description() const {
    // The kind is printed as its number, so a combined set needs no name: contact with
    // calendarEvent is 1 + 4 and reads "SystemParts(rawValue: 5)".
    const QString kind =
        m_type ? QStringLiteral("SystemParts(rawValue: %1)").arg(*m_type) : QStringLiteral("nil");
    return QStringLiteral("SystemRelationship - ") + kind + QStringLiteral(": '") +
           descriptionTexts::optionalText(m_localIdentifier) + QStringLiteral("' <-> ") +
           descriptionTexts::optionalText(m_externalIdentifier) + QStringLiteral(".");
}

QString SystemRelationship::debugDescription() const { return orvex::debugDescription(*this); }

bool operator==(const SystemRelationship &a, const SystemRelationship &b) {
    if (a.m_identifier != b.m_identifier)
        return false;
    return orvex::dictionariesEqual(a.propertyDictionary(), b.propertyDictionary());
}

bool operator<(const SystemRelationship &a, const SystemRelationship &b) {
    // The identifier decides only between pairs with the same creation date, which gives pairs
    // recorded at one moment a repeatable order.
    if (a.m_creationDate != b.m_creationDate)
        return a.m_creationDate < b.m_creationDate;
    return ordering::identifierPrecedesByCodeUnits(a.m_identifier, b.m_identifier);
}

// The creation date and both paired identifiers stay out of the hash, so changing them leaves it
// as it was. Changing the identifier of a record used as a key in a hash container would make its
// stored place wrong.
size_t qHash(const SystemRelationship &relationship, size_t seed) {
    return ::qHash(relationship.identifier(), seed);
}

} // namespace ondrix
