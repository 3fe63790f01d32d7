#pragma once
#include "OndrixLibraryExport.h"
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <optional>
#include "LibraryManager/Manifest/ManifestKeyProperty.h"

namespace ondrix {

/// The columns a manifest query may name: the key properties of an entry
/// type, in their declared order. Every property name that a predicate or
/// sort descriptor carries is looked up here, and the SQL uses the name found
/// here, never the caller's text.
class ONDRIX_LIBRARY_EXPORT ManifestColumns {
public:
    /// Key property names come from code and must be plain identifiers
    /// (a letter, then letters, digits or "_"), each at most once, and none
    /// of `reservedNames`; anything else is a programming error that stops
    /// the process.
    explicit ManifestColumns(QList<ManifestKeyProperty> keyProperties, const QStringList &reservedNames = {});

    [[nodiscard]] const QList<ManifestKeyProperty> &keyProperties() const { return m_keyProperties; }
    [[nodiscard]] bool contains(const QString &name) const { return m_indexByName.contains(name); }

    /// The key property of that name; throws ManifestKeyPropertyError
    /// (unknownProperty) for any other name.
    [[nodiscard]] const ManifestKeyProperty &keyProperty(const QString &name) const;

    /// The value a column of `type` stores for `value`: an invalid QVariant
    /// (SQL NULL) for a value that stands for nil; qint64 for integers (any
    /// number with an integral value in the column's range) and Booleans
    /// (0 or 1, from bool only); QString for strings; double seconds since
    /// the reference date for dates (QDateTime). None when the value is of
    /// another kind: kinds are kept apart, so "1" never matches 1.
    [[nodiscard]] static std::optional<QVariant> storedValue(const QVariant &value, ManifestAttributeType type);

    /// As above for the named key property; throws ManifestKeyPropertyError
    /// for an unknown name or a value of the wrong kind.
    [[nodiscard]] QVariant storedValue(const QString &name, const QVariant &value) const;

    /// An identifier in SQL quotes. Only for names checked by this class.
    [[nodiscard]] static QString quoted(const QString &identifier);

private:
    QList<ManifestKeyProperty> m_keyProperties;
    QHash<QString, qsizetype> m_indexByName;
};

} // namespace ondrix
