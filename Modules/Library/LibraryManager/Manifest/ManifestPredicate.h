#pragma once
#include "OndrixLibraryExport.h"
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <memory>
#include "OrvexFoundation/ObjectStore/Predicate.h"

namespace ondrix {

/// A filter over the key columns of a manifest: comparisons of one key
/// property with a value, membership in a list of values, a test for no
/// value, and AND / OR of other filters, held as the shared predicate tree.
/// A plain value: it names properties and holds values, and only becomes SQL
/// through ManifestSQL, which checks every name against the columns and
/// binds every value.
///
/// Nil (an invalid QVariant or the null object) follows the usual meaning of
/// "no value": `equalTo(p, nil)` matches entries without a value for p,
/// `oneOf` with nil among its values also matches them, and an ordering
/// comparison with nil matches nothing.
class ONDRIX_LIBRARY_EXPORT ManifestPredicate {
public:
    enum class Kind {
        constant,      ///< matches every entry or none
        comparison,    ///< property <operator> value
        oneOf,         ///< property is one of values; an empty list matches nothing
        isNull,        ///< property has no value
        conjunction,   ///< AND of the subpredicates; of none, every entry
        disjunction,   ///< OR of the subpredicates; of none, no entry
    };
    enum class Operator { equalTo, lessThan, lessThanOrEqualTo, greaterThan, greaterThanOrEqualTo };

    /// Matches every entry.
    ManifestPredicate();
    /// The shared predicate tree itself (manifests use its comparisons,
    /// lists, nil tests, AND and OR).
    explicit ManifestPredicate(orvex::Predicate predicate) : m_predicate(std::move(predicate)) {}

    [[nodiscard]] static ManifestPredicate withValue(bool matchesEveryEntry);
    [[nodiscard]] static ManifestPredicate comparison(const QString &property, Operator comparisonOperator,
                                                      const QVariant &value);
    [[nodiscard]] static ManifestPredicate equalTo(const QString &property, const QVariant &value);
    [[nodiscard]] static ManifestPredicate lessThan(const QString &property, const QVariant &value);
    [[nodiscard]] static ManifestPredicate lessThanOrEqualTo(const QString &property, const QVariant &value);
    [[nodiscard]] static ManifestPredicate greaterThan(const QString &property, const QVariant &value);
    [[nodiscard]] static ManifestPredicate greaterThanOrEqualTo(const QString &property, const QVariant &value);
    [[nodiscard]] static ManifestPredicate oneOf(const QString &property, const QVariantList &values);
    [[nodiscard]] static ManifestPredicate isNull(const QString &property);
    [[nodiscard]] static ManifestPredicate andPredicate(const QList<ManifestPredicate> &subpredicates);
    [[nodiscard]] static ManifestPredicate orPredicate(const QList<ManifestPredicate> &subpredicates);

    [[nodiscard]] Kind kind() const;
    /// For `constant`.
    [[nodiscard]] bool matchesEveryEntry() const;
    /// For `comparison`, `oneOf` and `isNull`.
    [[nodiscard]] QString property() const;
    /// For `comparison`.
    [[nodiscard]] Operator comparisonOperator() const;
    [[nodiscard]] QVariant value() const;
    /// For `oneOf`.
    [[nodiscard]] QVariantList values() const;
    /// For `conjunction` and `disjunction`.
    [[nodiscard]] QList<ManifestPredicate> subpredicates() const;

    [[nodiscard]] const orvex::Predicate &predicate() const { return m_predicate; }

    /// A readable form for logs and test failures, e.g.
    /// `(storeIdentifier == "General" AND timestamp > 5)`.
    [[nodiscard]] QString description() const { return m_predicate.description(); }

    /// Same structure, names and values (values by deep equality).
    friend bool operator==(const ManifestPredicate &a, const ManifestPredicate &b) {
        return a.m_predicate == b.m_predicate;
    }

private:
    orvex::Predicate m_predicate;
};

} // namespace ondrix
