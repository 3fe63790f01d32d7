#pragma once
#include "OrvexFoundationExport.h"
#include <QString>
#include "OrvexFoundation/ObjectStore/Predicate.h"

namespace orvex {

/// The one string comparison behind every string predicate, in SQL (as the
/// function `orvex_string_compare`, see PredicateSQL) and in memory, so both
/// back ends give the same answers.
///
/// `[c]` folds case (Unicode full case folding), `[d]` removes combining
/// marks after compatibility decomposition ("é" → "e"); both by the one
/// rule every search uses, `platform::foldedForSearch`. LIKE
/// knows only `*` (any run) and `?` (one character); "%" and "_" are plain
/// characters. Ordering compares code points, which is also the order of
/// SQLite's binary collation over UTF-8.
namespace StringMatcher {

/// Folds `text` as `options` ask; the text itself when they ask nothing.
[[nodiscard]] ORVEX_FOUNDATION_EXPORT QString folded(const QString &text, int options);

/// `subject <operator> pattern` after folding both sides.
[[nodiscard]] ORVEX_FOUNDATION_EXPORT bool matches(Predicate::Operator comparisonOperator, int options, const QString &subject,
                           const QString &pattern);

/// <0, 0, >0 by code point.
[[nodiscard]] ORVEX_FOUNDATION_EXPORT int compareCodePoints(QStringView a, QStringView b);

} // namespace StringMatcher

} // namespace orvex
