#pragma once
#include "OndrixSyncExport.h"
#include <QByteArray>
#include <QList>
#include <optional>

namespace orvex {
class ChangeRecord;
}

namespace ondrix {

/// Reads the JSON text of a change set's changes straight into change
/// records, without building a JSON document first (a first download reads
/// thousands of change sets). It gives exactly the records the document's
/// reading gives, but only for the text it can vouch for: well-formed JSON
/// whose every number, string and key it reads the way the document does
/// (plain integers, decimal and exponent numbers, valid UTF-8, the usual
/// escapes, objects without repeated keys). For anything else (malformed
/// text, a lone surrogate escape, a repeated key, an element that is no
/// change record, nesting deeper than a change carries) it gives none, and
/// the caller reads the text through the document, which also names what
/// is wrong with it.
[[nodiscard]] ONDRIX_SYNC_EXPORT std::optional<QList<orvex::ChangeRecord>> changeRecordsFromJsonDirectly(const QByteArray &json);

} // namespace ondrix
