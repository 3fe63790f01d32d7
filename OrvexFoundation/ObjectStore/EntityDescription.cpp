/*
 * Builds the descriptions of stored entities and refuses bad ones while they are constructed. An
 * EntityDescription checks its names and fills a hash from attribute name to position; lookups by
 * name and addCompoundIndex read that hash, so the attribute list must keep its order afterwards.
 * ManagedObjectModel holds the same kind of hash over its entities. A wrong declaration ends in
 * fatalError, not in an ObjectStoreError that a caller could catch.
 */
#include "OrvexFoundation/ObjectStore/EntityDescription.h"
#include "OrvexFoundation/Core/FatalError.h"
#include "OrvexFoundation/ObjectStore/ManagedObject.h"

namespace orvex {

bool isScalar(AttributeType type) {
    switch (type) {
    case AttributeType::integer16:
    case AttributeType::integer32:
    case AttributeType::integer64:
    case AttributeType::floatingPoint:
    case AttributeType::doublePrecision:
    case AttributeType::boolean:
        return true;
    default:
        return false;
    }
}

namespace {

bool isPlainIdentifier(const QString &name) {
    if (name.isEmpty() || name.front().isDigit())
        return false;
    for (const QChar c : name) {
        // isLetterOrNumber accepts letters of every script, so the ASCII bound is needed as well:
        // "name_2" passes, while "größe" fails at the "ö".
        if (!(c.unicode() < 0x80 && (c.isLetterOrNumber() || c == QLatin1Char('_'))))
            return false;
    }
    return true;
}

} // namespace

EntityDescription::EntityDescription(QString name, QList<AttributeDescription> attributes, Factory factory)
    : m_name(std::move(name)), m_attributes(std::move(attributes)), m_factory(std::move(factory)) {
    // Names become quoted SQL identifiers; keeping them plain keeps that trivially safe.
    if (!isPlainIdentifier(m_name))
        fatalError(QStringLiteral("Entity name is not a plain identifier: ") + m_name);
    for (int index = 0; index < m_attributes.size(); ++index) {
        const QString &attribute = m_attributes.at(index).name;
        // The comparison ignores case, so "PK" and "Pk" are refused just like "pk".
        if (!isPlainIdentifier(attribute) || attribute.compare(QLatin1String("pk"), Qt::CaseInsensitive) == 0)
            fatalError(QStringLiteral("Attribute name is not a plain identifier or is reserved: ") + attribute);
        if (m_indexes.contains(attribute))
            fatalError(QStringLiteral("Attribute listed twice: ") + attribute);
        m_indexes.insert(attribute, index);
    }
}

std::shared_ptr<ManagedObject> EntityDescription::makeObject() const {
    // Without a factory the entity's objects are plain ManagedObjects.
    return m_factory ? m_factory() : std::make_shared<ManagedObject>();
}

void EntityDescription::addCompoundIndex(QStringList attributes) {
    if (attributes.size() < 2)
        fatalError(QStringLiteral("A compound index of ") + m_name + QStringLiteral(" needs two attributes or more"));
    for (const QString &attribute : std::as_const(attributes)) {
        if (!m_indexes.contains(attribute))
            fatalError(QStringLiteral("A compound index names no attribute of ") + m_name + QStringLiteral(": ") + attribute);
    }
    m_compoundIndexes.append(std::move(attributes));
}

QString EntityDescription::indexName(const QStringList &attributes) const {
    return m_name + QLatin1Char('_') + attributes.join(QLatin1Char('_'));
}

ManagedObjectModel::ManagedObjectModel(QList<EntityDescription> entities, int version)
    : m_entities(std::move(entities)), m_version(version) {
    for (qsizetype index = 0; index < m_entities.size(); ++index)
        m_indexes.insert(m_entities.at(index).name(), index);
}

const EntityDescription *ManagedObjectModel::entity(const QString &name) const {
    const auto found = m_indexes.constFind(name);
    // The pointer leads to the element inside m_entities. ManagedObjectContext computes the
    // entity's position from that address, so callers must pass on this element and not a copy of
    // it.
    return found == m_indexes.constEnd() ? nullptr : &m_entities.at(*found);
}

} // namespace orvex
