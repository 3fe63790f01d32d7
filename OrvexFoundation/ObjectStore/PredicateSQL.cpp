#include "OrvexFoundation/ObjectStore/PredicateSQL.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <sqlite3.h>
#include "OrvexFoundation/Database/SQLiteDatabase.h"
#include "OrvexFoundation/Database/SQLiteError.h"
#include "OrvexFoundation/ObjectStore/Predicate.h"
#include "OrvexFoundation/ObjectStore/PredicateEvaluator.h"
#include "OrvexFoundation/ObjectStore/PredicateFormat.h"
#include "OrvexFoundation/ObjectStore/StringMatcher.h"

namespace orvex {

PredicateColumns::~PredicateColumns() = default;
detail::PredicateRowAccess::~PredicateRowAccess() = default;

/// Whether the comparison goes through the shared string function.
bool detail::usesStringFunction(const Predicate &predicate, const PredicateColumns &columns) {
    if (Predicate::isStringOperator(predicate.comparisonOperator()))
        return true;
    return predicate.options() != 0 && columns.isStringKey(predicate.key());
}

void detail::requireStringKey(const Predicate &predicate, const PredicateColumns &columns) {
    if (Predicate::isStringOperator(predicate.comparisonOperator()) && !columns.isStringKey(predicate.key()))
        throw PredicateFormatError(QStringLiteral("String comparison on a key that holds no text: ") + predicate.key(), 0);
}

int detail::storedValueFamily(const QVariant &value) {
    switch (value.typeId()) {
    case QMetaType::UnknownType: return 0;
    case QMetaType::QString: return 2;
    case QMetaType::QByteArray: return 3;
    default: return 1;
    }
}


namespace {

using O = Predicate::Operator;
using K = Predicate::Kind;

const QString matchesNothing = QStringLiteral("0");
const QString matchesEverything = QStringLiteral("1");

QString sqlOperator(O comparisonOperator) {
    switch (comparisonOperator) {
    case O::equalTo: return QStringLiteral(" = ?");
    case O::notEqualTo: return QStringLiteral(" IS NOT ?");
    case O::lessThan: return QStringLiteral(" < ?");
    case O::lessThanOrEqualTo: return QStringLiteral(" <= ?");
    case O::greaterThan: return QStringLiteral(" > ?");
    case O::greaterThanOrEqualTo: return QStringLiteral(" >= ?");
    default: return {};
    }
}

QString jsonList(const QVariantList &values) {
    QString json = QStringLiteral("[");
    json.reserve(values.size() * 40);
    bool first = true;
    for (const QVariant &value : values) {
        if (!first)
            json += QLatin1Char(',');
        first = false;
        switch (value.typeId()) {
        case QMetaType::QString: {
            const QString text = value.toString();
            // Most texts of long lists are identifiers, printable ASCII that
            // JSON takes as it is; a JSON document made for each of tens of
            // thousands cost an import's batch more than its lookup did.
            const bool plain = std::all_of(text.cbegin(), text.cend(), [](QChar character) {
                const char16_t unit = character.unicode();
                return unit >= 0x20 && unit < 0x7F && unit != u'"' && unit != u'\\';
            });
            if (plain) {
                json += QLatin1Char('"');
                json += text;
                json += QLatin1Char('"');
                break;
            }
            // A one-element array gives exact JSON escaping; strip its brackets.
            const QByteArray encoded = QJsonDocument(QJsonArray{QJsonValue(text)}).toJson(QJsonDocument::Compact);
            json += QString::fromUtf8(encoded.mid(1, encoded.size() - 2));
            break;
        }
        case QMetaType::LongLong: json += QString::number(value.toLongLong()); break;
        case QMetaType::Double: {
            const double real = value.toDouble();
            if (std::isnan(real))
                json += QStringLiteral("null");   // NaN is stored as no value and equals nothing
            else if (std::isinf(real))
                json += real > 0 ? QStringLiteral("9e999") : QStringLiteral("-9e999");
            else
                json += QString::number(real, 'g', 17);
            break;
        }
        default:
            throw PredicateFormatError(QStringLiteral("Long IN lists hold only text and numbers"), 0);
        }
    }
    return json + QLatin1Char(']');
}

void appendCondition(const Predicate &predicate, const PredicateColumns &columns, PredicateSQLFragment &sql) {
    switch (predicate.kind()) {
    case K::constant:
        sql.text += predicate.matchesEveryObject() ? matchesEverything : matchesNothing;
        return;
    case K::comparison: {
        const QString column = columns.sqlColumn(predicate.key());
        detail::requireStringKey(predicate, columns);
        const QVariant stored = columns.storedValue(predicate.key(), predicate.value());
        const O op = predicate.comparisonOperator();
        if (!stored.isValid()) {
            if (op == O::equalTo)
                sql.text += column + QStringLiteral(" IS NULL");
            else if (op == O::notEqualTo)
                sql.text += column + QStringLiteral(" IS NOT NULL");
            else
                sql.text += matchesNothing;   // nothing orders or matches against no value
            return;
        }
        if (detail::usesStringFunction(predicate, columns)) {
            sql.text += QStringLiteral("orvex_string_compare(%1, %2, %3, ?)")
                            .arg(int(op))
                            .arg(predicate.options())
                            .arg(column);
        } else {
            sql.text += column + sqlOperator(op);
        }
        sql.parameters.append(stored);
        return;
    }
    case K::oneOf: {
        const QString column = columns.sqlColumn(predicate.key());
        QVariantList stored;
        bool includesNil = false;
        for (const QVariant &value : predicate.values()) {
            QVariant converted = columns.storedValue(predicate.key(), value);
            if (converted.isValid())
                stored.append(std::move(converted));
            else
                includesNil = true;
        }
        QStringList alternatives;
        if (stored.size() > longListThreshold) {
            alternatives.append(column + QStringLiteral(" IN (SELECT value FROM json_each(?))"));
            sql.parameters.append(jsonList(stored));
        } else if (!stored.isEmpty()) {
            QString placeholders = QStringLiteral("?");
            placeholders.reserve(stored.size() * 2);
            for (qsizetype index = 1; index < stored.size(); ++index)
                placeholders += QStringLiteral(",?");
            alternatives.append(column + QStringLiteral(" IN (") + placeholders + QLatin1Char(')'));
            sql.parameters.append(stored);
        }
        if (includesNil)
            alternatives.append(column + QStringLiteral(" IS NULL"));
        if (alternatives.isEmpty())
            sql.text += matchesNothing;
        else if (alternatives.size() == 1)
            sql.text += alternatives.front();
        else
            sql.text += QLatin1Char('(') + alternatives.join(QStringLiteral(" OR ")) + QLatin1Char(')');
        return;
    }
    case K::negation:
        // COALESCE: a comparison with no value is false here, so its negation is true.
        sql.text += QStringLiteral("NOT COALESCE(");
        appendCondition(predicate.subpredicates().front(), columns, sql);
        sql.text += QStringLiteral(", 0)");
        return;
    case K::conjunction:
    case K::disjunction: {
        const QList<Predicate> subpredicates = predicate.subpredicates();
        const bool conjunction = predicate.kind() == K::conjunction;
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


void stringCompareFunction(sqlite3_context *context, int, sqlite3_value **arguments) {
    const auto op = O(sqlite3_value_int(arguments[0]));
    const int options = sqlite3_value_int(arguments[1]);
    if (sqlite3_value_type(arguments[2]) == SQLITE_NULL || sqlite3_value_type(arguments[3]) == SQLITE_NULL) {
        sqlite3_result_int(context, op == O::notEqualTo ? 1 : 0);
        return;
    }
    const auto text = [](sqlite3_value *value) {
        const void *data = sqlite3_value_text16(value);
        const int bytes = sqlite3_value_bytes16(value);
        return QString(static_cast<const QChar *>(data), bytes / 2);
    };
    sqlite3_result_int(context, StringMatcher::matches(op, options, text(arguments[2]), text(arguments[3])) ? 1 : 0);
}

} // namespace

PredicateSQLFragment sqlCondition(const Predicate &predicate, const PredicateColumns &columns) {
    PredicateSQLFragment sql;
    appendCondition(predicate, columns, sql);
    return sql;
}

void registerPredicateFunctions(SQLiteDatabase &database) {
    const int result = sqlite3_create_function_v2(database.nativeHandle(), "orvex_string_compare", 4,
                                                  SQLITE_UTF16 | SQLITE_DETERMINISTIC, nullptr, stringCompareFunction,
                                                  nullptr, nullptr, nullptr);
    if (result != SQLITE_OK)
        throw SQLiteError(result, QStringLiteral("Could not register the string comparison function"));
}

int compareStoredValues(const QVariant &a, const QVariant &b) {
    const int familyA = detail::storedValueFamily(a);
    const int familyB = detail::storedValueFamily(b);
    if (familyA != familyB)
        return familyA < familyB ? -1 : 1;
    switch (familyA) {
    case 0: return 0;
    case 2: return StringMatcher::compareCodePoints(a.toString(), b.toString());
    case 3: {
        const QByteArray x = a.toByteArray();
        const QByteArray y = b.toByteArray();
        const int c = std::memcmp(x.constData(), y.constData(), size_t(std::min(x.size(), y.size())));
        if (c != 0)
            return c < 0 ? -1 : 1;
        return x.size() == y.size() ? 0 : (x.size() < y.size() ? -1 : 1);
    }
    default: {
        if (a.typeId() == QMetaType::LongLong && b.typeId() == QMetaType::LongLong) {
            const qint64 x = a.toLongLong();
            const qint64 y = b.toLongLong();
            return x == y ? 0 : (x < y ? -1 : 1);
        }
        const double x = a.toDouble();
        const double y = b.toDouble();
        return x == y ? 0 : (x < y ? -1 : 1);
    }
    }
}

bool detail::evaluate(const Predicate &predicate, const PredicateColumns &columns, const PredicateRowAccess &row) {
    return PredicateEvaluator(predicate, columns).matches(row);
}

} // namespace orvex
