#pragma once
#include "OndrixPlatformExport.h"
#include <QByteArray>
#include <QFlags>
#include <QVariant>
#include <QVariantMap>
#include "Platform/Values/JsonError.h"

class QJsonObject;

namespace platform {

// JSON text to and from values, through Qt's JSON classes.
//
//   JSON      value
//   null      the null object (`nullValue()`)
//   true      bool
//   number    qint64 when integral and within the qint64 range (exactly, all
//             64 bits, also for integral texts such as "1.0" and "1e2"), else double
//   string    QString
//   array     QVariantList (QStringList is written as an array)
//   object    QVariantMap (QVariantHash is written as an object); a repeated key keeps its last value
//
// Writing: integers of every kind are written exactly, except unsigned
// integers above the qint64 range, which JSON readers (ours included) take as
// doubles and which are written as the nearest double; floats are written as
// their exact double value. NaN and infinities have no JSON form and throw, as
// do dates, data, URLs and every other kind. Invalid QVariants ("absent") are
// left out of arrays and objects; alone they throw. Object keys come out sorted.

enum class JsonReadingOption {
    fragmentsAllowed = 0x1,  ///< accept any value at the top level, not only an array or object
};
Q_DECLARE_FLAGS(JsonReadingOptions, JsonReadingOption)

enum class JsonWritingOption {
    prettyPrinted = 0x1,     ///< indented, one value per line
    fragmentsAllowed = 0x2,  ///< write any value at the top level, not only an array or object
};
Q_DECLARE_FLAGS(JsonWritingOptions, JsonWritingOption)

/// Throws JsonError: `malformed` for text that is not JSON (UTF-8, with an
/// optional byte-order mark), `unexpectedType` for a top-level value other
/// than an array or object unless fragments are allowed.
[[nodiscard]] ONDRIX_PLATFORM_EXPORT QVariant readJson(const QByteArray &data, JsonReadingOptions options = {});

/// Reads a JSON object; anything else throws JsonError (`unexpectedType` for
/// valid JSON of another kind).
[[nodiscard]] ONDRIX_PLATFORM_EXPORT QVariantMap readJsonObject(const QByteArray &data);

/// The same object as Qt's JSON values, not converted to variants: for a
/// reader that looks up a few of many members (a strings table).
[[nodiscard]] ONDRIX_PLATFORM_EXPORT QJsonObject readJsonObjectUnconverted(const QByteArray &data);

/// UTF-8 JSON text; throws JsonError (`unsupportedValue`) when the value has no
/// JSON form, or is not a list or map and fragments are not allowed.
[[nodiscard]] ONDRIX_PLATFORM_EXPORT QByteArray writeJson(const QVariant &value, JsonWritingOptions options = {});

} // namespace platform

Q_DECLARE_OPERATORS_FOR_FLAGS(platform::JsonReadingOptions)
Q_DECLARE_OPERATORS_FOR_FLAGS(platform::JsonWritingOptions)
