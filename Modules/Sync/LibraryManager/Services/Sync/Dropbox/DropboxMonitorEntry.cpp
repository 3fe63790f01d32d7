/*
 * Converts one record of listed content to the property dictionary a manifest stores and back, and
 * names the manifest's columns and key. Both directions use the same raw-value strings, so what
 * propertyDictionary() writes is what setPropertyValues() looks up. Equality and hashing look at
 * the content identifier alone, while the primary key adds the downloaded flag: a pending and a
 * downloaded record of one content compare equal, yet have different keys.
 */
#include "LibraryManager/Services/Sync/Dropbox/DropboxMonitorEntry.h"

#include <QHashFunctions>
#include "OrvexFoundation/Core/RawRepresentable.h"
#include "OrvexFoundation/PropertyDictionary/PropertyDictionaryTransformable.h"

namespace ondrix {

using Type = DropboxMonitorEntryContentType;
using Key = DropboxMonitorEntryProperty;

// These texts are stored in the manifest. Rename one and rows written earlier no longer match it,
// so setPropertyValues() reads them as `blob`.
QString rawValue(DropboxMonitorEntryContentType type) {
    switch (type) {
    case Type::changeSet: return QStringLiteral("changeSet");
    case Type::blob: return QStringLiteral("blob");
    case Type::store: return QStringLiteral("store");
    case Type::deletedStore: return QStringLiteral("deletedStore");
    case Type::bundleMetadata: return QStringLiteral("bundleMetadata");
    }
    // Reached only by a value outside the enumeration, since each named case returns above.
    return {};
}

std::optional<DropboxMonitorEntryContentType> fromRawValue(std::type_identity<DropboxMonitorEntryContentType>,
                                                           const QString &rawValue) {
    // A case left out of this list could still be written by rawValue() but not read back.
    return orvex::caseWithRawValue(rawValue,
                                   {Type::changeSet, Type::blob, Type::store, Type::deletedStore, Type::bundleMetadata});
}

QString rawValue(DropboxMonitorEntryProperty property) {
    switch (property) {
    case Key::storeIdentifier: return QStringLiteral("storeIdentifier");
    case Key::contentIdentifier: return QStringLiteral("contentIdentifier");
    case Key::contentType: return QStringLiteral("contentType");
    case Key::downloaded: return QStringLiteral("downloaded");
    }
    return {};
}

DropboxMonitorEntry::DropboxMonitorEntry(QString storeIdentifier, QString contentIdentifier, ContentType contentType,
                                         bool downloaded)
    : m_storeIdentifier(std::move(storeIdentifier)), m_contentIdentifier(std::move(contentIdentifier)),
      m_contentType(contentType), m_downloaded(downloaded) {}

DropboxMonitorEntry DropboxMonitorEntry::withPropertyDictionary(const QVariantMap &dictionary) {
    return orvex::withPropertyDictionary<DropboxMonitorEntry>(dictionary);
}

QVariantMap DropboxMonitorEntry::propertyDictionary() const {
    return {{rawValue(Key::storeIdentifier), m_storeIdentifier},
            {rawValue(Key::contentIdentifier), m_contentIdentifier},
            {rawValue(Key::contentType), rawValue(m_contentType)},
            {rawValue(Key::downloaded), m_downloaded}};
}

void DropboxMonitorEntry::setPropertyValues(const QVariantMap &dictionary) {
    const auto text = [&dictionary](Key key, QString &field) {
        // A missing key gives an invalid variant, so the field keeps its value. Nothing is
        // converted either: a number stored under the key is ignored, not turned into text.
        const QVariant value = dictionary.value(rawValue(key));
        if (value.typeId() == QMetaType::QString)
            field = value.toString();
    };
    text(Key::storeIdentifier, m_storeIdentifier);
    text(Key::contentIdentifier, m_contentIdentifier);
    const QVariant type = dictionary.value(rawValue(Key::contentType));
    // Unknown text becomes `blob`, while a missing or non-text value leaves the type as it was.
    if (type.typeId() == QMetaType::QString)
        m_contentType = fromRawValue(std::type_identity<Type>(), type.toString()).value_or(Type::blob);
    const QVariant downloaded = dictionary.value(rawValue(Key::downloaded));
    if (downloaded.typeId() == QMetaType::Bool)
        m_downloaded = downloaded.toBool();
}

QString DropboxMonitorEntry::debugDescription() const { return orvex::debugDescription(*this); }

QList<ManifestKeyProperty> DropboxMonitorEntry::keyProperties() {
    return {{rawValue(Key::storeIdentifier), ManifestAttributeType::string},
            {rawValue(Key::contentIdentifier), ManifestAttributeType::string},
            {rawValue(Key::contentType), ManifestAttributeType::string},
            {rawValue(Key::downloaded), ManifestAttributeType::boolean}};
}

QStringList DropboxMonitorEntry::primaryKeyProperties() {
    return {rawValue(Key::contentIdentifier), rawValue(Key::downloaded)};
}

// Must use the same field as operator==, since equal entries have to hash alike.
size_t qHash(const DropboxMonitorEntry &entry, size_t seed) { return ::qHash(entry.contentIdentifier(), seed); }

} // namespace ondrix
