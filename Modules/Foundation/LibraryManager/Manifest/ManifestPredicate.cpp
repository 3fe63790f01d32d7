#include "LibraryManager/Manifest/ManifestPredicate.h"
#include <QStringList>
#include "Platform/Values/Value.h"

namespace ondrix {

struct ManifestPredicate::Node {
    Kind kind = Kind::constant;
    bool matchesEveryEntry = true;
    QString property;
    Operator comparisonOperator = Operator::equalTo;
    QVariant value;
    QVariantList values;
    QList<ManifestPredicate> subpredicates;
};

std::shared_ptr<ManifestPredicate::Node> ManifestPredicate::makeNode(Kind kind, const QString &property) {
    auto node = std::make_shared<Node>();
    node->kind = kind;
    node->property = property;
    return node;
}

ManifestPredicate::ManifestPredicate() : ManifestPredicate(withValue(true)) {}

ManifestPredicate::ManifestPredicate(std::shared_ptr<const Node> node) : m_node(std::move(node)) {}

ManifestPredicate ManifestPredicate::withValue(bool matchesEveryEntry) {
    static const std::shared_ptr<const Node> everyEntry = makeNode(Kind::constant);
    static const std::shared_ptr<const Node> noEntry = [] {
        auto node = makeNode(Kind::constant);
        node->matchesEveryEntry = false;
        return node;
    }();
    return ManifestPredicate(matchesEveryEntry ? everyEntry : noEntry);
}

ManifestPredicate ManifestPredicate::comparison(const QString &property, Operator comparisonOperator,
                                                const QVariant &value) {
    auto node = makeNode(Kind::comparison, property);
    node->comparisonOperator = comparisonOperator;
    node->value = value;
    return ManifestPredicate(std::move(node));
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
    auto node = makeNode(Kind::oneOf, property);
    node->values = values;
    return ManifestPredicate(std::move(node));
}

ManifestPredicate ManifestPredicate::isNull(const QString &property) {
    return ManifestPredicate(makeNode(Kind::isNull, property));
}

ManifestPredicate ManifestPredicate::andPredicate(const QList<ManifestPredicate> &subpredicates) {
    auto node = makeNode(Kind::conjunction);
    node->subpredicates = subpredicates;
    return ManifestPredicate(std::move(node));
}

ManifestPredicate ManifestPredicate::orPredicate(const QList<ManifestPredicate> &subpredicates) {
    auto node = makeNode(Kind::disjunction);
    node->subpredicates = subpredicates;
    return ManifestPredicate(std::move(node));
}

ManifestPredicate::Kind ManifestPredicate::kind() const { return m_node->kind; }
bool ManifestPredicate::matchesEveryEntry() const { return m_node->matchesEveryEntry; }
QString ManifestPredicate::property() const { return m_node->property; }
ManifestPredicate::Operator ManifestPredicate::comparisonOperator() const { return m_node->comparisonOperator; }
QVariant ManifestPredicate::value() const { return m_node->value; }
QVariantList ManifestPredicate::values() const { return m_node->values; }
QList<ManifestPredicate> ManifestPredicate::subpredicates() const { return m_node->subpredicates; }

namespace {

QString operatorText(ManifestPredicate::Operator comparisonOperator) {
    switch (comparisonOperator) {
    case ManifestPredicate::Operator::equalTo: return QStringLiteral("==");
    case ManifestPredicate::Operator::lessThan: return QStringLiteral("<");
    case ManifestPredicate::Operator::lessThanOrEqualTo: return QStringLiteral("<=");
    case ManifestPredicate::Operator::greaterThan: return QStringLiteral(">");
    case ManifestPredicate::Operator::greaterThanOrEqualTo: return QStringLiteral(">=");
    }
    return {};
}

} // namespace

QString ManifestPredicate::description() const {
    switch (m_node->kind) {
    case Kind::constant:
        return m_node->matchesEveryEntry ? QStringLiteral("TRUEPREDICATE") : QStringLiteral("FALSEPREDICATE");
    case Kind::comparison:
        return m_node->property + QLatin1Char(' ') + operatorText(m_node->comparisonOperator) + QLatin1Char(' ') +
               platform::valueDescription(m_node->value);
    case Kind::oneOf:
        return m_node->property + QStringLiteral(" IN ") + platform::valueDescription(m_node->values);
    case Kind::isNull:
        return m_node->property + QStringLiteral(" == nil");
    case Kind::conjunction:
    case Kind::disjunction: {
        QStringList parts;
        for (const ManifestPredicate &subpredicate : m_node->subpredicates)
            parts.append(subpredicate.description());
        const QString separator = m_node->kind == Kind::conjunction ? QStringLiteral(" AND ") : QStringLiteral(" OR ");
        return QLatin1Char('(') + parts.join(separator) + QLatin1Char(')');
    }
    }
    return {};
}

bool operator==(const ManifestPredicate &a, const ManifestPredicate &b) {
    if (a.m_node == b.m_node)
        return true;
    const ManifestPredicate::Node &x = *a.m_node;
    const ManifestPredicate::Node &y = *b.m_node;
    if (x.kind != y.kind)
        return false;
    switch (x.kind) {
    case ManifestPredicate::Kind::constant:
        return x.matchesEveryEntry == y.matchesEveryEntry;
    case ManifestPredicate::Kind::comparison:
        return x.property == y.property && x.comparisonOperator == y.comparisonOperator &&
               platform::valuesEqual(x.value, y.value);
    case ManifestPredicate::Kind::oneOf:
        return x.property == y.property && platform::valuesEqual(x.values, y.values);
    case ManifestPredicate::Kind::isNull:
        return x.property == y.property;
    case ManifestPredicate::Kind::conjunction:
    case ManifestPredicate::Kind::disjunction:
        return x.subpredicates == y.subpredicates;
    }
    return false;
}

} // namespace ondrix
