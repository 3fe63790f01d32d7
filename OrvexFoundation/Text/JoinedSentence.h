#pragma once
#include "OrvexFoundationExport.h"
#include <QString>
#include <QStringList>
#include <optional>

namespace orvex {

/// The elements as one phrase of the current locale ("Ada, Ben, and Cy"),
/// each in quotation marks when `quoteElements`. With `truncateAfter`, only
/// that many are named and the phrase ends in the count of the others.
[[nodiscard]] ORVEX_FOUNDATION_EXPORT QString joinedSentence(const QStringList &from, bool quoteElements = false,
                                     std::optional<int> truncateAfter = std::nullopt);

} // namespace orvex
