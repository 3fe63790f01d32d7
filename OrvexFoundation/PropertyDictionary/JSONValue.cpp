/*
 * Carries property dictionaries to JSON text and back through the tagged JSON-ready form, with the
 * platform layer doing the conversion, writing and parsing; a failed write ends as an empty
 * optional, while a failed read throws.
 */
#include "OrvexFoundation/PropertyDictionary/JSONValue.h"

#include "Platform/Values/Json.h"
#include "Platform/Values/JsonError.h"
#include "Platform/Values/Value.h"
#include "Platform/Values/ValueJson.h"

namespace orvex {

QVariant jsonValue(const QVariant &value) {
    return platform::jsonValue(value);
}

QVariantMap jsonValue(const QVariantMap &dictionary) {
    return platform::jsonValue(QVariant(dictionary)).toMap();
}

std::optional<QVariant> valueWithJSONValue(const QVariant &jsonValue) {
    return platform::valueFromJsonValue(jsonValue);
}

std::optional<QVariantMap> dictionaryWithJSONValue(const QVariant &jsonValue) {
    const std::optional<QVariant> value = platform::valueFromJsonValue(jsonValue);
    // Decoding can succeed and still give something other than a dictionary, since a map tagged as
    // a date becomes a date, so the family is tested before toMap.
    if (!value || platform::valueFamily(*value) != platform::ValueFamily::map)
        return std::nullopt;
    return value->toMap();
}

std::optional<QByteArray> jsonData(const QVariantMap &dictionary, bool prettyPrinted) {
    try {
        platform::JsonWritingOptions options;
        if (prettyPrinted)
            options |= platform::JsonWritingOption::prettyPrinted;
        return platform::writeJson(jsonValue(dictionary), options);
    } catch (const platform::JsonError &) {
        return std::nullopt;
    }
}

QVariantMap dictionaryWithJSON(const QByteArray &data) {
    const QVariantMap object = platform::readJsonObject(data);
    std::optional<QVariantMap> dictionary = dictionaryWithJSONValue(object);
    // The text was a proper JSON object here, yet its content may not decode to a dictionary;
    // throwing keeps callers from applying an empty one.
    if (!dictionary)
        throw platform::JsonError(platform::JsonError::Case::malformed,
                                  QStringLiteral("The JSON object holds a tagged value that cannot be read."));
    return *dictionary;
}

} // namespace orvex
