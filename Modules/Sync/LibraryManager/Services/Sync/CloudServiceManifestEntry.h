#pragma once
#include "OndrixSyncExport.h"
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <optional>
#include <type_traits>
#include "LibraryManager/Manifest/ManifestKeyProperty.h"
#include "LibraryManager/Services/Sync/StoreLifeCycleStage.h"

namespace ondrix {

enum class CloudServiceManifestEntryProperty {
    storeIdentifier,
    latestFetchToken,
    changeSetIdentifiersInCloud,
    blobIdentifiersInCloud,
    storeLifeCycleStage,
};

[[nodiscard]] ONDRIX_SYNC_EXPORT QString rawValue(CloudServiceManifestEntryProperty property);
[[nodiscard]] ONDRIX_SYNC_EXPORT std::optional<CloudServiceManifestEntryProperty>
ONDRIX_SYNC_EXPORT fromRawValue(std::type_identity<CloudServiceManifestEntryProperty>, const QString &rawValue);

/// What a cloud service knows of one store's copy in the cloud: the back
/// end's token after the last applied download (opaque: stored and handed
/// back unchanged), the change sets and blobs known to be there, and the
/// store's life-cycle stage. One entry per store.
class ONDRIX_SYNC_EXPORT CloudServiceManifestEntry {
public:
    using Property = CloudServiceManifestEntryProperty;

    /// Empty identifier, no token, empty sets, stage `exists`.
    CloudServiceManifestEntry() = default;
    [[nodiscard]] static CloudServiceManifestEntry withPropertyDictionary(const QVariantMap &dictionary);

    [[nodiscard]] const QString &storeIdentifier() const { return m_storeIdentifier; }
    void setStoreIdentifier(const QString &storeIdentifier) { m_storeIdentifier = storeIdentifier; }
    /// An invalid QVariant when there is none.
    [[nodiscard]] const QVariant &latestFetchToken() const { return m_latestFetchToken; }
    void setLatestFetchToken(const QVariant &token) { m_latestFetchToken = token; }
    [[nodiscard]] const QSet<QString> &changeSetIdentifiersInCloud() const { return m_changeSetIdentifiersInCloud; }
    void setChangeSetIdentifiersInCloud(const QSet<QString> &identifiers) { m_changeSetIdentifiersInCloud = identifiers; }
    [[nodiscard]] const QSet<QString> &blobIdentifiersInCloud() const { return m_blobIdentifiersInCloud; }
    void setBlobIdentifiersInCloud(const QSet<QString> &identifiers) { m_blobIdentifiersInCloud = identifiers; }
    [[nodiscard]] StoreLifeCycleStage storeLifeCycleStage() const { return m_storeLifeCycleStage; }
    void setStoreLifeCycleStage(StoreLifeCycleStage stage) { m_storeLifeCycleStage = stage; }

    /// The sets as lists in ascending order (equal sets write equal
    /// dictionaries), the stage as its raw value, the token only when set.
    [[nodiscard]] QVariantMap propertyDictionary() const;
    /// Takes each value present under its key; the others stay as they are.
    void setPropertyValues(const QVariantMap &dictionary);
    [[nodiscard]] QString debugDescription() const;

    static QList<ManifestKeyProperty> keyProperties();
    static QStringList primaryKeyProperties();

    friend ONDRIX_SYNC_EXPORT bool operator==(const CloudServiceManifestEntry &a, const CloudServiceManifestEntry &b);

private:
    QString m_storeIdentifier;
    QVariant m_latestFetchToken;
    QSet<QString> m_changeSetIdentifiersInCloud;
    QSet<QString> m_blobIdentifiersInCloud;
    StoreLifeCycleStage m_storeLifeCycleStage = StoreLifeCycleStage::exists;
};

} // namespace ondrix
