#pragma once
#include "OrvexFoundationExport.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include "OrvexFoundation/ObjectStore/Predicate.h"
#include "OrvexFoundation/ObjectStore/SortDescriptor.h"

namespace orvex {

/// What a fetch asks for: objects of one entity matching a predicate, in
/// the order of the sort descriptors (then the store's order), at most
/// `fetchLimit` (0: no limit). Dictionary results carry the attributes named
/// in `propertiesToFetch` (all when empty), each row without its nil values;
/// grouping by properties or asking for distinct results drops rows equal
/// to an earlier one. Fetches see the pending changes of the context and
/// its parents, dictionary fetches included.
struct ORVEX_FOUNDATION_EXPORT FetchRequest {
    enum class ResultType { managedObjects, dictionaries };

    QString entityName;
    std::optional<Predicate> predicate;
    QList<SortDescriptor> sortDescriptors;
    qsizetype fetchLimit = 0;
    ResultType resultType = ResultType::managedObjects;
    QStringList propertiesToFetch;
    QStringList propertiesToGroupBy;
    bool returnsDistinctResults = false;
    /// Only a hint in other stores; objects here are always whole.
    bool returnsObjectsAsFaults = true;
    /// Whether the values a dictionary fetch decodes are kept for the next
    /// fetch of the same rows. A read of many rows that nothing reads again
    /// soon (a very large project read once, a slice at a time) asks not to:
    /// kept, its values would stay held whatever the caller gave up, and push
    /// out those of the rows the windows show.
    bool keepsDecodedValues = true;
};

} // namespace orvex
