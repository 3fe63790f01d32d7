#pragma once
#include "OndrixExchangeExport.h"
#include <QByteArray>
#include <QString>
#include <optional>

namespace ondrix {

/// Standard Base64 (RFC 4648 §4) read strictly: the length is a multiple of
/// four, "=" stands only at the end (at most two), and any other character
/// outside the alphabet (white space and line breaks included) fails it.
[[nodiscard]] ONDRIX_EXCHANGE_EXPORT std::optional<QByteArray> strictBase64Decoded(const QString &text);

} // namespace ondrix
