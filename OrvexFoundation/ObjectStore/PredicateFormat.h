#pragma once
#include "OrvexFoundationExport.h"
#include <QString>
#include <QVariantList>
#include "OrvexFoundation/Core/Error.h"

namespace orvex {

class Predicate;

/// Text that is not a predicate format, or arguments that do not fit it.
class ORVEX_FOUNDATION_EXPORT PredicateFormatError : public Error {
public:
    PredicateFormatError(QString message, qsizetype position);
    [[nodiscard]] qsizetype position() const { return m_position; }

private:
    qsizetype m_position;
};

/// Reads the predicate format that the system's callers write:
///   comparisons  key == value, =, !=, <>, <, <=, =<, >, >=, =>
///   strings      CONTAINS, BEGINSWITH, ENDSWITH, LIKE, each with [c], [d] or [cd]
///   lists        key IN %@ or key IN {value, …}
///   nil          key == nil, key != nil (also NULL)
///   constants    TRUEPREDICATE, FALSEPREDICATE; values TRUE/YES, FALSE/NO,
///                numbers, quoted strings
///   logic        AND/&&, OR/||, NOT/!, parentheses
/// `%K` takes a key name from the arguments and `%@` a value, in order; a
/// key name is only ever a name, so nothing in an argument can change what
/// the predicate means. Keywords are case-insensitive.
[[nodiscard]] ORVEX_FOUNDATION_EXPORT Predicate parsePredicateFormat(const QString &format, const QVariantList &arguments = {});

} // namespace orvex
