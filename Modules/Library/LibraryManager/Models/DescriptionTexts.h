#pragma once
#include "OndrixLibraryExport.h"
#include <QString>
#include <optional>

// Texts that the descriptions of settings and system parts are made of,
// written in the system's established debugging forms so that logs read the
// same on every device.

namespace ondrix::descriptionTexts {

/// A 32-bit float as its shortest text that reads back as the same number,
/// with at least one digit after the point ("1.0", "0.5"), in exponent form
/// below 0.0001 and from 2^24 on ("1e-05", "1.6777216e+07"); "nan", "inf".
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QString floatText(float value);

/// An optional text in its debugging form: `Optional("text")` with quotes,
/// backslashes and control characters escaped, or `nil`.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QString optionalText(const std::optional<QString> &text);

/// A quoted, escaped text: "text".
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QString quotedText(const QString &text);

} // namespace ondrix::descriptionTexts
