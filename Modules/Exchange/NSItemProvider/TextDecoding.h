#pragma once
#include "OndrixExchangeExport.h"
#include <QByteArray>
#include <QString>
#include <optional>

namespace ondrix {

/// The text of bytes that are valid UTF-8 (empty bytes give the empty text);
/// none for anything else.
[[nodiscard]] ONDRIX_EXCHANGE_EXPORT std::optional<QString> utf8Text(const QByteArray &bytes);

} // namespace ondrix
