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

/// The keys of a change-set entry: property-dictionary keys, manifest column
/// names and query property names at once.
enum class ChangeSetManagerManifestEntryProperty {
    changeSetIdentifier,
    previousIdentifierOnSameDevice,
    storeIdentifier,
    deviceIdentifier,
    firstTimestamp,
    lastTimestamp,
};

[[nodiscard]] ONDRIX_LIBRARY_EXPORT QString rawValue(ChangeSetManagerManifestEntryProperty property);
[[nodiscard]] ONDRIX_LIBRARY_EXPORT std::optional<ChangeSetManagerManifestEntryProperty>
ONDRIX_LIBRARY_EXPORT fromRawValue(std::type_identity<ChangeSetManagerManifestEntryProperty>, const QString &rawValue);

/// What the change-set manager records in "ChangeSets.db": one change set,
/// the change records of one store in one device's log from the first to the
/// last timestamp, chained to the change set made before it for the same
/// store and device.
///
/// Entries are equal when their change-set identifiers are, whatever their
/// other fields: the identifier is the primary key, and an entry received
/// from another device keeps the identifier its payload carries.
class ONDRIX_LIBRARY_EXPORT ChangeSetManagerManifestEntry {
public:
    using Property = ChangeSetManagerManifestEntryProperty;

    /// Empty store and device, no previous change set, the distant past at
    /// both ends, and the identifier those values give.
    ChangeSetManagerManifestEntry();
    /// A new change set with the identifier its four values give.
    ChangeSetManagerManifestEntry(QString storeIdentifier, QString deviceIdentifier, orvex::Timestamp firstTimestamp,
                                  orvex::Timestamp lastTimestamp,
                                  std::optional<QString> previousIdentifierOnSameDevice = std::nullopt);
    [[nodiscard]] static ChangeSetManagerManifestEntry withPropertyDictionary(const QVariantMap &dictionary);

    /// The identity of a change set made here: the SHA-1 text of store,
    /// device and both timestamps' descriptions, joined without separator.
    /// Every installation must form the same text for the same change set,
    /// so nothing in it depends on the locale, time zone or clock.
    [[nodiscard]] static QString changeSetIdentifier(const QString &storeIdentifier, const QString &deviceIdentifier,
                                                     orvex::Timestamp firstTimestamp, orvex::Timestamp lastTimestamp);

    [[nodiscard]] const QString &changeSetIdentifier() const { return m_changeSetIdentifier; }
    void setChangeSetIdentifier(const QString &changeSetIdentifier) { m_changeSetIdentifier = changeSetIdentifier; }
    [[nodiscard]] const std::optional<QString> &previousIdentifierOnSameDevice() const {
        return m_previousIdentifierOnSameDevice;
    }
    void setPreviousIdentifierOnSameDevice(const std::optional<QString> &identifier) {
        m_previousIdentifierOnSameDevice = identifier;
    }
    [[nodiscard]] const QString &storeIdentifier() const { return m_storeIdentifier; }
    void setStoreIdentifier(const QString &storeIdentifier) { m_storeIdentifier = storeIdentifier; }
    [[nodiscard]] const QString &deviceIdentifier() const { return m_deviceIdentifier; }
    void setDeviceIdentifier(const QString &deviceIdentifier) { m_deviceIdentifier = deviceIdentifier; }
    [[nodiscard]] orvex::Timestamp firstTimestamp() const { return m_firstTimestamp; }
    void setFirstTimestamp(orvex::Timestamp timestamp) { m_firstTimestamp = timestamp; }
    [[nodiscard]] orvex::Timestamp lastTimestamp() const { return m_lastTimestamp; }
    void setLastTimestamp(orvex::Timestamp timestamp) { m_lastTimestamp = timestamp; }

    /// Every key; a missing previous identifier as the nil marker, the
    /// timestamps as their numbers.
    [[nodiscard]] QVariantMap propertyDictionary() const;
    /// Takes each value present under its key; the others stay as they are.
    /// The identifier is read, never formed again.
    void setPropertyValues(const QVariantMap &dictionary);
    [[nodiscard]] QString debugDescription() const;

    static QList<ManifestKeyProperty> keyProperties();
    static QStringList primaryKeyProperties();

    friend bool operator==(const ChangeSetManagerManifestEntry &a, const ChangeSetManagerManifestEntry &b) {
        return a.m_changeSetIdentifier == b.m_changeSetIdentifier;
    }

private:
    QString m_changeSetIdentifier;
    std::optional<QString> m_previousIdentifierOnSameDevice;
    QString m_storeIdentifier;
    QString m_deviceIdentifier;
    orvex::Timestamp m_firstTimestamp = orvex::Timestamp::distantPast();
    orvex::Timestamp m_lastTimestamp = orvex::Timestamp::distantPast();
};

ONDRIX_LIBRARY_EXPORT size_t qHash(const ChangeSetManagerManifestEntry &entry, size_t seed = 0);

} // namespace ondrix
