/*
 * Wraps the shared predicate tree so that manifests build and read filters in their own kinds and
 * operators. The named comparison builders go through comparison(), while the list, nil, AND and
 * OR builders make their shared node directly. Either way the result holds one tree in
 * m_predicate, and the accessors translate it back on each call instead of keeping a second copy
 * of the kind or operator. Property names and values pass through without a check against the
 * columns.
 */
#include "LibraryManager/Manifest/ManifestPredicate.h"

namespace ondrix {

namespace {

using P = orvex::Predicate;

// Maps by name, not by casting, so the two enumerations may order their members differently. An
// operator added to ManifestPredicate needs a case here and one in comparisonOperator(), which
// maps the other way.
P::Operator sharedOperator(ManifestPredicate::Operator comparisonOperator) {
    switch (comparisonOperator) {
    case ManifestPredicate::Operator::equalTo: return P::Operator::equalTo;
    case ManifestPredicate::Operator::lessThan: return P::Operator::lessThan;
    case ManifestPredicate::Operator::lessThanOrEqualTo: return P::Operator::lessThanOrEqualTo;
    case ManifestPredicate::Operator::greaterThan: return P::Operator::greaterThan;
    case ManifestPredicate::Operator::greaterThanOrEqualTo: return P::Operator::greaterThanOrEqualTo;
    }
    return P::Operator::equalTo;
}

// Unwraps each filter to its shared tree, keeping the order. An empty list stays empty, which
// leaves the meaning of an AND or OR of nothing to the shared tree.
QList<P> shared(const QList<ManifestPredicate> &subpredicates) {
    QList<P> result;
    result.reserve(subpredicates.size());
    for (const ManifestPredicate &subpredicate : subpredicates)
        result.append(subpredicate.predicate());
    return result;
}

} // namespace

// The constant true is what lets a default-constructed fetch request select every entry.
ManifestPredicate::ManifestPredicate() : m_predicate(P::withValue(true)) {}

ManifestPredicate ManifestPredicate::withValue(bool matchesEveryEntry) {
    return ManifestPredicate(P::withValue(matchesEveryEntry));
}

ManifestPredicate ManifestPredicate::comparison(const QString &property, Operator comparisonOperator,
                                                const QVariant &value) {
    return ManifestPredicate(P::comparison(property, sharedOperator(comparisonOperator), value));
}

ManifestPredicate ManifestPredicate::equalTo(const QString &property, const QVariant &value) {
    return comparison(property, Operator::equalTo, value);
}

ManifestPredicate ManifestPredicate::lessThan(const QString &property, const QVariant &value) {
    return comparison(property, Operator::lessThan, value);
}

ManifestPredicate ManifestPredicate::lessThanOrEqualTo(const QString &property, const QVariant &value) {
    return comparison(property, Operator::lessThanOrEqualTo, value);
}

ManifestPredicate ManifestPredicate::greaterThan(const QString &property, const QVariant &value) {
    return comparison(property, Operator::greaterThan, value);
}

ManifestPredicate ManifestPredicate::greaterThanOrEqualTo(const QString &property, const QVariant &value) {
    return comparison(property, Operator::greaterThanOrEqualTo, value);
}

ManifestPredicate ManifestPredicate::oneOf(const QString &property, const QVariantList &values) {
    return ManifestPredicate(P::oneOf(property, values));
}

ManifestPredicate ManifestPredicate::isNull(const QString &property) {
    // "No value" in the shared tree is a comparison with nil.
    return ManifestPredicate(P::comparison(property, P::Operator::equalTo, QVariant()));
}

ManifestPredicate ManifestPredicate::andPredicate(const QList<ManifestPredicate> &subpredicates) {
    return ManifestPredicate(P::andPredicate(shared(subpredicates)));
}

ManifestPredicate ManifestPredicate::orPredicate(const QList<ManifestPredicate> &subpredicates) {
    return ManifestPredicate(P::orPredicate(shared(subpredicates)));
}

// Derived from the shared node, so a filter wrapped from an existing shared tree is classified the
// same way as one built here.
ManifestPredicate::Kind ManifestPredicate::kind() const {
    switch (m_predicate.kind()) {
    case P::Kind::constant: return Kind::constant;
    case P::Kind::oneOf: return Kind::oneOf;
    case P::Kind::conjunction: return Kind::conjunction;
    case P::Kind::disjunction: return Kind::disjunction;
    case P::Kind::comparison:
        // The shared tree has no kind for a nil test, so an equality whose value is an invalid
        // QVariant is read back as isNull. That is the form isNull() builds; an ordering
        // comparison with an invalid value remains a comparison.
        return m_predicate.comparisonOperator() == P::Operator::equalTo && !m_predicate.value().isValid() ? Kind::isNull
                                                                                                          : Kind::comparison;
    case P::Kind::negation: break;
    }
    return Kind::comparison;
}

bool ManifestPredicate::matchesEveryEntry() const { return m_predicate.matchesEveryObject(); }
QString ManifestPredicate::property() const { return m_predicate.key(); }

ManifestPredicate::Operator ManifestPredicate::comparisonOperator() const {
    switch (m_predicate.comparisonOperator()) {
    case P::Operator::lessThan: return Operator::lessThan;
    case P::Operator::lessThanOrEqualTo: return Operator::lessThanOrEqualTo;
    case P::Operator::greaterThan: return Operator::greaterThan;
    case P::Operator::greaterThanOrEqualTo: return Operator::greaterThanOrEqualTo;
    // Equality has no case of its own and is answered here.
    default: return Operator::equalTo;
    }
}

QVariant ManifestPredicate::value() const { return m_predicate.value(); }
QVariantList ManifestPredicate::values() const { return m_predicate.values(); }

// Wraps one level only; a caller walks deeper by asking each returned filter for its own
// subpredicates.
QList<ManifestPredicate> ManifestPredicate::subpredicates() const {
    QList<ManifestPredicate> result;
    for (const P &subpredicate : m_predicate.subpredicates())
        result.append(ManifestPredicate(subpredicate));
    return result;
}

} // namespace ondrix
