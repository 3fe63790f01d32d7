/*
 * Reads and writes the dictionary keys that single filters share. Reading checks the two texts and
 * the presence of a query, but leaves the query's type to the caller, who asks for a text with
 * queryText. Writing uses the same three keys, so its result can be read back.
 */
#include "Filter/FilterProperty.h"

#include <QMetaType>
#include "OrvexFoundation/Core/RawRepresentable.h"

namespace ondrix {

QString rawValue(FilterProperty key) {
    switch (key) {
    case FilterProperty::property: return QStringLiteral("property");
    case FilterProperty::query: return QStringLiteral("query");
    case FilterProperty::condition: return QStringLiteral("condition");
    }
    return {};
}

std::optional<FilterProperty> fromRawValue(std::type_identity<FilterProperty>, const QString &rawValue) {
    return orvex::caseWithRawValue(rawValue, {FilterProperty::property, FilterProperty::query, FilterProperty::condition});
}

std::optional<StoredFilterKeys> StoredFilterKeys::read(const QVariantMap &dictionary) {
    const QVariant property = dictionary.value(rawValue(FilterProperty::property));
    const QVariant condition = dictionary.value(rawValue(FilterProperty::condition));
    const auto query = dictionary.constFind(rawValue(FilterProperty::query));
    // A missing key yields an invalid QVariant, whose type is not QString, so one type check
    // covers absent and wrongly typed values. The query may have any type here.
    if (property.typeId() != QMetaType::QString || condition.typeId() != QMetaType::QString ||
        query == dictionary.constEnd())
        return std::nullopt;
    const auto readCondition = fromRawValue(std::type_identity<FilterCondition>{}, condition.toString());
    if (!readCondition)
        return std::nullopt;
    return StoredFilterKeys{property.toString(), *readCondition, *query};
}

std::optional<QString> StoredFilterKeys::queryText() const {
    // Tests the type itself, because toString would also turn a number such as 5 into text.
    if (query.typeId() != QMetaType::QString)
        return std::nullopt;
    return query.toString();
}

QVariantMap storedFilterDictionary(const QString &property, FilterCondition condition, const QVariant &query) {
    return {{rawValue(FilterProperty::property), property},
            {rawValue(FilterProperty::condition), rawValue(condition)},
            {rawValue(FilterProperty::query), query}};
}

} // namespace ondrix
