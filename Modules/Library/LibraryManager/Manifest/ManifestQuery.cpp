/*
 * Collects required values, sort descriptors and a limit, and turns them into a fetch request. The
 * chained setters change this query in place and return it. Requirements sit in one map keyed by
 * property, with single values and lists side by side, and predicate() tells them apart by the
 * type of the stored value. primaryKeyQuery() fills a query by the same route from an entry's
 * dictionary.
 */
#include "LibraryManager/Manifest/ManifestQuery.h"
#include <QMetaType>
#include "OrvexFoundation/Logging/Logger.h"

namespace ondrix {

ManifestQuery &ManifestQuery::require(const QVariant &value, const QString &property) {
    // Inserting under an existing key overwrites it, so two requirements on one property never
    // combine: requiring "a" and then "b" leaves only "b".
    m_requiredValuesByPropertyName.insert(property, value);
    return *this;
}

ManifestQuery &ManifestQuery::requireOneOfTheseValues(const QVariantList &values, const QString &property) {
    // The list is stored as one QVariant of list type, the mark by which predicate() later chooses
    // one-of.
    m_requiredValuesByPropertyName.insert(property, values);
    return *this;
}

ManifestQuery &ManifestQuery::requireOneOfTheseValues(const QStringList &values, const QString &property) {
    QVariantList list;
    list.reserve(values.size());
    for (const QString &value : values)
        list.append(value);
    return requireOneOfTheseValues(list, property);
}

ManifestQuery &ManifestQuery::sort(const QString &property, bool ascending) {
    m_sortDescriptors.append(ManifestSortDescriptor{property, ascending});
    return *this;
}

ManifestQuery &ManifestQuery::limitTo(qsizetype limit) {
    m_limit = limit;
    return *this;
}

ManifestPredicate ManifestQuery::predicate() const {
    QList<ManifestPredicate> requirements;
    requirements.reserve(m_requiredValuesByPropertyName.size());
    // The map iterates in key order, so the terms come out sorted by property name, whatever the
    // order of the require calls.
    for (auto requirement = m_requiredValuesByPropertyName.cbegin(); requirement != m_requiredValuesByPropertyName.cend();
         ++requirement) {
        const QVariant &value = requirement.value();
        const int type = value.typeId();
        // An empty list also takes this branch and yields a one-of without values, which matches
        // nothing.
        if (type == QMetaType::QVariantList || type == QMetaType::QStringList)
            requirements.append(ManifestPredicate::oneOf(requirement.key(), value.toList()));
        else
            requirements.append(ManifestPredicate::equalTo(requirement.key(), value));
    }
    return ManifestPredicate::andPredicate(requirements);
}

ManifestFetchRequest ManifestQuery::fetchRequest() const {
    return ManifestFetchRequest{predicate(), m_sortDescriptors, m_limit};
}

ManifestQuery ManifestQuery::primaryKeyQuery(const QVariantMap &propertyDictionary,
                                             const QStringList &primaryKeyProperties) {
    ManifestQuery query;
    for (const QString &name : primaryKeyProperties) {
        const auto found = propertyDictionary.constFind(name);
        if (found != propertyDictionary.cend()) {
            // A key that is present with a nil value counts as found and asks for entries without
            // a value there.
            query.require(found.value(), name);
        } else {
            ORVEX_LOG_ERROR(QStringLiteral("Did not find property ") + name +
                            QStringLiteral(" in propertyDictionary while building query"));
            // Leaving the property out would widen the query to every entry
            // that shares the other key values.
            query.requireOneOfTheseValues(QVariantList(), name);
        }
    }
    return query;
}

} // namespace ondrix
