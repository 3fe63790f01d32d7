/*
 * Runs a predicate, sort and limit against one entity and returns just the identifiers, so that
 * callers can load the full records by identifier afterwards.
 */
#include "LibraryManager/Services/UIDatabase/UIDatabaseQuerySupport.h"
#include "OrvexFoundation/ObjectStore/FetchRequest.h"
#include "OrvexFoundation/ObjectStore/ManagedObjectContext.h"

namespace ondrix {

namespace UIDatabaseQuerySupport {

QStringList identifiersMatching(UIDatabase &database, const QString &entityName,
                                const std::optional<orvex::Predicate> &matching,
                                const QList<orvex::SortDescriptor> &sortedBy, qsizetype limitedTo) {
    orvex::FetchRequest request;
    request.entityName = entityName;
    request.predicate = matching;
    request.sortDescriptors = sortedBy;
    request.fetchLimit = limitedTo;
    // Dictionary rows carry the one attribute named below, so no managed objects have to be handed
    // out for a mere list of identifiers.
    request.resultType = orvex::FetchRequest::ResultType::dictionaries;
    request.propertiesToFetch = {QStringLiteral("identifier")};
    QStringList identifiers;
    for (const QVariantMap &row : database.managedObjectContext()->fetchDictionaries(request)) {
        const QVariant identifier = row.value(QStringLiteral("identifier"));
        // A row whose identifier is null or not a string is skipped, so the list can be shorter
        // than the number of rows fetched.
        if (identifier.typeId() == QMetaType::QString)
            identifiers.append(identifier.toString());
    }
    return identifiers;
}

} // namespace UIDatabaseQuerySupport

} // namespace ondrix
