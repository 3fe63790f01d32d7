#pragma once
#include "OndrixLibraryExport.h"
#include <QString>
#include <optional>

namespace ondrix {

/// The parsed form of a record key: the model type of a record, the record's
/// identifier and the name of one of its properties. A store holds every
/// property of every record under its own key, the three parts joined by ":"
/// ("Section:S1:title"), without escaping, so none of the parts may contain
/// ":": a key of more than three parts cannot be parsed back and the record
/// written under it would never reach the services.
class ONDRIX_LIBRARY_EXPORT PropertyChangeIdentifier {
public:
    /// Takes the parts unchanged, without checking them.
    PropertyChangeIdentifier(QString modelType, QString identifier, QString property);

    /// The parts of a record key; none, with an error logged, when the key
    /// does not split into exactly three parts at its ":" separators. Empty
    /// parts count: "Document::title" has an empty identifier.
    [[nodiscard]] static std::optional<PropertyChangeIdentifier> withStoreKey(const QString &storeKey);

    [[nodiscard]] const QString &modelType() const { return m_modelType; }
    [[nodiscard]] const QString &identifier() const { return m_identifier; }
    [[nodiscard]] const QString &property() const { return m_property; }

    /// "<modelType>:<identifier>:<property>"; for every key that parses,
    /// the key itself.
    [[nodiscard]] QString storeKey() const;

    /// True when no part contains ":", that is when `storeKey()` parses back
    /// into these parts.
    [[nodiscard]] bool isWellFormed() const;

    friend bool operator==(const PropertyChangeIdentifier &, const PropertyChangeIdentifier &) = default;

private:
    QString m_modelType;
    QString m_identifier;
    QString m_property;
};

[[nodiscard]] ONDRIX_LIBRARY_EXPORT size_t qHash(const PropertyChangeIdentifier &identifier, size_t seed = 0);

} // namespace ondrix
