/*
 * Builds filter predicates as trees of nodes and lets callers read, print and compare them. Each
 * factory gets a writable node from makeNode, fills the fields its kind uses, and passes it to the
 * private constructor, which keeps it as a pointer to const. From then on the tree does not
 * change, so copies of a Predicate can share it. keys, description and operator== walk the tree by
 * recursion, while withFormat leaves the work to the format parser, which calls back into the same
 * factories.
 */
#include "OrvexFoundation/ObjectStore/Predicate.h"
#include <QStringList>
#include "OrvexFoundation/ObjectStore/PredicateFormat.h"
#include "Platform/Values/Value.h"

namespace orvex {

// One flat record serves every kind. Fields a kind does not use keep these defaults, so asking a
// conjunction for its key gives an empty string and asking a comparison for its values gives an
// empty list, not an error.
struct Predicate::Node {
    Kind kind = Kind::constant;
    bool matchesEveryObject = true;
    QString key;
    Operator comparisonOperator = Operator::equalTo;
    int options = 0;
    QVariant value;
    QVariantList values;
    QList<Predicate> subpredicates;
};

// Returns a pointer to a non-const node so that the factory can still fill it. Once the node is
// wrapped in a Predicate it may be shared and must not be written again.
std::shared_ptr<Predicate::Node> Predicate::makeNode(Kind kind, const QString &key) {
    auto node = std::make_shared<Node>();
    node->kind = kind;
    node->key = key;
    return node;
}

Predicate::Predicate() : Predicate(withValue(true)) {}

Predicate::Predicate(std::shared_ptr<const Node> node) : m_node(std::move(node)) {}

Predicate Predicate::withValue(bool matchesEveryObject) {
    // Both constants are built once, on first use, and shared by every later call. Default
    // construction therefore allocates no new node, and comparing two equal constants ends at the
    // pointer check in operator==.
    static const std::shared_ptr<const Node> every = makeNode(Kind::constant);
    static const std::shared_ptr<const Node> none = [] {
        auto node = makeNode(Kind::constant);
        node->matchesEveryObject = false;
        return node;
    }();
    return Predicate(matchesEveryObject ? every : none);
}

Predicate Predicate::comparison(const QString &key, Operator comparisonOperator, const QVariant &value, int options) {
    auto node = makeNode(Kind::comparison, key);
    node->comparisonOperator = comparisonOperator;
    node->value = value;
    // Bits other than the two known options are dropped, so 7 is stored as 3. Without the mask,
    // two predicates that behave alike could compare as different because of a stray bit.
    node->options = options & (caseInsensitive | diacriticInsensitive);
    return Predicate(std::move(node));
}

Predicate Predicate::oneOf(const QString &key, const QVariantList &values) {
    auto node = makeNode(Kind::oneOf, key);
    node->values = values;
    return Predicate(std::move(node));
}

// The list is kept as given: nested groups are not flattened and a group of one is not unwrapped.
// An AND that holds a single comparison is therefore not equal to that comparison on its own.
Predicate Predicate::andPredicate(const QList<Predicate> &subpredicates) {
    auto node = makeNode(Kind::conjunction);
    node->subpredicates = subpredicates;
    return Predicate(std::move(node));
}

Predicate Predicate::orPredicate(const QList<Predicate> &subpredicates) {
    auto node = makeNode(Kind::disjunction);
    node->subpredicates = subpredicates;
    return Predicate(std::move(node));
}

Predicate Predicate::notPredicate(const Predicate &subpredicate) {
    auto node = makeNode(Kind::negation);
    // A negation holds exactly one subpredicate. description and the evaluator take front()
    // without checking for an empty list, so this must stay true.
    node->subpredicates = {subpredicate};
    return Predicate(std::move(node));
}

Predicate Predicate::withFormat(const QString &format, const QVariantList &arguments) {
    return parsePredicateFormat(format, arguments);
}

// These only hand out node fields; check kind() first, since a field of another kind gives its
// default without complaint.
Predicate::Kind Predicate::kind() const { return m_node->kind; }
bool Predicate::matchesEveryObject() const { return m_node->matchesEveryObject; }
QString Predicate::key() const { return m_node->key; }
Predicate::Operator Predicate::comparisonOperator() const { return m_node->comparisonOperator; }
int Predicate::options() const { return m_node->options; }
QVariant Predicate::value() const { return m_node->value; }
QVariantList Predicate::values() const { return m_node->values; }
QList<Predicate> Predicate::subpredicates() const { return m_node->subpredicates; }

QStringList Predicate::keys() const {
    QStringList result;
    if (m_node->kind == Kind::comparison || m_node->kind == Kind::oneOf)
        result.append(m_node->key);
    // Keys come out depth first, left to right, and repeats are kept: `a == 1 OR a == 2` gives a
    // twice.
    for (const Predicate &subpredicate : m_node->subpredicates)
        result.append(subpredicate.keys());
    return result;
}

bool Predicate::isNil(const QVariant &value) { return !value.isValid() || platform::isNullValue(value); }

// equalTo and notEqualTo belong neither to this group nor to the ordering one.
bool Predicate::isStringOperator(Operator comparisonOperator) {
    return comparisonOperator == Operator::contains || comparisonOperator == Operator::beginsWith ||
           comparisonOperator == Operator::endsWith || comparisonOperator == Operator::like;
}

bool Predicate::isOrderingOperator(Operator comparisonOperator) {
    return comparisonOperator == Operator::lessThan || comparisonOperator == Operator::lessThanOrEqualTo ||
           comparisonOperator == Operator::greaterThan || comparisonOperator == Operator::greaterThanOrEqualTo;
}

namespace {

// The spellings must stay among those the format parser knows. The switch has no default, so
// compilers that check enum switches can point out an operator added without a text.
QString operatorText(Predicate::Operator comparisonOperator) {
    using O = Predicate::Operator;
    switch (comparisonOperator) {
    case O::equalTo: return QStringLiteral("==");
    case O::notEqualTo: return QStringLiteral("!=");
    case O::lessThan: return QStringLiteral("<");
    case O::lessThanOrEqualTo: return QStringLiteral("<=");
    case O::greaterThan: return QStringLiteral(">");
    case O::greaterThanOrEqualTo: return QStringLiteral(">=");
    case O::contains: return QStringLiteral("CONTAINS");
    case O::beginsWith: return QStringLiteral("BEGINSWITH");
    case O::endsWith: return QStringLiteral("ENDSWITH");
    case O::like: return QStringLiteral("LIKE");
    }
    return {};
}

QString valueText(const QVariant &value) {
    return Predicate::isNil(value) ? QStringLiteral("nil") : platform::valueDescription(value);
}

} // namespace

QString Predicate::description() const {
    switch (m_node->kind) {
    case Kind::constant:
        return m_node->matchesEveryObject ? QStringLiteral("TRUEPREDICATE") : QStringLiteral("FALSEPREDICATE");
    case Kind::comparison: {
        QString text = m_node->key + QLatin1Char(' ') + operatorText(m_node->comparisonOperator);
        // Brackets appear only when an option is set, with c before d: options of 3 on `contains`
        // print as CONTAINS[cd], options of 0 as plain CONTAINS.
        if (m_node->options != 0) {
            text += QLatin1Char('[');
            if (m_node->options & caseInsensitive)
                text += QLatin1Char('c');
            if (m_node->options & diacriticInsensitive)
                text += QLatin1Char('d');
            text += QLatin1Char(']');
        }
        return text + QLatin1Char(' ') + valueText(m_node->value);
    }
    case Kind::oneOf:
        return m_node->key + QStringLiteral(" IN ") + platform::valueDescription(m_node->values);
    case Kind::negation:
        // No parentheses are needed here, because an AND or OR below already prints its own: the
        // result reads `NOT (x AND y)`.
        return QStringLiteral("NOT ") + m_node->subpredicates.front().description();
    case Kind::conjunction:
    case Kind::disjunction: {
        QStringList parts;
        for (const Predicate &subpredicate : m_node->subpredicates)
            parts.append(subpredicate.description());
        const QString separator = m_node->kind == Kind::conjunction ? QStringLiteral(" AND ") : QStringLiteral(" OR ");
        return QLatin1Char('(') + parts.join(separator) + QLatin1Char(')');
    }
    }
    return {};
}

bool operator==(const Predicate &a, const Predicate &b) {
    // Copies share their node, so this settles the common case without walking the tree.
    if (a.m_node == b.m_node)
        return true;
    const Predicate::Node &x = *a.m_node;
    const Predicate::Node &y = *b.m_node;
    if (x.kind != y.kind)
        return false;
    // Only the fields the kind uses are compared. Keys must match exactly, including case.
    switch (x.kind) {
    case Predicate::Kind::constant:
        return x.matchesEveryObject == y.matchesEveryObject;
    case Predicate::Kind::comparison:
        return x.key == y.key && x.comparisonOperator == y.comparisonOperator && x.options == y.options &&
               platform::valuesEqual(x.value, y.value);
    case Predicate::Kind::oneOf:
        return x.key == y.key && platform::valuesEqual(x.values, y.values);
    case Predicate::Kind::conjunction:
    case Predicate::Kind::disjunction:
    case Predicate::Kind::negation:
        // The list comparison calls this operator again for each pair, so order counts: `a AND b`
        // is not equal to `b AND a`.
        return x.subpredicates == y.subpredicates;
    }
    return false;
}

} // namespace orvex
