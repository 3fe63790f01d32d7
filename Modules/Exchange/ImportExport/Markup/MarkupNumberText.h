#pragma once
#include "OndrixExchangeExport.h"
#include <QString>
#include <QtGlobal>

namespace ondrix::markupnumbertext {

// Numbers in markup attributes are read leniently, from the leading numeric
// text after any white space, as the note service's own readers do.

/// The leading decimal number (sign, digits, fraction, exponent); 0 when none.
[[nodiscard]] ONDRIX_EXCHANGE_EXPORT double doubleValue(const QString &text);
/// The leading integer, saturated at the 64-bit limits; 0 when none.
[[nodiscard]] ONDRIX_EXCHANGE_EXPORT qint64 integerValue(const QString &text);
/// True when the text, after white space, an optional sign and leading
/// zeros, starts with "Y", "y", "T", "t" or a digit 1 to 9.
[[nodiscard]] ONDRIX_EXCHANGE_EXPORT bool boolValue(const QString &text);

} // namespace ondrix::markupnumbertext
