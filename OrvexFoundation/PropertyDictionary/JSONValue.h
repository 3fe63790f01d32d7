#pragma once
#include "OrvexFoundationExport.h"
#include <QByteArray>
#include <QVariant>
#include <QVariantMap>
#include <optional>

namespace orvex {

// JSON forms of property dictionaries.
//
// `jsonValue` turns any property value into a form JSON holds, with the value
// layer's tagging (Platform/Values/ValueJson.h): dates, data, URLs, UUIDs,
// attributed text, non-finite reals and unsigned integers beyond the signed
// range travel as small maps {"$type": kind, "value": …}; a dictionary that
// has a "$type" key of its own is wrapped, so no record key can be taken for
// a tag. After a JSON text round trip, `valueWithJSONValue` gives back a value
// equal to the original by the value layer's equality: floats come back as
// doubles of the same value and integral reals as integers, which the
// dictionary extractor reads leniently. The nil marker is JSON null.

[[nodiscard]] ORVEX_FOUNDATION_EXPORT QVariant jsonValue(const QVariant &value);
[[nodiscard]] ORVEX_FOUNDATION_EXPORT QVariantMap jsonValue(const QVariantMap &dictionary);

/// The value a JSON-ready form holds; none when it is malformed.
[[nodiscard]] ORVEX_FOUNDATION_EXPORT std::optional<QVariant> valueWithJSONValue(const QVariant &jsonValue);
/// The dictionary a JSON-ready form holds; none when it is malformed or not a dictionary.
[[nodiscard]] ORVEX_FOUNDATION_EXPORT std::optional<QVariantMap> dictionaryWithJSONValue(const QVariant &jsonValue);

/// UTF-8 JSON text of a dictionary (indented when `prettyPrinted`), through
/// its JSON-ready form; none when it cannot be written.
[[nodiscard]] ORVEX_FOUNDATION_EXPORT std::optional<QByteArray> jsonData(const QVariantMap &dictionary, bool prettyPrinted = false);

/// The dictionary a JSON text holds. Throws platform::JsonError for text that
/// is not JSON, for JSON whose top level is not an object, and for a
/// malformed tagged value.
[[nodiscard]] ORVEX_FOUNDATION_EXPORT QVariantMap dictionaryWithJSON(const QByteArray &data);

} // namespace orvex
