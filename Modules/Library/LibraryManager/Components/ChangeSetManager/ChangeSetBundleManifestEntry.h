#pragma once
#include "OndrixLibraryExport.h"
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>
#include <type_traits>
#include "LibraryManager/Components/ChangeSetManager/ChangeSetBundleScope.h"
#include "LibraryManager/Manifest/ManifestKeyProperty.h"
#include "LibraryManager/Manifest/ManifestEntry.h"

namespace ondrix {

template <ManifestEntry Entry>
class Manifest;
class ChangeSetBundleMetadataPayload;

/// The keys of a bundle entry: property-dictionary keys, manifest column
/// names and query property names at once.
enum class ChangeSetBundleManifestEntryProperty { storeIdentifier, bundleIdentifier, changeSetIdentifiers, scope };

[[nodiscard]] ONDRIX_LIBRARY_EXPORT QString rawValue(ChangeSetBundleManifestEntryProperty property);
[[nodiscard]] ONDRIX_LIBRARY_EXPORT std::optional<ChangeSetBundleManifestEntryProperty>
ONDRIX_LIBRARY_EXPORT fromRawValue(std::type_identity<ChangeSetBundleManifestEntryProperty>, const QString &rawValue);

/// One change-set bundle a cloud service knows of: the change sets of one
/// store that travel together under one bundle identifier, and where the
/// bundle exists. The store and bundle identifiers are the primary key; the
/// scope is a key column but not part of it, so an owner that changes a
/// bundle's scope deletes the old entry and inserts the new one.
class ONDRIX_LIBRARY_EXPORT ChangeSetBundleManifestEntry {
public:
    using Property = ChangeSetBundleManifestEntryProperty;

    /// Empty identifiers, no change sets, scope `local`.
    ChangeSetBundleManifestEntry() = default;
    ChangeSetBundleManifestEntry(QString storeIdentifier, QString bundleIdentifier, QSet<QString> changeSetIdentifiers,
                                 ChangeSetBundleScope scope = ChangeSetBundleScope::local);
    [[nodiscard]] static ChangeSetBundleManifestEntry withPropertyDictionary(const QVariantMap &dictionary);

    [[nodiscard]] const QString &storeIdentifier() const { return m_storeIdentifier; }
    void setStoreIdentifier(const QString &storeIdentifier) { m_storeIdentifier = storeIdentifier; }
    [[nodiscard]] const QString &bundleIdentifier() const { return m_bundleIdentifier; }
    void setBundleIdentifier(const QString &bundleIdentifier) { m_bundleIdentifier = bundleIdentifier; }
    [[nodiscard]] const QSet<QString> &changeSetIdentifiers() const { return m_changeSetIdentifiers; }
    void setChangeSetIdentifiers(const QSet<QString> &identifiers) { m_changeSetIdentifiers = identifiers; }
    [[nodiscard]] ChangeSetBundleScope scope() const { return m_scope; }
    void setScope(ChangeSetBundleScope scope) { m_scope = scope; }

    /// The bundle as the metadata that travels beside it: store, bundle and
    /// the change-set identifiers, in ascending order so that every upload
    /// of the same bundle writes the same list.
    [[nodiscard]] ChangeSetBundleMetadataPayload metadataPayload() const;

    /// Every key; the change-set identifiers as a list in ascending order,
    /// the scope as its raw value.
    [[nodiscard]] QVariantMap propertyDictionary() const;
    /// Takes each value present under its key; the others stay as they are.
    /// A scope raw value that names no scope leaves the scope.
    void setPropertyValues(const QVariantMap &dictionary);
    [[nodiscard]] QString debugDescription() const;

    static QList<ManifestKeyProperty> keyProperties();
    static QStringList primaryKeyProperties();

    /// Equal property dictionaries: every field counts, the scope included.
    friend ONDRIX_LIBRARY_EXPORT bool operator==(const ChangeSetBundleManifestEntry &a, const ChangeSetBundleManifestEntry &b);

private:
    QString m_storeIdentifier;
    QString m_bundleIdentifier;
    QSet<QString> m_changeSetIdentifiers;
    ChangeSetBundleScope m_scope = ChangeSetBundleScope::local;
};

/// A cloud service's record of its change-set bundles, one file per service.
using ChangeSetBundleManifest = Manifest<ChangeSetBundleManifestEntry>;

} // namespace ondrix
