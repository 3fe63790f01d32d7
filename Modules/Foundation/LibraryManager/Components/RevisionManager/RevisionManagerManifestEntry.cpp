/*
 * Records up to which timestamp a library service has processed the changes one device made to a
 * store, and converts that record to and from a property dictionary. The same type also marks
 * deleted stores, through an entry with a reserved device identifier. Store type and service are
 * held as raw values rather than enums, so they pass through the dictionary unchanged, and
 * libraryServiceType() converts back on demand. Store, device and service together form the
 * primary key and the hash; the timestamp is the value that moves on.
 */
#include "LibraryManager/Components/RevisionManager/RevisionManagerManifestEntry.h"

#include <QHashFunctions>
#include "OrvexFoundation/Core/RawRepresentable.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryBuilder.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryExtractor.h"
#include "OrvexFoundation/PropertyDictionary/PropertyDictionaryTransformable.h"

namespace ondrix {

using P = RevisionManagerManifestEntryProperty;

QString rawValue(RevisionManagerManifestEntryProperty property) {
    switch (property) {
    case P::storeIdentifier: return QStringLiteral("storeIdentifier");
    case P::storeTypeValue: return QStringLiteral("storeTypeValue");
    case P::deviceIdentifier: return QStringLiteral("deviceIdentifier");
    case P::libraryServiceTypeValue: return QStringLiteral("libraryServiceTypeValue");
    case P::timestamp: return QStringLiteral("timestamp");
    }
    return {};
}

std::optional<RevisionManagerManifestEntryProperty> fromRawValue(std::type_identity<RevisionManagerManifestEntryProperty>,
                                                                 const QString &rawValue) {
    // Lists the cases separately from the switch above, so a new property needs an entry in both
    // places, and in the two dictionary methods as well.
    return orvex::caseWithRawValue(rawValue, {P::storeIdentifier, P::storeTypeValue, P::deviceIdentifier,
                                              P::libraryServiceTypeValue, P::timestamp});
}

// Both enums are turned into their raw values at once. An unknown store type becomes a null
// string, so it is a permitted state of the entry and not an error.
RevisionManagerManifestEntry::RevisionManagerManifestEntry(QString storeIdentifier, std::optional<StoreType> storeType,
                                                           QString deviceIdentifier, LibraryServiceType serviceType,
                                                           orvex::Timestamp timestamp)
    : m_storeIdentifier(std::move(storeIdentifier)),
      m_storeTypeValue(storeType ? rawValue(*storeType) : QString()),
      m_deviceIdentifier(std::move(deviceIdentifier)),
      m_libraryServiceTypeValue(rawValue(serviceType)),
      m_timestamp(timestamp) {}

// The reserved device identifier is part of the primary key, so a marker stands beside the entries
// of real devices instead of replacing one. There is one marker key per store and service: marking
// a store for three services takes three entries. The store type is left empty, as the caller
// supplies only the identifier.
RevisionManagerManifestEntry RevisionManagerManifestEntry::deletionMarker(const QString &storeIdentifier,
                                                                          LibraryServiceType serviceType) {
    return {storeIdentifier, std::nullopt, deletionMarkerDeviceIdentifier(), serviceType,
            orvex::Timestamp::distantFuture()};
}

RevisionManagerManifestEntry RevisionManagerManifestEntry::withPropertyDictionary(const QVariantMap &dictionary) {
    return orvex::withPropertyDictionary<RevisionManagerManifestEntry>(dictionary);
}

// Empty when the stored value matches no service, so callers have to handle that case. The raw
// value itself is kept, and writing the entry again does not lose it.
std::optional<LibraryServiceType> RevisionManagerManifestEntry::libraryServiceType() const {
    return fromRawValue(std::type_identity<LibraryServiceType>{}, m_libraryServiceTypeValue);
}

QVariantMap RevisionManagerManifestEntry::propertyDictionary() const {
    orvex::DictionaryBuilder<P> builder;
    builder.add(P::storeIdentifier, m_storeIdentifier);
    builder.add(P::storeTypeValue, m_storeTypeValue);
    builder.add(P::deviceIdentifier, m_deviceIdentifier);
    builder.add(P::libraryServiceTypeValue, m_libraryServiceTypeValue);
    builder.add(P::timestamp, m_timestamp.numberValue());
    return builder.dictionary();
}

// Reads the raw values without checking them against the enums; an unknown service shows up only
// when libraryServiceType() is asked.
void RevisionManagerManifestEntry::setPropertyValues(const QVariantMap &dictionary) {
    const orvex::DictionaryExtractor<P> extractor(dictionary);
    extractor.read(P::storeIdentifier, m_storeIdentifier);
    extractor.read(P::storeTypeValue, m_storeTypeValue);
    extractor.read(P::deviceIdentifier, m_deviceIdentifier);
    extractor.read(P::libraryServiceTypeValue, m_libraryServiceTypeValue);
    // The dictionary holds the timestamp as a number, so it is read into one and wrapped again.
    // Starting from the current number keeps the present timestamp if the read does not change it.
    qint64 number = m_timestamp.numberValue();
    extractor.read(P::timestamp, number);
    m_timestamp = orvex::Timestamp(number);
}

QString RevisionManagerManifestEntry::debugDescription() const {
    return orvex::debugDescription(QStringLiteral("RevisionManagerManifestEntry"), propertyDictionary());
}

QList<ManifestKeyProperty> RevisionManagerManifestEntry::keyProperties() {
    return {{rawValue(P::storeIdentifier), ManifestAttributeType::string},
            {rawValue(P::storeTypeValue), ManifestAttributeType::string},
            {rawValue(P::deviceIdentifier), ManifestAttributeType::string},
            {rawValue(P::libraryServiceTypeValue), ManifestAttributeType::integer16},
            {rawValue(P::timestamp), ManifestAttributeType::integer64}};
}

// The timestamp must stay out of the key: with it, recording progress from 10 to 20 would describe
// a second entry instead of a newer state of the same one.
QStringList RevisionManagerManifestEntry::primaryKeyProperties() {
    return {rawValue(P::storeIdentifier), rawValue(P::deviceIdentifier), rawValue(P::libraryServiceTypeValue)};
}

// Combines the same three values as primaryKeyProperties(), and the two should change together.
// Timestamp and store type are left out, so entries that differ only in these hash alike.
size_t qHash(const RevisionManagerManifestEntry &entry, size_t seed) {
    return qHashMulti(seed, entry.storeIdentifier(), entry.deviceIdentifier(), entry.libraryServiceTypeValue());
}

} // namespace ondrix
