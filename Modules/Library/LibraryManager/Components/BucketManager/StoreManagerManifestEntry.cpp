/*
 * Converts manifest entries to and from property dictionaries and describes their columns and
 * primary key to the manifest. The key enum ties this together: its texts name the dictionary
 * fields and the columns alike. Writing puts in all five fields, while reading changes just those
 * present. Identity is narrower than content, since equality and hash look only at the store and
 * the device.
 */
#include "LibraryManager/Components/BucketManager/StoreManagerManifestEntry.h"

#include <QHashFunctions>
#include "OrvexFoundation/Core/RawRepresentable.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryBuilder.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryExtractor.h"
#include "OrvexFoundation/PropertyDictionary/PropertyDictionaryTransformable.h"

namespace ondrix {

using StoreKey = StoreManagerManifestEntryProperty;

// These texts are also the column names, so changing one changes the manifest's layout and not
// just a label.
QString rawValue(StoreManagerManifestEntryProperty property) {
    switch (property) {
    case StoreKey::storeIdentifier: return QStringLiteral("storeIdentifier");
    case StoreKey::storeTypeValue: return QStringLiteral("storeTypeValue");
    case StoreKey::deviceIdentifier: return QStringLiteral("deviceIdentifier");
    case StoreKey::timestamp: return QStringLiteral("timestamp");
    case StoreKey::isDeletedByUser: return QStringLiteral("isDeletedByUser");
    }
    return {};
}

// The unnamed first parameter selects the overload by the wanted enum, as C++ can't overload on
// the return type alone.
std::optional<StoreManagerManifestEntryProperty> fromRawValue(std::type_identity<StoreManagerManifestEntryProperty>,
                                                              const QString &rawValue) {
    // A new key must be added to this list too, or its text won't be recognised.
    return orvex::caseWithRawValue(rawValue, {StoreKey::storeIdentifier, StoreKey::storeTypeValue, StoreKey::deviceIdentifier, StoreKey::timestamp,
                                              StoreKey::isDeletedByUser});
}

StoreManagerManifestEntry::StoreManagerManifestEntry(QString storeIdentifier, QString storeTypeValue,
                                                     QString deviceIdentifier, orvex::Timestamp timestamp,
                                                     bool isDeletedByUser)
    : m_storeIdentifier(std::move(storeIdentifier)),
      m_storeTypeValue(std::move(storeTypeValue)),
      m_deviceIdentifier(std::move(deviceIdentifier)),
      m_timestamp(timestamp),
      m_isDeletedByUser(isDeletedByUser) {}

// The device stays empty, which is what isPlaceholder() tests, and the timestamp stays at the
// distant past.
StoreManagerManifestEntry StoreManagerManifestEntry::placeholder(const QString &forStoreIdentifier) {
    StoreManagerManifestEntry entry;
    entry.m_storeIdentifier = forStoreIdentifier;
    return entry;
}

StoreManagerManifestEntry StoreManagerManifestEntry::withPropertyDictionary(const QVariantMap &dictionary) {
    return orvex::withPropertyDictionary<StoreManagerManifestEntry>(dictionary);
}

// The store manager compares entries and builds its exact-match queries from this dictionary. A
// field left out here would be ignored by both, and entries differing only in it would count as
// identical.
QVariantMap StoreManagerManifestEntry::propertyDictionary() const {
    orvex::DictionaryBuilder<StoreKey> builder;
    builder.add(StoreKey::storeIdentifier, m_storeIdentifier);
    builder.add(StoreKey::storeTypeValue, m_storeTypeValue);
    builder.add(StoreKey::deviceIdentifier, m_deviceIdentifier);
    builder.add(StoreKey::timestamp, m_timestamp.numberValue());
    builder.add(StoreKey::isDeletedByUser, m_isDeletedByUser);
    return builder.dictionary();
}

void StoreManagerManifestEntry::setPropertyValues(const QVariantMap &dictionary) {
    const orvex::DictionaryExtractor<StoreKey> extractor(dictionary);
    extractor.read(StoreKey::storeIdentifier, m_storeIdentifier);
    extractor.read(StoreKey::storeTypeValue, m_storeTypeValue);
    extractor.read(StoreKey::deviceIdentifier, m_deviceIdentifier);
    // Starts from the present value so that a missing key keeps it: with a timestamp number of 500
    // and no timestamp in the dictionary, 500 is written back.
    qint64 number = m_timestamp.numberValue();
    extractor.read(StoreKey::timestamp, number);
    m_timestamp = orvex::Timestamp(number);
    extractor.read(StoreKey::isDeletedByUser, m_isDeletedByUser);
}

QString StoreManagerManifestEntry::debugDescription() const {
    return orvex::debugDescription(QStringLiteral("StoreManagerManifestEntry"), propertyDictionary());
}

// The types must fit what propertyDictionary() writes; the timestamp is therefore a 64-bit integer
// column, holding its number.
QList<ManifestKeyProperty> StoreManagerManifestEntry::keyProperties() {
    return {{rawValue(StoreKey::storeIdentifier), ManifestAttributeType::string},
            {rawValue(StoreKey::storeTypeValue), ManifestAttributeType::string},
            {rawValue(StoreKey::deviceIdentifier), ManifestAttributeType::string},
            {rawValue(StoreKey::timestamp), ManifestAttributeType::integer64},
            {rawValue(StoreKey::isDeletedByUser), ManifestAttributeType::boolean}};
}

// The same pair that operator== compares. Entries for one store and device with timestamps 5 and 9
// are thus the same entry in two states.
QStringList StoreManagerManifestEntry::primaryKeyProperties() {
    return {rawValue(StoreKey::storeIdentifier), rawValue(StoreKey::deviceIdentifier)};
}

// Hashes just the two fields that equality compares. Adding the timestamp, say, would give equal
// entries different hashes and break lookups in QSet and QHash.
size_t qHash(const StoreManagerManifestEntry &entry, size_t seed) {
    return qHashMulti(seed, entry.storeIdentifier(), entry.deviceIdentifier());
}

} // namespace ondrix
