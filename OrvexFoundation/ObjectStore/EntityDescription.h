#pragma once
#include "OrvexFoundationExport.h"
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>

namespace orvex {

class ManagedObject;

enum class AttributeType {
    string,
    integer16,
    integer32,
    integer64,
    floatingPoint,   ///< 32-bit float
    doublePrecision,
    boolean,
    date,            ///< QDateTime, kept as seconds since 2001-01-01 UTC
    binary,          ///< QByteArray
    transformable,   ///< any value, kept in the lossless value codec
};

/// Scalars: the kinds to which a nil write means "no change" for objects
/// that say so (see ManagedObject::setNilValueForKey).
[[nodiscard]] ORVEX_FOUNDATION_EXPORT bool isScalar(AttributeType type);

struct ORVEX_FOUNDATION_EXPORT AttributeDescription {
    QString name;
    AttributeType type = AttributeType::string;
    bool isOptional = true;
    bool isIndexed = false;
    QVariantMap userInfo;
};

/// One kind of stored object: its ordered attributes and the class its
/// objects are made of. Declared in code; the store makes one table of it.
class ORVEX_FOUNDATION_EXPORT EntityDescription {
public:
    using Factory = std::function<std::shared_ptr<ManagedObject>()>;

    EntityDescription(QString name, QList<AttributeDescription> attributes, Factory factory = {});

    [[nodiscard]] const QString &name() const { return m_name; }
    [[nodiscard]] const QList<AttributeDescription> &attributes() const { return m_attributes; }
    /// The attribute's position, -1 when the entity has none of that name.
    [[nodiscard]] int indexOf(const QString &attribute) const { return m_indexes.value(attribute, -1); }
    [[nodiscard]] const AttributeDescription &attribute(int index) const { return m_attributes.at(index); }
    [[nodiscard]] std::shared_ptr<ManagedObject> makeObject() const;

    /// An index over several attributes, in that order, for queries that
    /// filter on the first ones and read or sort on the next: SQLite then
    /// answers them from the index alone, without a lookup of each row.
    /// A file made before gets it when it is next opened.
    void addCompoundIndex(QStringList attributes);
    [[nodiscard]] const QList<QStringList> &compoundIndexes() const { return m_compoundIndexes; }
    /// The name of the table's index over `attributes`: "Entity_a_b".
    [[nodiscard]] QString indexName(const QStringList &attributes) const;

private:
    QString m_name;
    QList<AttributeDescription> m_attributes;
    QHash<QString, int> m_indexes;
    QList<QStringList> m_compoundIndexes;
    Factory m_factory;
};

/// The entities of one store and the model version kept in its file.
class ORVEX_FOUNDATION_EXPORT ManagedObjectModel {
public:
    ManagedObjectModel(QList<EntityDescription> entities, int version);

    [[nodiscard]] const QList<EntityDescription> &entities() const { return m_entities; }
    /// Null when the model has no entity of that name.
    [[nodiscard]] const EntityDescription *entity(const QString &name) const;
    [[nodiscard]] int version() const { return m_version; }

private:
    QList<EntityDescription> m_entities;
    QHash<QString, qsizetype> m_indexes;
    int m_version;
};

} // namespace orvex
