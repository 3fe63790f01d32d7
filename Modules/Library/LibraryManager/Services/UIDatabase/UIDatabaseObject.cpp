/*
 * Gives records of the UI database their identity and reads their properties dictionary. A new
 * record gets one identifier, written both to its column and into properties, so the two agree
 * from the start. Attribute names are taken from the entity description, so a column added to the
 * model is picked up here without a change.
 */
#include "LibraryManager/Services/UIDatabase/UIDatabaseObject.h"
#include "Models/DocumentPart.h"
#include "OrvexFoundation/ObjectStore/EntityDescription.h"
#include "OrvexFoundation/ObjectStore/ManagedObjectContext.h"

namespace ondrix {

void UIDatabaseObject::awakeFromInsert() {
    orvex::ManagedObject::awakeFromInsert();
    const QString identifier = newRecordIdentifier();
    setValue(identifier, QStringLiteral("identifier"));
    setValue(QVariantMap{{QStringLiteral("identifier"), identifier}}, QStringLiteral("properties"));
}

void UIDatabaseObject::setNilValueForKey(const QString &) {}

// Takes in each attribute except properties, whether or not the database indexes it. The list is
// built on first use and kept, so later changes to the entity would not show.
const QStringList &UIDatabaseObject::indexedKeys() const {
    if (!m_indexedKeys) {
        QStringList keys;
        for (const orvex::AttributeDescription &attribute : entity().attributes()) {
            if (attribute.name != QLatin1String("properties"))
                keys.append(attribute.name);
        }
        m_indexedKeys = std::move(keys);
    }
    return *m_indexedKeys;
}

QVariantMap UIDatabaseObject::propertyDictionary() const { return value(QStringLiteral("properties")).toMap(); }

std::optional<QVariantMap> UIDatabaseObject::committedPropertyDictionary() const {
    const QVariant committed = committedValue(QStringLiteral("properties"));
    // No result means there is no committed map; a committed empty map is returned as such.
    if (committed.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return committed.toMap();
}

// Yields the first attribute marked isParent, such as parentIdentifier for a tag. An unknown
// entity and one without a mark both give no result.
std::optional<QString> UIDatabaseObject::parentKey(const orvex::ManagedObjectContext &context, const QString &entityName) {
    const orvex::EntityDescription *entity = context.model().entity(entityName);
    if (!entity)
        return std::nullopt;
    for (const orvex::AttributeDescription &attribute : entity->attributes()) {
        if (attribute.userInfo.contains(QStringLiteral("isParent")))
            return attribute.name;
    }
    return std::nullopt;
}

} // namespace ondrix
