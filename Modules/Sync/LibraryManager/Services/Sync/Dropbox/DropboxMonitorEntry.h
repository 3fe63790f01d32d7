#pragma once
#include "OndrixSyncExport.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>
#include <type_traits>
#include "LibraryManager/Manifest/ManifestKeyProperty.h"

namespace ondrix {

enum class DropboxMonitorEntryContentType { changeSet, blob, store, deletedStore, bundleMetadata };

[[nodiscard]] ONDRIX_SYNC_EXPORT QString rawValue(DropboxMonitorEntryContentType type);
[[nodiscard]] ONDRIX_SYNC_EXPORT std::optional<DropboxMonitorEntryContentType> fromRawValue(std::type_identity<DropboxMonitorEntryContentType>,
                                                                         const QString &rawValue);

enum class DropboxMonitorEntryProperty { storeIdentifier, contentIdentifier, contentType, downloaded };

[[nodiscard]] ONDRIX_SYNC_EXPORT QString rawValue(DropboxMonitorEntryProperty property);

/// One piece of content the Dropbox monitor has seen in the library's
/// tree: its store (as the listed path spells it), its identifier and kind,
/// and whether this installation has it (downloaded, or uploaded from here).
/// The same content may be recorded once pending and once downloaded.
class ONDRIX_SYNC_EXPORT DropboxMonitorEntry {
public:
    using ContentType = DropboxMonitorEntryContentType;
    using Property = DropboxMonitorEntryProperty;

    /// Empty texts, type `blob`, not downloaded.
    DropboxMonitorEntry() = default;
    DropboxMonitorEntry(QString storeIdentifier, QString contentIdentifier, ContentType contentType, bool downloaded);
    [[nodiscard]] static DropboxMonitorEntry withPropertyDictionary(const QVariantMap &dictionary);

    [[nodiscard]] const QString &storeIdentifier() const { return m_storeIdentifier; }
    void setStoreIdentifier(const QString &value) { m_storeIdentifier = value; }
    [[nodiscard]] const QString &contentIdentifier() const { return m_contentIdentifier; }
    void setContentIdentifier(const QString &value) { m_contentIdentifier = value; }
    [[nodiscard]] ContentType contentType() const { return m_contentType; }
    void setContentType(ContentType value) { m_contentType = value; }
    [[nodiscard]] bool downloaded() const { return m_downloaded; }
    void setDownloaded(bool value) { m_downloaded = value; }

    /// Absent keys keep the default; an unknown content type reads as `blob`.
    [[nodiscard]] QVariantMap propertyDictionary() const;
    void setPropertyValues(const QVariantMap &dictionary);
    [[nodiscard]] QString debugDescription() const;

    static QList<ManifestKeyProperty> keyProperties();
    /// `contentIdentifier` and `downloaded`.
    static QStringList primaryKeyProperties();

    /// Equal content identifiers.
    friend bool operator==(const DropboxMonitorEntry &a, const DropboxMonitorEntry &b) {
        return a.m_contentIdentifier == b.m_contentIdentifier;
    }

private:
    QString m_storeIdentifier;
    QString m_contentIdentifier;
    ContentType m_contentType = ContentType::blob;
    bool m_downloaded = false;
};

[[nodiscard]] ONDRIX_SYNC_EXPORT size_t qHash(const DropboxMonitorEntry &entry, size_t seed = 0);

} // namespace ondrix
