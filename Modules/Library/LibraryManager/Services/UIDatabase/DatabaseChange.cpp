/*
 * Regroups a flat set of property changes by model type and record, then applies them to the
 * managed objects that mirror a store's records. For each known model type, apply fetches the
 * records already mirrored and deletes, merges or inserts record by record. An inserted record may
 * be only partly known, so it is completed from the store and, failing that, given a store
 * identifier derived from its entity. Each object holds its values twice, as a whole dictionary
 * and as separate indexed attributes, and mirror writes both.
 */
#include "LibraryManager/Services/UIDatabase/DatabaseChange.h"
#include <optional>
#include "LibraryManager/Components/BucketManager/Store.h"
#include "LibraryManager/Models/SettingsParts/SettingsParts.h"
#include "LibraryManager/Models/SystemParts/SystemParts.h"
#include "LibraryManager/Services/UIDatabase/UIDatabase.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseModel.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseObjects.h"
#include "Models/DocumentParts.h"
#include "OrvexFoundation/KeyValueStore/ChangeRecord.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "OrvexFoundation/ObjectStore/ManagedObjectContext.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryComparison.h"
#include "OrvexFoundation/PropertyDictionary/PropertyValue.h"
#include "Platform/Values/Value.h"

namespace ondrix {

namespace {

// Tries the document parts, then the settings parts, then the three system types, which match in
// any case: "CalendarEvent" and "calendarevent" give the same entity. None makes apply skip the
// whole model type.
std::optional<QString> entityName(const QString &modelType) {
    if (const auto part = DocumentParts::fromStringValue(modelType))
        return UIDatabaseModel::entityName(*part);
    if (const auto part = SettingsParts::fromStringValue(modelType))
        return UIDatabaseModel::entityName(*part);
    const QString word = modelType.toLower();
    if (word == QLatin1String("contact"))
        return UIDatabaseModel::contact;
    if (word == QLatin1String("calendarevent"))
        return UIDatabaseModel::calendarEvent;
    if (word == QLatin1String("reminder"))
        return UIDatabaseModel::reminder;
    return std::nullopt;
}

bool isNoValue(const QVariant &value) { return !value.isValid() || platform::isNullValue(value); }

/// Writes the dictionary's entries into the attributes of the same names;
/// attributes the dictionary does not mention keep their values.
void mirror(UIDatabaseObject &object, const QVariantMap &properties) {
    // The dictionary is replaced as a whole, so callers updating a record have to pass the merged
    // values and not just the changed ones.
    object.setValue(properties, QStringLiteral("properties"));
    for (const QString &key : object.indexedKeys()) {
        const auto entry = properties.constFind(key);
        if (entry == properties.cend())
            continue;
        // The attribute is emptied with an invalid variant, while the dictionary stored above
        // keeps the placeholder and with it the key.
        object.setValue(orvex::valueRepresentsNil(*entry) ? QVariant() : *entry, key);
    }
}

QString storeIdentifierOf(const orvex::ManagedObject &object) { return object.value(QStringLiteral("storeIdentifier")).toString(); }

/// A new record arrived without all its properties (a partial change):
/// take the latest stored value of each of them.
void readBack(UIDatabaseObject &object, const QString &modelType, const QString &identifier, Store &store) {
    QVariantMap properties;
    // The closing colon ends the identifier: the prefix for record 4 must not also match the keys
    // of record 42.
    const QString prefix = modelType + u':' + identifier + u':';
    for (const orvex::ChangeRecord &record : store.fetchMostRecentChangesMatchingKeyPrefix(prefix)) {
        // A key that does not parse names no property to store the value under.
        const auto key = PropertyChangeIdentifier::withStoreKey(record.key());
        if (!key)
            continue;
        properties.insert(key->property(), record.hasPropertyList() ? record.propertyList() : orvex::nilPlaceholder());
    }
    // This replaces the dictionary written from the change, so the change's own values remain in
    // it only if the store already returns them.
    mirror(object, properties);
}

void repairStoreIdentifier(UIDatabaseObject &object) {
    orvex::Log().trace([&] {
        return QStringLiteral("Encountered a nil store identifier for ") + object.description() + QStringLiteral(", trying to repair");
    });
    // Contacts, calendar events and reminders get "System". Document parts, calendars and system
    // relationships have no value that follows from their entity, so they are only logged. What is
    // left counts as a setting.
    const QString entity = object.entityName();
    if (entity == UIDatabaseModel::contact || entity == UIDatabaseModel::calendarEvent || entity == UIDatabaseModel::reminder) {
        object.setValue(QStringLiteral("System"), QStringLiteral("storeIdentifier"));
    } else if (dynamic_cast<const UIDatabaseDocumentPart *>(&object) == nullptr && entity != UIDatabaseModel::calendar &&
               entity != UIDatabaseModel::systemRelationship) {
        object.setValue(QStringLiteral("Settings"), QStringLiteral("storeIdentifier"));
    } else {
        orvex::Log().warning([&] { return QStringLiteral("Failed to repair nil store identifier for ") + object.description(); });
    }
}

// Only a boolean true counts; a missing entry or a number such as 1 leaves the record alive.
bool isMarkedDeleted(const QVariantMap &changes) {
    const QVariant value = changes.value(QStringLiteral("markedDeleted"));
    return value.typeId() == QMetaType::Bool && value.toBool();
}

} // namespace

DatabaseChange::DatabaseChange(const QHash<PropertyChangeIdentifier, QVariant> &propertyChangeDictionary) {
    for (auto it = propertyChangeDictionary.cbegin(); it != propertyChangeDictionary.cend(); ++it) {
        // The subscript creates the group on first use, so the hash may come in any order: changes
        // to the title and the priority of one record end up in one ValueChange with two entries.
        ModelTypeChange &typeChange = modelTypeChanges[it.key().modelType()];
        typeChange.modelType = it.key().modelType();
        ValueChange &valueChange = typeChange.valueChanges[it.key().identifier()];
        valueChange.identifier = it.key().identifier();
        valueChange.propertyChanges.insert(it.key().property(), isNoValue(it.value()) ? orvex::nilPlaceholder() : it.value());
    }
}

void apply(orvex::ManagedObjectContext &context, const DatabaseChange &change, Store &sourcingFrom) {
    for (const ModelTypeChange &typeChange : change.modelTypeChanges) {
        const QString &modelType = typeChange.modelType;
        const std::optional<QString> entity = entityName(modelType);
        if (!entity) {
            orvex::Log().warning([&] { return QStringLiteral("Unknown modeltype: ") + modelType + QStringLiteral(", skipping..."); });
            continue;
        }
        // One fetch covers all records of the type, instead of one fetch for each record.
        const QStringList identifiers = typeChange.valueChanges.keys();
        QHash<QString, std::shared_ptr<orvex::ManagedObject>> existing;
        for (const auto &object : UIDatabase::managedObjects(context, QStringLiteral("identifier"), identifiers, 0, *entity)) {
            const QString identifier = object->value(QStringLiteral("identifier")).toString();
            if (!existing.contains(identifier))   // the first of the fetch order
                existing.insert(identifier, object);
        }
        for (const ValueChange &valueChange : typeChange.valueChanges) {
            const QString &identifier = valueChange.identifier;
            const auto object = std::dynamic_pointer_cast<UIDatabaseObject>(existing.value(identifier));
            // A record marked deleted that was never mirrored matches none of the branches below,
            // so it is not inserted just to be removed.
            const bool deleted = isMarkedDeleted(valueChange.propertyChanges);
            if (object && deleted) {
                orvex::Log().trace([&] { return QStringLiteral("Deleting ") + modelType + QStringLiteral(" with identifier ") + identifier; });
                context.deleteObject(object);
            } else if (object) {
                const QVariantMap old = object->propertyDictionary();
                // New values go over the held ones: a=1, b=2 changed by b=3 gives a=1, b=3.
                QVariantMap merged = old;
                for (auto it = valueChange.propertyChanges.cbegin(); it != valueChange.propertyChanges.cend(); ++it)
                    merged.insert(it.key(), it.value());
                // Leaves the object untouched when the change brings nothing new.
                if (orvex::dictionariesEqual(merged, old))
                    continue;
                orvex::Log().trace([&] {
                    return QStringLiteral("Updating properties of ") + modelType + QStringLiteral(" with identifier ") + identifier +
                           QStringLiteral(" to value '") + platform::valueDescription(valueChange.propertyChanges) + u'\'';
                });
                mirror(*object, merged);
            } else if (!deleted) {
                orvex::Log().trace([&] {
                    return QStringLiteral("Inserting ") + modelType + QStringLiteral(" with identifier ") + identifier +
                           QStringLiteral(" to value '") + platform::valueDescription(valueChange.propertyChanges) + u'\'';
                });
                const auto inserted = std::dynamic_pointer_cast<UIDatabaseObject>(context.insertNewObject(*entity));
                mirror(*inserted, valueChange.propertyChanges);
                // The record's own identifier, also when the change leaves it out.
                inserted->setValue(identifier, QStringLiteral("identifier"));
                // The order matters from here. A store identifier that is missing or differs is
                // taken as the sign of a partial change, so the store is read first; the
                // entity-based repair only fills a value that is still empty.
                if (storeIdentifierOf(*inserted) != sourcingFrom.identifier())
                    readBack(*inserted, modelType, identifier, sourcingFrom);
                if (storeIdentifierOf(*inserted).isEmpty())
                    repairStoreIdentifier(*inserted);
                // Checks the final value, repaired or not. A mismatch is only logged, and the
                // record stays inserted.
                if (storeIdentifierOf(*inserted) != sourcingFrom.identifier())
                    orvex::Log().error([] {
                        return QStringLiteral("The object's storeIdentifier should be the same as the identifier of the calling store");
                    });
            }
        }
    }
}

} // namespace ondrix
