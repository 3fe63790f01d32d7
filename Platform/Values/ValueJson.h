#pragma once
#include "OndrixPlatformExport.h"
#include <QVariant>
#include <optional>

namespace platform {

// The JSON-ready form of values: a QVariant holding only what JSON holds
// (QString, qint64, double, bool, the null object, QVariantList, QVariantMap),
// so QJsonValue::fromVariant takes it and QJsonDocument::toVariant gives it
// back. Values JSON has no kind for travel as a map tagged with "$type":
//   {"$type": "data",   "value": base64 text}
//   {"$type": "date",   "value": ISO 8601 text in UTC with milliseconds}
//                                (milliseconds since 1970 for years outside 1...9999; "" when invalid)
//   {"$type": "url",    "value": the URL's encoded text}
//   {"$type": "uuid",   "value": the UUID's text}
//   {"$type": "uint64", "value": decimal text}         (above the qint64 range)
//   {"$type": "double", "value": "nan" | "inf" | "-inf"}
//   {"$type": "attributedString", "value": AttributedString::jsonValue()}
//   {"$type": "absent"}                                 (an invalid QVariant inside a list or map)
//   {"$type": "map",    "value": {...}}                 (a map that has a "$type" key of its own)
// Reading back gives a value equal to the original by `valuesEqual`: floats
// come back as doubles of the same value, integral reals as integers.
// Identity objects, types of no family and URLs that do not survive Qt's URL
// parser (invalid ones) have no JSON form: they are left out of lists and
// maps, and alone give an invalid QVariant.

[[nodiscard]] ONDRIX_PLATFORM_EXPORT QVariant jsonValue(const QVariant &value);
/// The value a JSON-ready form holds; nullopt when it is malformed (an unknown
/// tag, a tagged text that does not parse, a non-JSON type, nesting deeper than 512).
[[nodiscard]] ONDRIX_PLATFORM_EXPORT std::optional<QVariant> valueFromJsonValue(const QVariant &jsonValue);

} // namespace platform
