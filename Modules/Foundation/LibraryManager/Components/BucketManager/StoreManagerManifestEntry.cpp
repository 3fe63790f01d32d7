#include "LibraryManager/Components/BucketManager/StoreManagerManifestEntry.h"

#include <QHashFunctions>
#include "OrvexFoundation/Core/RawRepresentable.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryBuilder.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryExtractor.h"
#include "OrvexFoundation/PropertyDictionary/PropertyDictionaryTransformable.h"

namespace ondrix {

using P = StoreManagerManifestEntryProperty;

QString rawValue(StoreManagerManifestEntryProperty property) {
    switch (property) {
    case P::storeIdentifier: return QStringLiteral("storeIdentifier");
    case P::storeTypeValue: return QStringLiteral("storeTypeValue");
    case P::deviceIdentifier: return QStringLiteral("deviceIdentifier");
    case P::timestamp: return QStringLiteral("timestamp");
    case P::isDeletedByUser: return QStringLiteral("isDeletedByUser");
    }
    return {};
}

std::optional<StoreManagerManifestEntryProperty> fromRawValue(std::type_identity<StoreManagerManifestEntryProperty>,
                                                              const QString &rawValue) {
    return orvex::caseWithRawValue(rawValue, {P::storeIdentifier, P::storeTypeValue, P::deviceIdentifier, P::timestamp,
                                              P::isDeletedByUser});
}

StoreManagerManifestEntry::StoreManagerManifestEntry(QString storeIdentifier, QString storeTypeValue,
                                                     QString deviceIdentifier, orvex::Timestamp timestamp,
                                                     bool isDeletedByUser)
    : m_storeIdentifier(std::move(storeIdentifier)),
      m_storeTypeValue(std::move(storeTypeValue)),
      m_deviceIdentifier(std::move(deviceIdentifier)),
      m_timestamp(timestamp),
      m_isDeletedByUser(isDeletedByUser) {}

StoreManagerManifestEntry StoreManagerManifestEntry::placeholder(const QString &forStoreIdentifier) {
    StoreManagerManifestEntry entry;
    entry.m_storeIdentifier = forStoreIdentifier;
    return entry;
}

StoreManagerManifestEntry StoreManagerManifestEntry::withPropertyDictionary(const QVariantMap &dictionary) {
    return orvex::withPropertyDictionary<StoreManagerManifestEntry>(dictionary);
}

QVariantMap StoreManagerManifestEntry::propertyDictionary() const {
    orvex::DictionaryBuilder<P> builder;
    builder.add(P::storeIdentifier, m_storeIdentifier);
    builder.add(P::storeTypeValue, m_storeTypeValue);
    builder.add(P::deviceIdentifier, m_deviceIdentifier);
    builder.add(P::timestamp, m_timestamp.numberValue());
    builder.add(P::isDeletedByUser, m_isDeletedByUser);
    return builder.dictionary();
}

void StoreManagerManifestEntry::setPropertyValues(const QVariantMap &dictionary) {
    const orvex::DictionaryExtractor<P> extractor(dictionary);
    extractor.read(P::storeIdentifier, m_storeIdentifier);
    extractor.read(P::storeTypeValue, m_storeTypeValue);
    extractor.read(P::deviceIdentifier, m_deviceIdentifier);
    qint64 number = m_timestamp.numberValue();
    extractor.read(P::timestamp, number);
    m_timestamp = orvex::Timestamp(number);
    extractor.read(P::isDeletedByUser, m_isDeletedByUser);
}

QString StoreManagerManifestEntry::debugDescription() const {
    return orvex::debugDescription(QStringLiteral("StoreManagerManifestEntry"), propertyDictionary());
}

QList<ManifestKeyProperty> StoreManagerManifestEntry::keyProperties() {
    return {{rawValue(P::storeIdentifier), ManifestAttributeType::string},
            {rawValue(P::storeTypeValue), ManifestAttributeType::string},
            {rawValue(P::deviceIdentifier), ManifestAttributeType::string},
            {rawValue(P::timestamp), ManifestAttributeType::integer64},
            {rawValue(P::isDeletedByUser), ManifestAttributeType::boolean}};
}

QStringList StoreManagerManifestEntry::primaryKeyProperties() {
    return {rawValue(P::storeIdentifier), rawValue(P::deviceIdentifier)};
}

size_t qHash(const StoreManagerManifestEntry &entry, size_t seed) {
    return qHashMulti(seed, entry.storeIdentifier(), entry.deviceIdentifier());
}

} // namespace ondrix
