#pragma once
#include "OndrixLibraryExport.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>
#include <type_traits>
#include "LibraryManager/Components/BucketManager/StoreType.h"
#include "LibraryManager/LibraryServiceType.h"
#include "LibraryManager/Manifest/ManifestKeyProperty.h"
#include "OrvexFoundation/Time/Timestamp.h"

namespace ondrix {

/// The keys of a revision manifest entry: property-dictionary keys, manifest
/// column names and query property names at once.
enum class RevisionManagerManifestEntryProperty {
    storeIdentifier,
    storeTypeValue,
    deviceIdentifier,
    libraryServiceTypeValue,
    timestamp
};

[[nodiscard]] ONDRIX_LIBRARY_EXPORT QString rawValue(RevisionManagerManifestEntryProperty property);
[[nodiscard]] ONDRIX_LIBRARY_EXPORT std::optional<RevisionManagerManifestEntryProperty>
ONDRIX_LIBRARY_EXPORT fromRawValue(std::type_identity<RevisionManagerManifestEntryProperty>, const QString &rawValue);

/// What the revision manager records in "Revisions.db": up to which
/// timestamp one service has processed one device's changes in one store.
///
/// A deletion marker (device "deletion_marker", the distant future, no store
/// type) records instead that the service has processed the store's deletion.
///
/// Entries are equal when store, device and service are: that triple is the
/// primary key, so writing a newer timestamp replaces the older row.
class ONDRIX_LIBRARY_EXPORT RevisionManagerManifestEntry {
public:
    using Property = RevisionManagerManifestEntryProperty;

    /// The device identifier of a deletion marker.
    static QString deletionMarkerDeviceIdentifier() { return QStringLiteral("deletion_marker"); }

    /// The empty entry: empty texts, service value -1, the distant past.
    RevisionManagerManifestEntry() = default;
    RevisionManagerManifestEntry(QString storeIdentifier, std::optional<StoreType> storeType, QString deviceIdentifier,
                                 LibraryServiceType serviceType, orvex::Timestamp timestamp);
    [[nodiscard]] static RevisionManagerManifestEntry deletionMarker(const QString &storeIdentifier,
                                                                     LibraryServiceType serviceType);
    [[nodiscard]] static RevisionManagerManifestEntry withPropertyDictionary(const QVariantMap &dictionary);

    [[nodiscard]] const QString &storeIdentifier() const { return m_storeIdentifier; }
    void setStoreIdentifier(const QString &storeIdentifier) { m_storeIdentifier = storeIdentifier; }
    [[nodiscard]] const QString &storeTypeValue() const { return m_storeTypeValue; }
    void setStoreTypeValue(const QString &storeTypeValue) { m_storeTypeValue = storeTypeValue; }
    [[nodiscard]] const QString &deviceIdentifier() const { return m_deviceIdentifier; }
    void setDeviceIdentifier(const QString &deviceIdentifier) { m_deviceIdentifier = deviceIdentifier; }
    [[nodiscard]] qint16 libraryServiceTypeValue() const { return m_libraryServiceTypeValue; }
    void setLibraryServiceTypeValue(qint16 value) { m_libraryServiceTypeValue = value; }
    [[nodiscard]] orvex::Timestamp timestamp() const { return m_timestamp; }
    void setTimestamp(orvex::Timestamp timestamp) { m_timestamp = timestamp; }

    /// The service the row is about; none when the stored value names no
    /// service (such rows are skipped when the revision manager loads).
    [[nodiscard]] std::optional<LibraryServiceType> libraryServiceType() const;
    [[nodiscard]] bool isDeletionMarker() const { return m_deviceIdentifier == deletionMarkerDeviceIdentifier(); }

    /// All five keys: three texts, the service's 16-bit value, the timestamp's number.
    [[nodiscard]] QVariantMap propertyDictionary() const;
    /// Takes each value present under its key; the others stay as they are.
    void setPropertyValues(const QVariantMap &dictionary);
    [[nodiscard]] QString debugDescription() const;

    static QList<ManifestKeyProperty> keyProperties();
    static QStringList primaryKeyProperties();

    friend bool operator==(const RevisionManagerManifestEntry &a, const RevisionManagerManifestEntry &b) {
        return a.m_storeIdentifier == b.m_storeIdentifier && a.m_deviceIdentifier == b.m_deviceIdentifier &&
               a.m_libraryServiceTypeValue == b.m_libraryServiceTypeValue;
    }

private:
    QString m_storeIdentifier;
    QString m_storeTypeValue;
    QString m_deviceIdentifier;
    qint16 m_libraryServiceTypeValue = -1;
    orvex::Timestamp m_timestamp = orvex::Timestamp::distantPast();
};

ONDRIX_LIBRARY_EXPORT size_t qHash(const RevisionManagerManifestEntry &entry, size_t seed = 0);

} // namespace ondrix
