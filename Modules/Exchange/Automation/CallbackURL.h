#pragma once
#include "OndrixExchangeExport.h"
#include <QList>
#include <QString>
#include "Automation/Automation.h"

namespace ondrix {

/// The success callback with one query item per result appended after the
/// items it already has (none are replaced). A text that is no URL comes
/// back unchanged. Values are percent-encoded so that any title or Markdown
/// reads back exactly.
[[nodiscard]] ONDRIX_EXCHANGE_EXPORT QString appending(const QString &url, const QList<Automation::Result> &results);

/// The error callback with its whole query replaced by the single item
/// "reason". A text that is no URL comes back unchanged.
[[nodiscard]] ONDRIX_EXCHANGE_EXPORT QString appendingFailureReason(const QString &url, const QString &failureReason);

/// The query item name of a result kind ("note", "note-title", …).
[[nodiscard]] ONDRIX_EXCHANGE_EXPORT QString queryItemName(Automation::Result::Kind kind);

} // namespace ondrix
