#pragma once
#include "OndrixLibraryExport.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>
#include <type_traits>
#include "LibraryManager/Manifest/ManifestKeyProperty.h"
#include "OrvexFoundation/Time/Timestamp.h"

namespace ondrix {

/// The keys of a store manifest entry: property-dictionary keys, manifest
/// column names and query property names at once.
enum class StoreManagerManifestEntryProperty { storeIdentifier, storeTypeValue, deviceIdentifier, timestamp, isDeletedByUser };

[[nodiscard]] ONDRIX_LIBRARY_EXPORT QString rawValue(StoreManagerManifestEntryProperty property);
[[nodiscard]] ONDRIX_LIBRARY_EXPORT std::optional<StoreManagerManifestEntryProperty>
ONDRIX_LIBRARY_EXPORT fromRawValue(std::type_identity<StoreManagerManifestEntryProperty>, const QString &rawValue);

/// What the store manager records in "Stores.db": for one store and one
/// device, the latest change of that device this installation has seen.
///
/// Three kinds share the type: a device entry (all fields), a placeholder
/// for a registered store that has no entry yet (only the store identifier;
/// no device, the distant past), and a deletion entry, the only entry left
/// for a store the user deleted (its last type, the deleting device, the
/// time of the deletion, `isDeletedByUser`).
///
/// Entries are equal when their store and device identifiers are: that pair
/// is the primary key, and the store manager keeps one entry per pair.
class ONDRIX_LIBRARY_EXPORT StoreManagerManifestEntry {
public:
    using Property = StoreManagerManifestEntryProperty;

    /// The empty entry: empty texts, the distant past, not deleted.
    StoreManagerManifestEntry() = default;
    StoreManagerManifestEntry(QString storeIdentifier, QString storeTypeValue, QString deviceIdentifier,
                              orvex::Timestamp timestamp, bool isDeletedByUser);
    [[nodiscard]] static StoreManagerManifestEntry placeholder(const QString &forStoreIdentifier);
    [[nodiscard]] static StoreManagerManifestEntry withPropertyDictionary(const QVariantMap &dictionary);

    [[nodiscard]] const QString &storeIdentifier() const { return m_storeIdentifier; }
    void setStoreIdentifier(const QString &storeIdentifier) { m_storeIdentifier = storeIdentifier; }
    [[nodiscard]] const QString &storeTypeValue() const { return m_storeTypeValue; }
    void setStoreTypeValue(const QString &storeTypeValue) { m_storeTypeValue = storeTypeValue; }
    [[nodiscard]] const QString &deviceIdentifier() const { return m_deviceIdentifier; }
    void setDeviceIdentifier(const QString &deviceIdentifier) { m_deviceIdentifier = deviceIdentifier; }
    [[nodiscard]] orvex::Timestamp timestamp() const { return m_timestamp; }
    void setTimestamp(orvex::Timestamp timestamp) { m_timestamp = timestamp; }
    [[nodiscard]] bool isDeletedByUser() const { return m_isDeletedByUser; }
    void setIsDeletedByUser(bool isDeletedByUser) { m_isDeletedByUser = isDeletedByUser; }

    /// A placeholder names no device.
    [[nodiscard]] bool isPlaceholder() const { return m_deviceIdentifier.isEmpty(); }

    /// All five keys: three texts, the timestamp's number, the flag.
    [[nodiscard]] QVariantMap propertyDictionary() const;
    /// Takes each value present under its key; the others stay as they are.
    void setPropertyValues(const QVariantMap &dictionary);
    [[nodiscard]] QString debugDescription() const;

    static QList<ManifestKeyProperty> keyProperties();
    static QStringList primaryKeyProperties();

    friend bool operator==(const StoreManagerManifestEntry &a, const StoreManagerManifestEntry &b) {
        return a.m_storeIdentifier == b.m_storeIdentifier && a.m_deviceIdentifier == b.m_deviceIdentifier;
    }

private:
    QString m_storeIdentifier;
    QString m_storeTypeValue;
    QString m_deviceIdentifier;
    orvex::Timestamp m_timestamp = orvex::Timestamp::distantPast();
    bool m_isDeletedByUser = false;
};

ONDRIX_LIBRARY_EXPORT size_t qHash(const StoreManagerManifestEntry &entry, size_t seed = 0);

} // namespace ondrix
