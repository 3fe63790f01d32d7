#pragma once
#include "OndrixLibraryExport.h"
#include <QString>
#include <QVariantMap>
#include <optional>
#include <type_traits>
#include "LibraryManager/Models/SystemParts/SystemParts.h"
#include "Platform/Dates/Date.h"

namespace ondrix {

/// The keys of a system relationship's property dictionary, in key order
/// (which is not the field order).
enum class SystemRelationshipProperty {
    identifier,
    type,
    localIdentifier,
    externalIdentifier,
    storeIdentifier,
    creationDate,
    markedDeleted,
};
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QString rawValue(SystemRelationshipProperty key);
[[nodiscard]] ONDRIX_LIBRARY_EXPORT std::optional<SystemRelationshipProperty> fromRawValue(std::type_identity<SystemRelationshipProperty>,
                                                                     const QString &rawValue);

/// Pairs the local and the external identifier of one item of a kind of
/// system part, with the moment the pair was recorded. Names no device. A
/// plain value.
class ONDRIX_LIBRARY_EXPORT SystemRelationship {
public:
    /// A fresh identifier, store "System", no kind and the present moment.
    SystemRelationship();

    [[nodiscard]] static SystemRelationship withPropertyDictionary(const QVariantMap &dictionary);

    [[nodiscard]] QString identifier() const { return m_identifier; }
    void setIdentifier(const QString &identifier) { m_identifier = identifier; }
    [[nodiscard]] QString storeIdentifier() const { return m_storeIdentifier; }
    void setStoreIdentifier(const QString &storeIdentifier) { m_storeIdentifier = storeIdentifier; }
    /// The kind as the raw value of a `SystemParts` value; any integer is kept.
    [[nodiscard]] std::optional<qint64> type() const { return m_type; }
    void setType(const std::optional<qint64> &type) { m_type = type; }
    [[nodiscard]] std::optional<QString> localIdentifier() const { return m_localIdentifier; }
    void setLocalIdentifier(const std::optional<QString> &localIdentifier) { m_localIdentifier = localIdentifier; }
    [[nodiscard]] std::optional<QString> externalIdentifier() const { return m_externalIdentifier; }
    void setExternalIdentifier(const std::optional<QString> &externalIdentifier) {
        m_externalIdentifier = externalIdentifier;
    }
    [[nodiscard]] platform::Date creationDate() const { return m_creationDate; }
    void setCreationDate(platform::Date creationDate) { m_creationDate = creationDate; }
    [[nodiscard]] bool markedDeleted() const { return m_markedDeleted; }
    void setMarkedDeleted(bool markedDeleted) { m_markedDeleted = markedDeleted; }

    /// `type` as an option set. None when the record has no type: a new
    /// record, or one read from a dictionary without it (older and synced
    /// records may lack the key), so callers must decide what such a pair
    /// stands for.
    [[nodiscard]] std::optional<SystemParts> systemPart() const;
    /// Stores the set's raw value in `type`.
    void setSystemPart(SystemParts systemPart);

    [[nodiscard]] QVariantMap propertyDictionary() const;
    void setPropertyValues(const QVariantMap &dictionary);

    /// "SystemRelationship - SystemParts(rawValue: 8): 'Optional("L")' <-> nil."
    /// with the kind written "nil" when the record has none.
    [[nodiscard]] QString description() const;
    [[nodiscard]] QString debugDescription() const;

    friend ONDRIX_LIBRARY_EXPORT bool operator==(const SystemRelationship &a, const SystemRelationship &b);
    /// Creation date, then identifier.
    friend ONDRIX_LIBRARY_EXPORT bool operator<(const SystemRelationship &a, const SystemRelationship &b);
    friend bool operator>(const SystemRelationship &a, const SystemRelationship &b) { return b < a; }
    friend bool operator<=(const SystemRelationship &a, const SystemRelationship &b) { return !(b < a); }
    friend bool operator>=(const SystemRelationship &a, const SystemRelationship &b) { return !(a < b); }

private:
    QString m_identifier;
    QString m_storeIdentifier;
    std::optional<qint64> m_type;
    std::optional<QString> m_localIdentifier;
    std::optional<QString> m_externalIdentifier;
    platform::Date m_creationDate;
    bool m_markedDeleted = false;
};

[[nodiscard]] ONDRIX_LIBRARY_EXPORT size_t qHash(const SystemRelationship &relationship, size_t seed = 0);

} // namespace ondrix
