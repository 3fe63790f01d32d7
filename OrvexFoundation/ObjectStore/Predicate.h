#pragma once
#include "OrvexFoundationExport.h"
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <memory>

namespace orvex {

/// A filter over the attributes of stored objects: comparisons of one key
/// with a value, membership in a list, string matching, and AND / OR / NOT.
/// One tree serves every store that filters (the object store and the
/// manifests); each compiles it to bound SQL (PredicateSQL) and evaluates it
/// in memory (PredicateEvaluator) with the same results.
///
/// Nil (an invalid QVariant or the null object) means "no value": `== nil`
/// matches objects without a value, `!= nil` those with one, `!=` a value
/// also matches objects without one, and an ordering or string comparison
/// with nil on either side matches nothing.
class ORVEX_FOUNDATION_EXPORT Predicate {
public:
    enum class Kind {
        constant,      ///< matches every object or none
        comparison,    ///< key <operator> value
        oneOf,         ///< key IN values; an empty list matches nothing
        conjunction,   ///< AND of the subpredicates; of none, every object
        disjunction,   ///< OR of the subpredicates; of none, no object
        negation,      ///< NOT of the one subpredicate
    };
    enum class Operator {
        equalTo,
        notEqualTo,
        lessThan,
        lessThanOrEqualTo,
        greaterThan,
        greaterThanOrEqualTo,
        contains,
        beginsWith,
        endsWith,
        like,   ///< `*` any run of characters, `?` one character; nothing else is special
    };
    /// String comparison options, the `[c]` and `[d]` of the format.
    enum Option : int { caseInsensitive = 1, diacriticInsensitive = 2 };

    /// Matches every object.
    Predicate();

    [[nodiscard]] static Predicate withValue(bool matchesEveryObject);
    [[nodiscard]] static Predicate comparison(const QString &key, Operator comparisonOperator, const QVariant &value,
                                              int options = 0);
    [[nodiscard]] static Predicate oneOf(const QString &key, const QVariantList &values);
    [[nodiscard]] static Predicate andPredicate(const QList<Predicate> &subpredicates);
    [[nodiscard]] static Predicate orPredicate(const QList<Predicate> &subpredicates);
    [[nodiscard]] static Predicate notPredicate(const Predicate &subpredicate);

    /// Parses the predicate format (see PredicateFormat.h); throws
    /// PredicateFormatError for text it cannot read.
    [[nodiscard]] static Predicate withFormat(const QString &format, const QVariantList &arguments = {});

    [[nodiscard]] Kind kind() const;
    [[nodiscard]] bool matchesEveryObject() const;
    [[nodiscard]] QString key() const;
    [[nodiscard]] Operator comparisonOperator() const;
    [[nodiscard]] int options() const;
    [[nodiscard]] QVariant value() const;
    [[nodiscard]] QVariantList values() const;
    [[nodiscard]] QList<Predicate> subpredicates() const;

    /// Every key the predicate names, for validation before use.
    [[nodiscard]] QStringList keys() const;

    /// A readable form in the format's own syntax, e.g.
    /// `(storeIdentifier == "General" AND title CONTAINS[cd] "x")`.
    [[nodiscard]] QString description() const;

    /// Same structure, keys, options and values (values by deep equality).
    friend ORVEX_FOUNDATION_EXPORT bool operator==(const Predicate &, const Predicate &);

    [[nodiscard]] static bool isNil(const QVariant &value);
    [[nodiscard]] static bool isStringOperator(Operator comparisonOperator);
    [[nodiscard]] static bool isOrderingOperator(Operator comparisonOperator);

private:
    struct Node;
    explicit Predicate(std::shared_ptr<const Node> node);
    static std::shared_ptr<Node> makeNode(Kind kind, const QString &key = {});
    std::shared_ptr<const Node> m_node;
};

} // namespace orvex
