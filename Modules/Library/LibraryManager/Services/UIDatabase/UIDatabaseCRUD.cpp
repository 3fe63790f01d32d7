/*
 * Reads, writes and deletes the records of the UI database through one managed object context. A
 * write stores the whole property dictionary on the object and copies the indexed attributes
 * beside it. Reads of dictionaries go through UIDatabaseFetching, while upsert and the deletions
 * first find their managed objects by identifier. upsert and deleteObject do their work inside
 * performAndWait on the context.
 */
#include "LibraryManager/Services/UIDatabase/UIDatabase.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseFetch.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseModel.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseObject.h"
#include "OrvexFoundation/Core/FatalError.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "OrvexFoundation/ObjectStore/FetchRequest.h"
#include "OrvexFoundation/ObjectStore/ManagedObjectContext.h"
#include "OrvexFoundation/ObjectStore/ObjectStoreError.h"
#include "OrvexFoundation/PropertyDictionary/PropertyValue.h"
#include "Platform/Values/Value.h"

namespace ondrix {

namespace {

// The IN predicate takes its values as a list of variants, so the strings are converted first.
QVariantList variantList(const QStringList &values) { return orvex::propertyValue(values).toList(); }

/// Sets `properties` and every indexed attribute the dictionary holds (nil
/// when its value stands for nil); attributes it lacks keep their values.
void write(UIDatabaseObject &object, const QVariantMap &dictionary) {
    // The full dictionary is kept here, so keys without an indexed attribute are stored as well.
    object.setValue(dictionary, QStringLiteral("properties"));
    for (const QString &key : object.indexedKeys()) {
        const auto found = dictionary.constFind(key);
        if (found == dictionary.constEnd())
            continue;
        object.setValue(orvex::valueRepresentsNil(*found) ? QVariant() : *found, key);
    }
}

} // namespace

QHash<QString, QVariantMap> UIDatabase::propertyDictionaries(const QString &entityName, const QStringList &identifiers) {
    QHash<QString, QVariantMap> result;
    if (identifiers.isEmpty())
        return result;
    const auto grouped = UIDatabaseFetching::fetchPropertyDictionariesByKey(*m_context, entityName,
                                                                            QStringLiteral("identifier"), identifiers);
    // An identifier with no dictionaries gets no entry, so a missing record shows as an absent key
    // and not as an empty dictionary.
    for (auto it = grouped.cbegin(); it != grouped.cend(); ++it) {
        if (!it.value().isEmpty())
            result.insert(it.key(), it.value().front());   // duplicates: the first fetched wins
    }
    return result;
}

QList<QVariantMap> UIDatabase::propertyDictionaries(const QString &entityName, const orvex::Predicate *matching,
                                                    const QList<orvex::SortDescriptor> &sortedBy, qsizetype limitedTo) {
    return UIDatabaseFetching::fetchProperties(*m_context, entityName, matching, sortedBy, limitedTo);
}

void UIDatabase::upsert(const QString &entityName, const QVariantMap &propertyDictionary) {
    // Checked before the context is used. Only the presence of the key is tested, not its value.
    if (propertyDictionary.isEmpty() || !propertyDictionary.contains(QStringLiteral("storeIdentifier")))
        orvex::fatalError(QStringLiteral("A record written to the UI database needs a store identifier: ") +
                          platform::valueDescription(propertyDictionary));
    const QString identifier = propertyDictionary.value(QStringLiteral("identifier")).toString();
    m_context->performAndWait([&] {
        // At most one object is fetched: a match is updated in place, and no match leads to an
        // insert.
        const QList<std::shared_ptr<orvex::ManagedObject>> existing =
            managedObjects(*m_context, QStringLiteral("identifier"), {identifier}, 1, entityName);
        // This stands before the insert, so a refused entity leaves no new object behind in the
        // context.
        if (entityName == UIDatabaseModel::viewState)
            throw orvex::ObjectStoreError(orvex::ObjectStoreError::invalidRequest,
                                          QStringLiteral("Entity %1 holds no mirrored records").arg(entityName));
        auto object = std::dynamic_pointer_cast<UIDatabaseObject>(
            existing.isEmpty() ? m_context->insertNewObject(entityName) : existing.front());
        // A new object has no earlier dictionary worth comparing, so it is written straight away.
        if (existing.isEmpty()) {
            write(*object, propertyDictionary);
            return;
        }
        // A record whose dictionary is equal is not written again, so repeating an upsert with the
        // same data changes nothing.
        if (!platform::dictionariesEqual(object->propertyDictionary(), propertyDictionary))
            write(*object, propertyDictionary);
    });
}

void UIDatabase::deleteObject(const QString &entityName, const QString &identifier, DocumentParts parts,
                              const QString &valueDescription) {
    // A record that is already gone is logged as a warning and the deletion ends normally, so
    // deleting twice does not raise an error from here.
    const auto missing = [&] {
        orvex::Log().warning([&] {
            return QStringLiteral("Object ") + valueDescription +
                   QStringLiteral(" can no longer be found in the UIDatabase (might already have been deleted), skipping...");
        });
    };
    m_context->performAndWait([&] {
        // Without parts only the object with this identifier is deleted, and nothing is fetched
        // for its children.
        if (parts.isEmpty()) {
            const auto objects = managedObjects(*m_context, QStringLiteral("identifier"), {identifier}, 1, entityName);
            if (objects.isEmpty())
                return missing();
            m_context->deleteObject(objects.front());
            m_context->processPendingChanges();
            return;
        }
        // fetchParts starts from a part, not an entity name, so the name is mapped back by trying
        // each part. If several parts had the same entity, the last would be used; if none
        // matches, the value stays empty.
        DocumentParts receiving;
        for (const DocumentParts member : DocumentParts::all.individualParts()) {
            if (UIDatabaseModel::entityName(member) == entityName)
                receiving = member;
        }
        const UIDatabaseObjectFetch fetch = fetchParts<UIDatabaseObjectFetch>(receiving, m_context, {identifier}, parts, true);
        const auto group = fetch.result().constFind(identifier);
        if (group == fetch.result().constEnd())
            return missing();
        // The group holds one list of objects for each kind fetched, and the objects of all these
        // lists are deleted.
        for (const auto &objects : *group) {
            for (const auto &object : objects)
                m_context->deleteObject(object);
        }
        // Called once after the loops, so the pending deletions are processed together and not one
        // by one.
        m_context->processPendingChanges();
    });
}

QList<std::shared_ptr<orvex::ManagedObject>> UIDatabase::managedObjects(orvex::ManagedObjectContext &context,
                                                                        const QString &whereKey, const QStringList &isIn,
                                                                        qsizetype limit, const QString &entityName) {
    // upsert and deleteObject call this from inside their own performAndWait block, so the context
    // has to allow nested calls.
    return context.performAndWait([&] {
        orvex::FetchRequest request;
        request.entityName = entityName;
        request.predicate = orvex::Predicate::withFormat(QStringLiteral("%K IN %@"), {whereKey, variantList(isIn)});
        // Callers that need a single record pass 1; deleteCalendarEventObjects passes 0 because it
        // is after every match.
        request.fetchLimit = limit;
        return context.fetch(request);
    });
}

void UIDatabase::deleteCalendarEventObjects(const QStringList &withIdentifiers) {
    // Going through a set drops repeated identifiers, so the predicate holds each one once. The
    // order is lost, which does not matter for a deletion.
    const QStringList identifiers(QSet<QString>(withIdentifiers.begin(), withIdentifiers.end()).values());
    for (const auto &object : managedObjects(*m_context, QStringLiteral("identifier"), identifiers, 0,
                                             UIDatabaseModel::calendarEvent))
        m_context->deleteObject(object);
    m_context->processPendingChanges();
}

} // namespace ondrix
