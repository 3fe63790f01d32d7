/*
 * Reads UI database rows and objects and gathers them by key. fetchParts picks a branch from the
 * receiving kind, looks up store or parent identifiers where it needs them, and calls the fetch
 * methods of the result object. These end in fetchMatching, which runs one keyed query per part
 * kind through the `grouped` overload for its item type and files the items with append. Append
 * fills both the result hash and the key list, and objects reads from both. The queries run inside
 * performAndWait on the context passed in.
 */
#include "LibraryManager/Services/UIDatabase/UIDatabaseFetch.h"
#include <QSet>
#include "LibraryManager/Services/UIDatabase/UIDatabaseModel.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseObject.h"
#include "OrvexFoundation/Core/FatalError.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "OrvexFoundation/ObjectStore/FetchRequest.h"
#include "OrvexFoundation/PropertyDictionary/PropertyValue.h"
#include "OrvexFoundation/ObjectStore/ManagedObject.h"
#include "OrvexFoundation/ObjectStore/ManagedObjectContext.h"
#include "Platform/Values/Value.h"

namespace ondrix {

namespace {

using orvex::FetchRequest;

// Drops repeats and keeps each first occurrence in place: b, a, b becomes b, a. The queries get no
// value twice, and fetchMatching relies on the kept order when it files its groups.
QStringList unique(const QStringList &values) {
    QStringList result;
    QSet<QString> seen;
    for (const QString &value : values) {
        if (!seen.contains(value)) {
            seen.insert(value);
            result.append(value);
        }
    }
    return result;
}

QVariantList identifierValues(const QStringList &values) { return orvex::propertyValue(values).toList(); }

void warnUnexpected(const QVariantMap &row) {
    orvex::Log().warning([&] {
        return QStringLiteral("Unexpected dictionary contents returned in fetchProperties: ") + platform::valueDescription(row);
    });
}

// Fetches two attributes per row and collects the second under the first. `read` turns the raw
// value into a Value or returns nullopt to reject it. A rejected row is logged and skipped, and
// the rest of the fetch goes on.
template <typename Value, typename Read>
QHash<QString, QList<Value>> groupedProperty(orvex::ManagedObjectContext &context, const QString &entityName,
                                             const QString &forKey, const QStringList &values, const QString &property,
                                             Read read) {
    return context.performAndWait([&] {
        FetchRequest request;
        request.entityName = entityName;
        request.predicate = orvex::Predicate::oneOf(forKey, identifierValues(unique(values)));
        request.resultType = FetchRequest::ResultType::dictionaries;
        // The order matters: the visitor below takes values[0] as the key and values[1] as the
        // property.
        request.propertiesToFetch = {forKey, property};
        QHash<QString, QList<Value>> result;
        // Two values of each row: no dictionary is made of it.
        context.visitDictionaryValues(request, [&](const QVariant *values) {
            // This `values` is the row's array and hides the list of key values passed to the
            // function.
            const QVariant &key = values[0];
            const QVariant &value = values[1];
            // The key's type is tested first, so `read` never sees the value of a row that has no
            // string key.
            std::optional<Value> item = key.typeId() == QMetaType::QString ? read(value) : std::nullopt;
            if (!item) {
                // The map is built just for the warning. An invalid variant is left out of it, so
                // a missing attribute shows in the log as a missing entry.
                QVariantMap row;
                if (key.isValid())
                    row.insert(forKey, key);
                if (value.isValid())
                    row.insert(property, value);
                warnUnexpected(row);
                return;
            }
            // The list for a key is made when its first accepted row arrives. A value that matched
            // nothing, or whose rows were all rejected, is therefore absent from the result rather
            // than present with an empty list.
            result[key.toString()].append(std::move(*item));
        });
        return result;
    });
}

} // namespace

namespace UIDatabaseFetching {

// Returns one entry per row, in the order the context delivers them. A null `matching` leaves the
// request without a predicate. Unlike the keyed fetches, this one does not check the type: toMap
// gives an empty map for a value that cannot be converted, so the row still counts.
QList<QVariantMap> fetchProperties(orvex::ManagedObjectContext &context, const QString &entityName,
                                   const orvex::Predicate *matching, const QList<orvex::SortDescriptor> &sortedBy,
                                   qsizetype limitedTo) {
    return context.performAndWait([&] {
        FetchRequest request;
        request.entityName = entityName;
        if (matching)
            request.predicate = *matching;
        request.sortDescriptors = sortedBy;
        request.fetchLimit = limitedTo;
        request.resultType = FetchRequest::ResultType::dictionaries;
        request.propertiesToFetch = {QStringLiteral("properties")};
        QList<QVariantMap> result;
        const QList<QVariantMap> rows = context.fetchDictionaries(request);
        result.reserve(rows.size());
        for (const QVariantMap &row : rows)
            result.append(row.value(QStringLiteral("properties")).toMap());
        return result;
    });
}

// Runs groupedProperty with a reader that accepts nothing but strings.
QHash<QString, QStringList> fetchStringPropertyByKey(orvex::ManagedObjectContext &context, const QString &entityName,
                                                     const QString &forKey, const QStringList &values,
                                                     const QString &property) {
    const auto grouped = groupedProperty<QString>(context, entityName, forKey, values, property,
                                                  [](const QVariant &value) -> std::optional<QString> {
                                                      // The exact type is compared because toString would
                                                      // also convert other types: a number 5 would pass as
                                                      // "5" instead of being reported.
                                                      if (value.typeId() != QMetaType::QString)
                                                          return std::nullopt;
                                                      return value.toString();
                                                  });
    QHash<QString, QStringList> result;
    for (auto it = grouped.cbegin(); it != grouped.cend(); ++it)
        result.insert(it.key(), it.value());
    return result;
}

QHash<QString, QList<QVariantMap>> fetchPropertyDictionariesByKey(orvex::ManagedObjectContext &context,
                                                                  const QString &entityName, const QString &forKey,
                                                                  const QStringList &values) {
    return groupedProperty<QVariantMap>(context, entityName, forKey, values, QStringLiteral("properties"),
                                        [](const QVariant &value) -> std::optional<QVariantMap> {
                                            if (value.typeId() != QMetaType::QVariantMap)
                                                return std::nullopt;
                                            return value.toMap();
                                        });
}

namespace {

// Reduces each key's list to its first row's value: a → [x, y] becomes a → x. The check for an
// empty list comes before front(), which must not be called on one.
QHash<QString, QString> firstValues(const QHash<QString, QStringList> &grouped) {
    QHash<QString, QString> result;
    for (auto it = grouped.cbegin(); it != grouped.cend(); ++it) {
        if (!it.value().isEmpty())
            result.insert(it.key(), it.value().front());
    }
    return result;
}

} // namespace

// Identifiers with no row, or with a store identifier that is not a string, are missing from the
// hash, so it can hold fewer entries than were asked for.
QHash<QString, QString> fetchStoreIdentifiersByIdentifier(orvex::ManagedObjectContext &context, const QString &entityName,
                                                          const QStringList &identifiers) {
    return firstValues(fetchStringPropertyByKey(context, entityName, QStringLiteral("identifier"), identifiers,
                                                QStringLiteral("storeIdentifier")));
}

// The parent attribute differs by entity, so its name is looked up first and then fetched like any
// other string property.
QHash<QString, QString> fetchParentIdentifiersByIdentifier(orvex::ManagedObjectContext &context, const QString &entityName,
                                                           const QStringList &identifiers) {
    const std::optional<QString> parent = UIDatabaseObject::parentKey(context, entityName);
    if (!parent)
        return {};
    return firstValues(fetchStringPropertyByKey(context, entityName, QStringLiteral("identifier"), identifiers, *parent));
}

// Fetches the managed objects themselves, all values in one query, and sorts them into lists by
// key. The returned lists share ownership of the objects.
QHash<QString, QList<std::shared_ptr<orvex::ManagedObject>>>
fetchObjectsByKey(orvex::ManagedObjectContext &context, const QString &entityName, const QString &forKey,
                  const QStringList &values) {
    return context.performAndWait([&] {
        FetchRequest request;
        request.entityName = entityName;
        request.predicate = orvex::Predicate::oneOf(forKey, identifierValues(unique(values)));
        QHash<QString, QList<std::shared_ptr<orvex::ManagedObject>>> result;
        for (const auto &object : context.fetch(request)) {
            // One query answers for all values, so the key is read back from each object to tell
            // which value it matched. An object without a string key is passed over with no
            // warning.
            const QVariant key = object->value(forKey);
            if (key.typeId() == QMetaType::QString)
                result[key.toString()].append(object);
        }
        return result;
    });
}

QHash<QString, QList<std::shared_ptr<orvex::ManagedObject>>>
fetchObjectsByParentKey(orvex::ManagedObjectContext &context, const QString &entityName, const QStringList &values) {
    const std::optional<QString> parent = UIDatabaseObject::parentKey(context, entityName);
    return parent ? fetchObjectsByKey(context, entityName, *parent, values)
                  : QHash<QString, QList<std::shared_ptr<orvex::ManagedObject>>>();
}

QHash<QString, QList<QVariantMap>> fetchPropertyDictionariesByParentKey(orvex::ManagedObjectContext &context,
                                                                        const QString &entityName,
                                                                        const QStringList &values) {
    const std::optional<QString> parent = UIDatabaseObject::parentKey(context, entityName);
    return parent ? fetchPropertyDictionariesByKey(context, entityName, *parent, values)
                  : QHash<QString, QList<QVariantMap>>();
}

} // namespace UIDatabaseFetching

namespace {

// The last parameter is never read. Its pointer type lets fetchMatching choose between the two
// overloads by Item, since return types alone cannot be overloaded.
QHash<QString, QList<std::shared_ptr<orvex::ManagedObject>>> grouped(orvex::ManagedObjectContext &context,
                                                                      const QString &entity, const QString &attribute,
                                                                      const QStringList &values,
                                                                      std::shared_ptr<orvex::ManagedObject> *) {
    return UIDatabaseFetching::fetchObjectsByKey(context, entity, attribute, values);
}

QHash<QString, QList<QVariantMap>> grouped(orvex::ManagedObjectContext &context, const QString &entity,
                                           const QString &attribute, const QStringList &values, QVariantMap *) {
    return UIDatabaseFetching::fetchPropertyDictionariesByKey(context, entity, attribute, values);
}

} // namespace

// Queries each kind in `including` separately and appends what it finds under the matched value.
// Kinds without an entity are skipped, and values that matched nothing add no key. Because append
// extends existing lists, fetching the same kind for the same value twice would list its items
// twice.
template <typename Item>
void UIDatabaseDocumentFetch<Item>::fetchMatching(const QString &attribute, const QStringList &values,
                                                  DocumentParts including) {
    for (const DocumentParts member : including.individualParts()) {
        const std::optional<QString> entity = UIDatabaseModel::entityName(member);
        if (!entity)
            continue;
        // Set afresh for every kind, so the parent attribute found for one is not carried over to
        // the next.
        QString matched = attribute;
        if (matched.isEmpty()) {
            const std::optional<QString> parent = UIDatabaseObject::parentKey(*m_context, *entity);
            if (!parent)
                continue;
            matched = *parent;
        }
        const auto groups = grouped(*m_context, *entity, matched, values, static_cast<Item *>(nullptr));
        // Keys in the order of the values asked for, so results are stable.
        for (const QString &value : unique(values)) {
            // The groups are looked up rather than iterated, because a QHash has no defined order.
            const auto found = groups.constFind(value);
            if (found != groups.constEnd())
                append(value, member, *found);
        }
    }
}

// With an identifier, or when there is just one key, nullopt means that the key or the kind was
// not found. With several keys or none, the result is always a list, possibly empty.
template <typename Item>
std::optional<QList<Item>> UIDatabaseDocumentFetch<Item>::objects(DocumentParts of,
                                                                  const std::optional<QString> &withIdentifier) const {
    if (withIdentifier) {
        const auto group = m_result.constFind(*withIdentifier);
        if (group == m_result.constEnd() || !group->contains(of))
            return std::nullopt;
        return group->value(of);
    }
    if (m_result.size() == 1) {
        const ResultType &only = m_result.cbegin().value();
        if (!only.contains(of))
            return std::nullopt;
        return only.value(of);
    }
    // Keys lacking the kind contribute nothing. With keys d, s and p, where only d holds a
    // document, asking for documents gives d's list alone.
    QList<Item> joined;
    for (const QString &key : m_keys)
        joined.append(m_result.value(key).value(of));
    return joined;
}

// fetchMatching and objects are defined in this file and the header declares these instantiations
// extern, so a further Item type needs a line in both places, and a `grouped` overload too.
template class UIDatabaseDocumentFetch<std::shared_ptr<orvex::ManagedObject>>;
template class UIDatabaseDocumentFetch<QVariantMap>;

// `in` must not be null unless the identifier list is empty. `returnAsFaults` is only stored in
// the fetch object here and changes none of the queries.
template <typename Fetch>
Fetch fetchParts(DocumentParts receiving, const std::shared_ptr<orvex::ManagedObjectContext> &in,
                 const QStringList &withIdentifiers, DocumentParts including, bool returnAsFaults) {
    Fetch fetch(in, returnAsFaults);
    if (withIdentifiers.isEmpty())
        return fetch;
    orvex::ManagedObjectContext &context = *in;
    const QString receivingEntity = UIDatabaseModel::entityName(receiving).value_or(QString());
    // A lambda, so the extra query runs only in branches that need it. Its list may repeat: three
    // notes of one project give that project's identifier three times, and fetchMatching reduces
    // them to one.
    const auto storeIdentifiers = [&] {
        return UIDatabaseFetching::fetchStoreIdentifiersByIdentifier(context, receivingEntity, withIdentifiers).values();
    };
    // Gives section identifiers when paragraphs are received, and paragraph identifiers for
    // people, tags and attachments.
    const auto parentIdentifiers = [&] {
        return UIDatabaseFetching::fetchParentIdentifiersByIdentifier(context, receivingEntity, withIdentifiers).values();
    };
    // One block spans all the queries of the run; the helpers' own performAndWait calls nest
    // inside it.
    context.performAndWait([&] {
        // A document's identifier is what its parts carry as their store identifier, so one
        // attribute finds every kind and all items are filed under the document.
        if (receiving == DocumentParts::document) {
            fetch.fetchObjectsWithStoreIdentifiers(withIdentifiers, including);
        } else if (receiving == DocumentParts::sections) {
            // The document is filed under its own identifier, not under the section's. Callers
            // looking it up by key have to use that one.
            if (including.contains(DocumentParts::document))
                fetch.fetchObjects(storeIdentifiers(), DocumentParts::document);
            if (including.contains(DocumentParts::sections))
                fetch.fetchObjects(withIdentifiers, DocumentParts::sections);
            // These kinds are matched directly by section identifier, with no paragraph query
            // before, and are filed under the section.
            fetch.fetchObjectsWithSectionIdentifiers(withIdentifiers, including.intersection(DocumentParts::forParagraphs));
        } else if (receiving == DocumentParts::paragraphs) {
            // Each level is filed under its own identifier: for paragraph p in section s of
            // document d, asking for all three gives the keys d, s and p.
            if (including.contains(DocumentParts::document))
                fetch.fetchObjects(storeIdentifiers(), DocumentParts::document);
            if (including.contains(DocumentParts::sections))
                fetch.fetchObjects(parentIdentifiers(), DocumentParts::sections);
            if (including.contains(DocumentParts::paragraphs))
                fetch.fetchObjects(withIdentifiers, DocumentParts::paragraphs);
            // These kinds are found through their parent attribute, so they are filed under the
            // paragraph that holds them.
            fetch.fetchObjectsWithParentIdentifiers(
                withIdentifiers, including.intersection(DocumentParts{DocumentParts::people, DocumentParts::tags,
                                                                      DocumentParts::attachments}));
        } else if (receiving == DocumentParts::people || receiving == DocumentParts::tags ||
                   receiving == DocumentParts::attachments) {
            // For people this leaves tags and attachments; asking for either of those is a
            // programming error and is fatal.
            const DocumentParts others = DocumentParts{DocumentParts::people, DocumentParts::tags, DocumentParts::attachments}
                                             .subtracting(receiving);
            if (!including.intersection(others).isEmpty())
                orvex::fatalError(QStringLiteral("A person, tag or attachment has no parts of the other two kinds"));
            if (including.contains(DocumentParts::document))
                fetch.fetchObjects(storeIdentifiers(), DocumentParts::document);
            if (including.contains(DocumentParts::paragraphs))
                fetch.fetchObjects(parentIdentifiers(), DocumentParts::paragraphs);
            if (including.contains(receiving))
                fetch.fetchObjects(withIdentifiers, receiving);
        } else {
            // The branches compare for equality, so a receiving value that combines kinds, such as
            // people with tags, matches none of them and ends here.
            orvex::fatalError(QStringLiteral("Implement in subclass"));
        }
    });
    return fetch;
}

// The template's body is in this file, so callers elsewhere link against these two instantiations;
// another Fetch type needs its own here and in the header.
template ONDRIX_LIBRARY_EXPORT UIDatabaseObjectFetch fetchParts<UIDatabaseObjectFetch>(DocumentParts,
                                                                 const std::shared_ptr<orvex::ManagedObjectContext> &,
                                                                 const QStringList &, DocumentParts, bool);
template ONDRIX_LIBRARY_EXPORT UIDatabasePropertyFetch fetchParts<UIDatabasePropertyFetch>(DocumentParts,
                                                                     const std::shared_ptr<orvex::ManagedObjectContext> &,
                                                                     const QStringList &, DocumentParts, bool);

} // namespace ondrix
