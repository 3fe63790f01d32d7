#pragma once
#include "OndrixLibraryExport.h"
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>
#include <type_traits>
#include "LibraryManager/Manifest/ManifestKeyProperty.h"

namespace ondrix {

/// What a row of the mirror manifest records. The service writes only
/// `document`; the other kinds belong to the stored format.
enum class MirrorServiceManifestEntryType { document, smartOverview, category, categoryRelationship };

[[nodiscard]] ONDRIX_LIBRARY_EXPORT QString rawValue(MirrorServiceManifestEntryType type);
[[nodiscard]] ONDRIX_LIBRARY_EXPORT std::optional<MirrorServiceManifestEntryType> fromRawValue(std::type_identity<MirrorServiceManifestEntryType>,
                                                                         const QString &rawValue);

enum class MirrorServiceManifestEntryProperty { identifier, mirror, type, path, checksum, extensibleProperties };

[[nodiscard]] ONDRIX_LIBRARY_EXPORT QString rawValue(MirrorServiceManifestEntryProperty key);
[[nodiscard]] ONDRIX_LIBRARY_EXPORT std::optional<MirrorServiceManifestEntryProperty>
ONDRIX_LIBRARY_EXPORT fromRawValue(std::type_identity<MirrorServiceManifestEntryProperty>, const QString &rawValue);

/// One row of "Mirrors.db": which file of which mirror a project went to or
/// came from, and the SHA-1 of that file's content at that moment. A row is
/// identified by the pair (project identifier, mirror identifier).
class ONDRIX_LIBRARY_EXPORT MirrorServiceManifestEntry {
public:
    using Property = MirrorServiceManifestEntryProperty;

    /// Five empty texts, no extensible properties.
    MirrorServiceManifestEntry() = default;
    [[nodiscard]] static MirrorServiceManifestEntry withPropertyDictionary(const QVariantMap &dictionary);

    [[nodiscard]] const QString &mirror() const { return m_mirror; }
    void setMirror(const QString &mirror) { m_mirror = mirror; }
    [[nodiscard]] const QString &identifier() const { return m_identifier; }
    void setIdentifier(const QString &identifier) { m_identifier = identifier; }
    /// The raw value of a MirrorServiceManifestEntryType.
    [[nodiscard]] const QString &type() const { return m_type; }
    void setType(const QString &type) { m_type = type; }
    /// The file's URL in its encoded text form.
    [[nodiscard]] const QString &path() const { return m_path; }
    void setPath(const QString &path) { m_path = path; }
    [[nodiscard]] const QString &checksum() const { return m_checksum; }
    void setChecksum(const QString &checksum) { m_checksum = checksum; }
    /// A binary property list of further facts about the row; absent for a
    /// plain record.
    [[nodiscard]] const std::optional<QByteArray> &extensibleProperties() const { return m_extensibleProperties; }
    void setExtensibleProperties(const std::optional<QByteArray> &data) { m_extensibleProperties = data; }

    /// The six keys; "extensibleProperties" only when present.
    [[nodiscard]] QVariantMap propertyDictionary() const;
    /// Texts read as texts, the data as data; anything else keeps the field.
    void setPropertyValues(const QVariantMap &dictionary);
    [[nodiscard]] QString debugDescription() const;

    /// "identifier" and "mirror" as indexed text columns.
    static QList<ManifestKeyProperty> keyProperties();
    static QStringList primaryKeyProperties();

    friend ONDRIX_LIBRARY_EXPORT bool operator==(const MirrorServiceManifestEntry &a, const MirrorServiceManifestEntry &b);

private:
    QString m_mirror;
    QString m_identifier;
    QString m_type;
    QString m_path;
    QString m_checksum;
    std::optional<QByteArray> m_extensibleProperties;
};

} // namespace ondrix
