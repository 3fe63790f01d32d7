/*
 * Evaluates a predicate in memory against one object after another. The constructor walks the
 * Predicate once and builds a parallel tree of prepared nodes, with keys checked, values in stored
 * form and IN lists turned into sets. matches then walks that tree, fetches the value of each key
 * it reaches from the row, and combines the answers. It only reads the prepared tree, so one
 * evaluator can be used for any number of rows. Row values must come in the same stored form as
 * the prepared ones, since both sides are compared directly.
 */
#include "OrvexFoundation/ObjectStore/PredicateEvaluator.h"
#include <QByteArray>
#include <QSet>
#include <vector>
#include "OrvexFoundation/ObjectStore/Predicate.h"
#include "OrvexFoundation/ObjectStore/StringMatcher.h"

namespace orvex {

namespace {

using EvaluatorOperator = Predicate::Operator;
using EvaluatorKind = Predicate::Kind;

/// -0.0 and 0.0 are equal, so they must land in the same bucket.
double evaluatorHashableDouble(double value) { return value == 0.0 ? 0.0 : value; }

} // namespace

/// The members of an IN list, grouped as `compareStoredValues` tells them
/// apart: text and data by content, two integers exactly, an integer and any
/// other number by their double values.
struct PredicateEvaluatorMembers {
    // Nil has no content to hash, so it is kept as a flag beside the sets.
    bool includesNil = false;
    QSet<QString> strings;
    QSet<QByteArray> data;
    // Integers are kept twice because a double cannot hold them all. 9007199254740993 and
    // 9007199254740992 become the same double, so this set tells them apart when the row holds an
    // integer, and integersAsDoubles serves rows that hold another number.
    QSet<qint64> integers;
    QSet<double> integersAsDoubles;
    QSet<double> otherNumbers;

    // Expects a value already in stored form. Family 0 is nil, 2 is text, 3 is data, and the rest
    // are handled as numbers. An integer must have the type LongLong to be matched exactly; any
    // other number goes in by its double value.
    void insert(const QVariant &stored) {
        switch (detail::storedValueFamily(stored)) {
        case 0: includesNil = true; break;
        case 2: strings.insert(stored.toString()); break;
        case 3: data.insert(stored.toByteArray()); break;
        default:
            if (stored.typeId() == QMetaType::LongLong) {
                integers.insert(stored.toLongLong());
                integersAsDoubles.insert(evaluatorHashableDouble(double(stored.toLongLong())));
            } else {
                otherNumbers.insert(evaluatorHashableDouble(stored.toDouble()));
            }
        }
    }

    [[nodiscard]] bool contains(const QVariant &value) const {
        switch (detail::storedValueFamily(value)) {
        case 0: return includesNil;
        case 2: return strings.contains(value.toString());
        case 3: return data.contains(value.toByteArray());
        default:
            // An integer is not looked up in integersAsDoubles, since that would let
            // 9007199254740993 match a listed 9007199254740992.
            if (value.typeId() == QMetaType::LongLong)
                return integers.contains(value.toLongLong()) ||
                       otherNumbers.contains(evaluatorHashableDouble(double(value.toLongLong())));
            // A row value of 2.0 matches a listed 2.0 as well as a listed integer 2.
            const double number = evaluatorHashableDouble(value.toDouble());
            return otherNumbers.contains(number) || integersAsDoubles.contains(number);
        }
    }
};

// As in Predicate, one record serves all kinds and only the fields of its kind are filled. An
// invalid `stored` stands for nil.
struct PredicateEvaluator::Node {
    EvaluatorKind kind = EvaluatorKind::constant;
    bool matchesEveryObject = true;
    QString key;
    EvaluatorOperator comparisonOperator = EvaluatorOperator::equalTo;
    int options = 0;
    QVariant stored;
    bool usesStringFunction = false;
    PredicateEvaluatorMembers members;
    std::vector<Node> children;
};

namespace {

void prepareEvaluatorNode(const Predicate &predicate, const PredicateColumns &columns, PredicateEvaluator::Node &node);

} // namespace

PredicateEvaluator::PredicateEvaluator(const Predicate &predicate, const PredicateColumns &columns)
    : m_root(std::make_unique<Node>()) {
    prepareEvaluatorNode(predicate, columns, *m_root);
}

// The destructor and the moves are defaulted here, not in the header, because unique_ptr needs the
// complete Node to delete it.
PredicateEvaluator::~PredicateEvaluator() = default;
PredicateEvaluator::PredicateEvaluator(PredicateEvaluator &&) noexcept = default;
PredicateEvaluator &PredicateEvaluator::operator=(PredicateEvaluator &&) noexcept = default;

namespace {

void prepareEvaluatorNode(const Predicate &predicate, const PredicateColumns &columns, PredicateEvaluator::Node &node) {
    node.kind = predicate.kind();
    switch (node.kind) {
    case EvaluatorKind::constant:
        node.matchesEveryObject = predicate.matchesEveryObject();
        return;
    case EvaluatorKind::comparison:
        node.key = predicate.key();
        (void)columns.sqlColumn(node.key);   // the same key check as in SQL
        detail::requireStringKey(predicate, columns);
        node.comparisonOperator = predicate.comparisonOperator();
        node.options = predicate.options();
        // The conversion depends on the key's column, not on the row, so it is done once here
        // instead of for every object.
        node.stored = columns.storedValue(node.key, predicate.value());
        node.usesStringFunction = detail::usesStringFunction(predicate, columns);
        return;
    case EvaluatorKind::oneOf:
        node.key = predicate.key();
        (void)columns.sqlColumn(node.key);
        // Each candidate is converted like a comparison value before it joins a set. An empty list
        // leaves all sets empty, so contains gives false for every row.
        for (const QVariant &candidate : predicate.values())
            node.members.insert(columns.storedValue(node.key, candidate));
        return;
    case EvaluatorKind::negation:
    case EvaluatorKind::conjunction:
    case EvaluatorKind::disjunction: {
        const QList<Predicate> subpredicates = predicate.subpredicates();
        // Sized before the loop, so the references passed to the recursive calls stay valid while
        // the children are filled.
        node.children.resize(size_t(subpredicates.size()));
        for (qsizetype index = 0; index < subpredicates.size(); ++index)
            prepareEvaluatorNode(subpredicates.at(index), columns, node.children[size_t(index)]);
        return;
    }
    }
}

bool evaluateComparisonNode(const PredicateEvaluator::Node &node, const QVariant &value) {
    using O = EvaluatorOperator;
    const O op = node.comparisonOperator;
    // Nil is settled before any real comparison. If the row has no value and the predicate asks
    // for 5, `==` gives false, `!=` gives true and `<` gives false; if both are nil, `==` gives
    // true.
    if (!node.stored.isValid() || !value.isValid()) {
        const bool bothNil = !node.stored.isValid() && !value.isValid();
        if (op == O::equalTo)
            return bothNil;
        if (op == O::notEqualTo)
            return !bothNil;
        return false;
    }
    // Only text can match here; a value of another family gives false and is not converted to a
    // string first.
    if (node.usesStringFunction)
        return detail::storedValueFamily(value) == 2 &&
               StringMatcher::matches(op, node.options, value.toString(), node.stored.toString());
    // The row value is on the left, so the sign reads like the predicate: for `age < 5` and a row
    // value of 3 the order is negative and the result is true.
    const int order = compareStoredValues(value, node.stored);
    switch (op) {
    case O::equalTo: return order == 0;
    case O::notEqualTo: return order != 0;
    case O::lessThan: return order < 0;
    case O::lessThanOrEqualTo: return order <= 0;
    case O::greaterThan: return order > 0;
    case O::greaterThanOrEqualTo: return order >= 0;
    default: return false;
    }
}

bool evaluateEvaluatorNode(const PredicateEvaluator::Node &node, const detail::PredicateRowAccess &row) {
    switch (node.kind) {
    case EvaluatorKind::constant:
        return node.matchesEveryObject;
    case EvaluatorKind::comparison:
        return evaluateComparisonNode(node, row.value(node.key));
    case EvaluatorKind::oneOf:
        return node.members.contains(row.value(node.key));
    // NOT simply flips a true or false answer. An object without an age fails `age < 5`, so it
    // matches `NOT age < 5`.
    case EvaluatorKind::negation:
        return !evaluateEvaluatorNode(node.children.front(), row);
    case EvaluatorKind::conjunction:
        // Stops at the first child that fails, so keys named only by later children are not
        // fetched. With no children the loop is skipped and the answer is true.
        for (const PredicateEvaluator::Node &child : node.children) {
            if (!evaluateEvaluatorNode(child, row))
                return false;
        }
        return true;
    case EvaluatorKind::disjunction:
        for (const PredicateEvaluator::Node &child : node.children) {
            if (evaluateEvaluatorNode(child, row))
                return true;
        }
        return false;
    }
    return false;
}

} // namespace

// The templated overload in the header wraps its callable in a row access object and ends up here.
bool PredicateEvaluator::matches(const detail::PredicateRowAccess &row) const {
    return evaluateEvaluatorNode(*m_root, row);
}

} // namespace orvex
