/*
 * Turns a revision entry into a property dictionary and back, and tells the manifest which columns
 * and primary key it has. The column lists take their names from rawValue(), the same property
 * cases that the dictionary methods use as keys. The store type and the service are held as raw
 * values and the timestamp travels as a number. A new property therefore has to be added to both
 * conversions of the enum, to both dictionary methods and to keyProperties().
 */
#include "LibraryManager/Components/RevisionManager/RevisionManagerManifestEntry.h"

#include <QHashFunctions>
#include "OrvexFoundation/Core/RawRepresentable.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryBuilder.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryExtractor.h"
#include "OrvexFoundation/PropertyDictionary/PropertyDictionaryTransformable.h"

namespace ondrix {

using RevisionKey = RevisionManagerManifestEntryProperty;

QString rawValue(RevisionManagerManifestEntryProperty property) {
    switch (property) {
    case RevisionKey::storeIdentifier: return QStringLiteral("storeIdentifier");
    case RevisionKey::storeTypeValue: return QStringLiteral("storeTypeValue");
    case RevisionKey::deviceIdentifier: return QStringLiteral("deviceIdentifier");
    case RevisionKey::libraryServiceTypeValue: return QStringLiteral("libraryServiceTypeValue");
    case RevisionKey::timestamp: return QStringLiteral("timestamp");
    }
    // Every case returns above, so this is reached just for a value outside the enum and gives a
    // null string.
    return {};
}

// The unused first parameter selects the overload by enum type, which a return type alone cannot
// do.
std::optional<RevisionManagerManifestEntryProperty> fromRawValue(std::type_identity<RevisionManagerManifestEntryProperty>,
                                                                 const QString &rawValue) {
    return orvex::caseWithRawValue(rawValue, {RevisionKey::storeIdentifier, RevisionKey::storeTypeValue, RevisionKey::deviceIdentifier,
                                              RevisionKey::libraryServiceTypeValue, RevisionKey::timestamp});
}

// A missing store type is stored as a null string, and the service as its raw number.
RevisionManagerManifestEntry::RevisionManagerManifestEntry(QString storeIdentifier, std::optional<StoreType> storeType,
                                                           QString deviceIdentifier, LibraryServiceType serviceType,
                                                           orvex::Timestamp timestamp)
    : m_storeIdentifier(std::move(storeIdentifier)),
      m_storeTypeValue(storeType ? rawValue(*storeType) : QString()),
      m_deviceIdentifier(std::move(deviceIdentifier)),
      m_libraryServiceTypeValue(rawValue(serviceType)),
      m_timestamp(timestamp) {}

// Because the device identifier is a fixed text, the primary key leaves room for one marker per
// store and service, beside the rows of real devices.
RevisionManagerManifestEntry RevisionManagerManifestEntry::deletionMarker(const QString &storeIdentifier,
                                                                          LibraryServiceType serviceType) {
    return {storeIdentifier, std::nullopt, deletionMarkerDeviceIdentifier(), serviceType,
            orvex::Timestamp::distantFuture()};
}

RevisionManagerManifestEntry RevisionManagerManifestEntry::withPropertyDictionary(const QVariantMap &dictionary) {
    return orvex::withPropertyDictionary<RevisionManagerManifestEntry>(dictionary);
}

// The raw number stays in the entry even if it names no service, so propertyDictionary() writes it
// back unchanged.
std::optional<LibraryServiceType> RevisionManagerManifestEntry::libraryServiceType() const {
    return fromRawValue(std::type_identity<LibraryServiceType>{}, m_libraryServiceTypeValue);
}

QVariantMap RevisionManagerManifestEntry::propertyDictionary() const {
    orvex::DictionaryBuilder<RevisionKey> builder;
    builder.add(RevisionKey::storeIdentifier, m_storeIdentifier);
    builder.add(RevisionKey::storeTypeValue, m_storeTypeValue);
    builder.add(RevisionKey::deviceIdentifier, m_deviceIdentifier);
    builder.add(RevisionKey::libraryServiceTypeValue, m_libraryServiceTypeValue);
    builder.add(RevisionKey::timestamp, m_timestamp.numberValue());
    return builder.dictionary();
}

void RevisionManagerManifestEntry::setPropertyValues(const QVariantMap &dictionary) {
    const orvex::DictionaryExtractor<RevisionKey> extractor(dictionary);
    extractor.read(RevisionKey::storeIdentifier, m_storeIdentifier);
    extractor.read(RevisionKey::storeTypeValue, m_storeTypeValue);
    extractor.read(RevisionKey::deviceIdentifier, m_deviceIdentifier);
    extractor.read(RevisionKey::libraryServiceTypeValue, m_libraryServiceTypeValue);
    // Starting from the current number keeps the timestamp as it is when the dictionary has no
    // such key.
    qint64 number = m_timestamp.numberValue();
    extractor.read(RevisionKey::timestamp, number);
    m_timestamp = orvex::Timestamp(number);
}

QString RevisionManagerManifestEntry::debugDescription() const {
    return orvex::debugDescription(QStringLiteral("RevisionManagerManifestEntry"), propertyDictionary());
}

// The types follow what propertyDictionary() writes: a qint16 for the service and a qint64 for the
// timestamp.
QList<ManifestKeyProperty> RevisionManagerManifestEntry::keyProperties() {
    return {{rawValue(RevisionKey::storeIdentifier), ManifestAttributeType::string},
            {rawValue(RevisionKey::storeTypeValue), ManifestAttributeType::string},
            {rawValue(RevisionKey::deviceIdentifier), ManifestAttributeType::string},
            {rawValue(RevisionKey::libraryServiceTypeValue), ManifestAttributeType::integer16},
            {rawValue(RevisionKey::timestamp), ManifestAttributeType::integer64}};
}

// These three must stay the fields that operator== and qHash() use. Entries for the same store,
// device and service with timestamps 10 and 20 are one row.
QStringList RevisionManagerManifestEntry::primaryKeyProperties() {
    return {rawValue(RevisionKey::storeIdentifier), rawValue(RevisionKey::deviceIdentifier), rawValue(RevisionKey::libraryServiceTypeValue)};
}

// Hashes just the fields that operator== compares. Adding the timestamp would give equal entries
// different hashes and break lookups in hashed containers.
size_t qHash(const RevisionManagerManifestEntry &entry, size_t seed) {
    return qHashMulti(seed, entry.storeIdentifier(), entry.deviceIdentifier(), entry.libraryServiceTypeValue());
}

} // namespace ondrix
