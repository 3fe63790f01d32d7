#pragma once
#include "OrvexFoundationExport.h"
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>

namespace orvex {

class Predicate;
class SQLiteDatabase;

/// How a store's keys become SQL: each store says which keys it has, how a
/// key is written as a (quoted) column and what a value looks like once
/// stored. Unknown keys and values of the wrong kind throw the store's own
/// error, so nothing a caller passes ever becomes SQL text.
class ORVEX_FOUNDATION_EXPORT PredicateColumns {
public:
    virtual ~PredicateColumns();
    /// The column expression of `key`; throws when the store has no such key.
    [[nodiscard]] virtual QString sqlColumn(const QString &key) const = 0;
    /// `value` as the store keeps it (QString, qint64, double or QByteArray),
    /// an invalid QVariant for nil; throws for a value the key cannot hold.
    [[nodiscard]] virtual QVariant storedValue(const QString &key, const QVariant &value) const = 0;
    /// Whether the key holds text (string comparisons need text).
    [[nodiscard]] virtual bool isStringKey(const QString &key) const = 0;
};

/// A piece of SQL and the values for its `?` parameters, in order.
struct ORVEX_FOUNDATION_EXPORT PredicateSQLFragment {
    QString text;
    QVariantList parameters;
};

/// A boolean SQL expression for a WHERE clause. Every comparison evaluates
/// to true or false (never NULL) where it matters, so that NOT and `!=`
/// treat objects without a value as the in-memory evaluator does. IN lists
/// longer than `longListThreshold` travel as one JSON parameter, so no list
/// runs into SQLite's host-parameter limit. String comparisons with options,
/// and CONTAINS / BEGINSWITH / ENDSWITH / LIKE, call the SQL function that
/// `registerPredicateFunctions` installs.
[[nodiscard]] ORVEX_FOUNDATION_EXPORT PredicateSQLFragment sqlCondition(const Predicate &predicate, const PredicateColumns &columns);

inline constexpr qsizetype longListThreshold = 256;

/// Installs `orvex_string_compare` on the connection.
ORVEX_FOUNDATION_EXPORT void registerPredicateFunctions(SQLiteDatabase &database);

/// Evaluates `predicate` over one object whose stored values `valueForKey`
/// gives (in the form of `PredicateColumns::storedValue`). Validates keys and
/// values exactly as `sqlCondition` does.
template <typename ValueForKey>
[[nodiscard]] ORVEX_FOUNDATION_EXPORT bool evaluatePredicate(const Predicate &predicate, const PredicateColumns &columns,
                                     ValueForKey &&valueForKey);

/// Order of two stored values as SQLite's binary collation orders them:
/// nil, then numbers (by value), then text (by code point), then data.
[[nodiscard]] ORVEX_FOUNDATION_EXPORT int compareStoredValues(const QVariant &a, const QVariant &b);

namespace detail {
class ORVEX_FOUNDATION_EXPORT PredicateRowAccess {
public:
    virtual ~PredicateRowAccess();
    [[nodiscard]] virtual QVariant value(const QString &key) const = 0;
};
[[nodiscard]] ORVEX_FOUNDATION_EXPORT bool evaluate(const Predicate &predicate, const PredicateColumns &columns,
                            const PredicateRowAccess &row);
/// Whether a comparison goes through the shared string function.
[[nodiscard]] ORVEX_FOUNDATION_EXPORT bool usesStringFunction(const Predicate &predicate, const PredicateColumns &columns);
/// Throws for a string comparison on a key that holds no text.
ORVEX_FOUNDATION_EXPORT void requireStringKey(const Predicate &predicate, const PredicateColumns &columns);
/// 0 nil, 1 number, 2 text, 3 data: the groups SQLite orders stored values in.
[[nodiscard]] ORVEX_FOUNDATION_EXPORT int storedValueFamily(const QVariant &value);
} // namespace detail

template <typename ValueForKey>
bool evaluatePredicate(const Predicate &predicate, const PredicateColumns &columns, ValueForKey &&valueForKey) {
    struct Access final : detail::PredicateRowAccess {
        explicit Access(ValueForKey &function) : function(function) {}
        QVariant value(const QString &key) const override { return function(key); }
        ValueForKey &function;
    } access(valueForKey);
    return detail::evaluate(predicate, columns, access);
}

} // namespace orvex
