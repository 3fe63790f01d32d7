#pragma once
#include "OrvexFoundationExport.h"
#include <QString>

namespace orvex {

/// The text as a property name: a leading run of capitals is lower-cased,
/// except the capital that starts the next word ("PDFDocument" gives
/// "pdfDocument", "Image" gives "image", "iWork" stays).
[[nodiscard]] ORVEX_FOUNDATION_EXPORT QString propertycased(const QString &text);

} // namespace orvex
