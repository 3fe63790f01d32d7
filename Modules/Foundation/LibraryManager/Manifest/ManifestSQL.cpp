#include "LibraryManager/Manifest/ManifestSQL.h"
#include <QStringList>
#include "LibraryManager/Manifest/ManifestColumns.h"
#include "LibraryManager/Manifest/ManifestPredicate.h"
#include "LibraryManager/Manifest/ManifestSortDescriptor.h"

namespace ondrix {

namespace {

const QString matchesNothing = QStringLiteral("0");
const QString matchesEverything = QStringLiteral("1");

QString sqlOperator(ManifestPredicate::Operator comparisonOperator) {
    switch (comparisonOperator) {
    case ManifestPredicate::Operator::equalTo: return QStringLiteral(" = ?");
    case ManifestPredicate::Operator::lessThan: return QStringLiteral(" < ?");
    case ManifestPredicate::Operator::lessThanOrEqualTo: return QStringLiteral(" <= ?");
    case ManifestPredicate::Operator::greaterThan: return QStringLiteral(" > ?");
    case ManifestPredicate::Operator::greaterThanOrEqualTo: return QStringLiteral(" >= ?");
    }
    return {};
}

void appendCondition(const ManifestPredicate &predicate, const ManifestColumns &columns, ManifestSQLFragment &sql) {
    switch (predicate.kind()) {
    case ManifestPredicate::Kind::constant:
        sql.text += predicate.matchesEveryEntry() ? matchesEverything : matchesNothing;
        return;
    case ManifestPredicate::Kind::isNull: {
        const ManifestKeyProperty &column = columns.keyProperty(predicate.property());
        sql.text += ManifestColumns::quoted(column.name) + QStringLiteral(" IS NULL");
        return;
    }
    case ManifestPredicate::Kind::comparison: {
        const ManifestKeyProperty &column = columns.keyProperty(predicate.property());
        const QVariant stored = columns.storedValue(column.name, predicate.value());
        if (!stored.isValid()) {
            // Only "no value" equals no value; nothing orders against it.
            sql.text += predicate.comparisonOperator() == ManifestPredicate::Operator::equalTo
                            ? ManifestColumns::quoted(column.name) + QStringLiteral(" IS NULL")
                            : matchesNothing;
            return;
        }
        sql.text += ManifestColumns::quoted(column.name) + sqlOperator(predicate.comparisonOperator());
        sql.parameters.append(stored);
        return;
    }
    case ManifestPredicate::Kind::oneOf: {
        const ManifestKeyProperty &column = columns.keyProperty(predicate.property());
        const QString name = ManifestColumns::quoted(column.name);
        QVariantList stored;
        bool includesNil = false;
        for (const QVariant &value : predicate.values()) {
            QVariant converted = columns.storedValue(column.name, value);
            if (converted.isValid())
                stored.append(std::move(converted));
            else
                includesNil = true;
        }
        QStringList alternatives;
        if (!stored.isEmpty()) {
            QString placeholders = QStringLiteral("?");
            placeholders.reserve(stored.size() * 2);
            for (qsizetype index = 1; index < stored.size(); ++index)
                placeholders += QStringLiteral(",?");
            alternatives.append(name + QStringLiteral(" IN (") + placeholders + QLatin1Char(')'));
            sql.parameters.append(stored);
        }
        if (includesNil)
            alternatives.append(name + QStringLiteral(" IS NULL"));
        if (alternatives.isEmpty())
            sql.text += matchesNothing;   // one of no values
        else if (alternatives.size() == 1)
            sql.text += alternatives.front();
        else
            sql.text += QLatin1Char('(') + alternatives.join(QStringLiteral(" OR ")) + QLatin1Char(')');
        return;
    }
    case ManifestPredicate::Kind::conjunction:
    case ManifestPredicate::Kind::disjunction: {
        const QList<ManifestPredicate> subpredicates = predicate.subpredicates();
        const bool conjunction = predicate.kind() == ManifestPredicate::Kind::conjunction;
        if (subpredicates.isEmpty()) {
            sql.text += conjunction ? matchesEverything : matchesNothing;
            return;
        }
        const QString separator = conjunction ? QStringLiteral(" AND ") : QStringLiteral(" OR ");
        sql.text += QLatin1Char('(');
        for (qsizetype index = 0; index < subpredicates.size(); ++index) {
            if (index > 0)
                sql.text += separator;
            appendCondition(subpredicates.at(index), columns, sql);
        }
        sql.text += QLatin1Char(')');
        return;
    }
    }
}

} // namespace

ManifestSQLFragment sqlCondition(const ManifestPredicate &predicate, const ManifestColumns &columns) {
    ManifestSQLFragment sql;
    appendCondition(predicate, columns, sql);
    return sql;
}

QString sqlOrdering(const QList<ManifestSortDescriptor> &sortDescriptors, const ManifestColumns &columns) {
    QStringList terms;
    for (const ManifestSortDescriptor &descriptor : sortDescriptors) {
        const ManifestKeyProperty &column = columns.keyProperty(descriptor.key);
        terms.append(ManifestColumns::quoted(column.name) +
                     (descriptor.ascending ? QStringLiteral(" ASC") : QStringLiteral(" DESC")));
    }
    return terms.join(QStringLiteral(", "));
}

} // namespace ondrix
