/*
 * Implements a contact record that holds its fields directly and converts them to a property
 * dictionary and back. The constructors fill in the identifier, store and name, and
 * setPropertyValues can then overwrite these and the remaining fields from a dictionary. Equality
 * compares the dictionaries once the identifiers agree, so a new field takes part in it only when
 * propertyDictionary writes it. Ordering looks at name and identifier, hashing at the identifier
 * alone.
 */
#include "LibraryManager/Models/SystemParts/Contact.h"

#include <QHashFunctions>
#include "LibraryManager/Models/RecordOrdering.h"
#include "LibraryManager/Models/SystemParts/SystemPart.h"
#include "Models/DocumentPart.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryBuilder.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryComparison.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryExtractor.h"

namespace ondrix {

// These texts are the dictionary keys, shared by writing and reading, so renaming one cuts the
// link to dictionaries written earlier.
QString rawValue(ContactProperty key) {
    switch (key) {
    case ContactProperty::identifier: return QStringLiteral("identifier");
    case ContactProperty::storeIdentifier: return QStringLiteral("storeIdentifier");
    case ContactProperty::deviceIdentifier: return QStringLiteral("deviceIdentifier");
    case ContactProperty::localIdentifier: return QStringLiteral("localIdentifier");
    case ContactProperty::name: return QStringLiteral("name");
    case ContactProperty::alias: return QStringLiteral("alias");
    case ContactProperty::email: return QStringLiteral("email");
    case ContactProperty::vcardData: return QStringLiteral("vcardData");
    case ContactProperty::markedDeleted: return QStringLiteral("markedDeleted");
    }
    return {};
}

std::optional<ContactProperty> fromRawValue(std::type_identity<ContactProperty>, const QString &rawValue) {
    using P = ContactProperty;
    // Kept in step with the enum by hand; a key missing from this list would not be recognised.
    return orvex::caseWithRawValue(rawValue, {P::identifier, P::storeIdentifier, P::deviceIdentifier,
                                              P::localIdentifier, P::name, P::alias, P::email, P::vcardData,
                                              P::markedDeleted});
}

// A plain constant, not a localised text: the name is stored and synced.
Contact::Contact()
    : m_identifier(newRecordIdentifier()), m_storeIdentifier(systemStoreIdentifier()),
      m_name(QStringLiteral("Anonymous")) {}

// The default constructor runs first and sets the store and a fresh identifier, which stays when
// none is given. The name is replaced unconditionally: Contact(std::nullopt, "") has a fresh
// identifier and an empty name, not "Anonymous".
Contact::Contact(const std::optional<QString> &identifier, const QString &name) : Contact() {
    if (identifier)
        m_identifier = *identifier;
    m_name = name;
}

Contact Contact::withPropertyDictionary(const QVariantMap &dictionary) {
    return orvex::withPropertyDictionary<Contact>(dictionary);
}

QVariantMap Contact::propertyDictionary() const {
    using P = ContactProperty;
    orvex::DictionaryBuilder<P> builder;
    builder.add(P::identifier, m_identifier);
    builder.add(P::storeIdentifier, m_storeIdentifier);
    builder.add(P::deviceIdentifier, m_deviceIdentifier);
    builder.add(P::localIdentifier, m_localIdentifier);
    builder.add(P::name, m_name);
    builder.add(P::alias, m_alias);
    builder.add(P::email, m_email);
    builder.add(P::vcardData, m_vcardData);
    builder.add(P::markedDeleted, m_markedDeleted);
    // Ends the builder's use: its contents are handed over to the result.
    return std::move(builder).dictionary();
}

// Reads the same nine keys that propertyDictionary writes; a key handled on one side only would be
// lost in a round trip.
void Contact::setPropertyValues(const QVariantMap &dictionary) {
    using P = ContactProperty;
    const orvex::DictionaryExtractor<P> extractor(dictionary);
    extractor.read(P::identifier, m_identifier);
    extractor.read(P::storeIdentifier, m_storeIdentifier);
    extractor.read(P::deviceIdentifier, m_deviceIdentifier);
    extractor.read(P::localIdentifier, m_localIdentifier);
    extractor.read(P::name, m_name);
    extractor.read(P::alias, m_alias);
    extractor.read(P::email, m_email);
    extractor.read(P::vcardData, m_vcardData);
    extractor.read(P::markedDeleted, m_markedDeleted);
}

QString Contact::description() const {
    return QStringLiteral("Contact - ") + m_identifier + QStringLiteral(": '") + m_name + QStringLiteral("'.");
}

QString Contact::debugDescription() const { return orvex::debugDescription(*this); }

bool operator==(const Contact &a, const Contact &b) {
    // Differing identifiers settle the result without building two dictionaries.
    if (a.m_identifier != b.m_identifier)
        return false;
    return orvex::dictionariesEqual(a.propertyDictionary(), b.propertyDictionary());
}

bool operator<(const Contact &a, const Contact &b) {
    // A value here means the names decide; an empty result passes the choice to the identifiers.
    if (const std::optional<bool> byName = ordering::localizedStandardPrecedes(a.m_name, b.m_name))
        return *byName;
    // Uses identifierPrecedes, not the code unit variant that events and reminders use, so the two
    // are not to be swapped without checking the order of contacts with equal names.
    return ordering::identifierPrecedes(a.m_identifier, b.m_identifier);
}

// Equal contacts have equal identifiers and therefore equal hashes, as hashed containers require.
size_t qHash(const Contact &contact, size_t seed) { return ::qHash(contact.identifier(), seed); }

} // namespace ondrix
