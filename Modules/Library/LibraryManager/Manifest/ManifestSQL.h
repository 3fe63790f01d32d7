#pragma once
#include "OndrixLibraryExport.h"
#include <QList>
#include <QString>
#include <QVariantList>
#include "OrvexFoundation/ObjectStore/PredicateSQL.h"

namespace ondrix {

class ManifestColumns;
class ManifestPredicate;
struct ManifestSortDescriptor;

/// A piece of SQL and the values for its `?` parameters, in order.
using ManifestSQLFragment = orvex::PredicateSQLFragment;

// Turning predicates and sort descriptors into SQL over a set of key
// columns. The table is the caller's; only column names come from here.
// Every property name is looked up in `columns` (an unknown one throws
// ManifestKeyPropertyError) and every value is converted to the column's
// stored form and bound as a parameter (a value of the wrong kind throws as
// well), so nothing a caller passes is ever part of the SQL text.

/// A boolean SQL expression for a WHERE clause.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT ManifestSQLFragment sqlCondition(const ManifestPredicate &predicate, const ManifestColumns &columns);

/// The terms of an ORDER BY clause, "" when there are none.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QString sqlOrdering(const QList<ManifestSortDescriptor> &sortDescriptors,
                                  const ManifestColumns &columns);

} // namespace ondrix
