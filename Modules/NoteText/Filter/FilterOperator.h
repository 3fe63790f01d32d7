#pragma once
#include "OndrixNoteTextExport.h"
#include <QtGlobal>
#include <optional>
#include <type_traits>

namespace ondrix {

/// How a compound filter joins its members. The cases carry a trailing
/// underscore because their names are C++ keywords.
enum class FilterOperator : qint16 { or_ = 0, and_ = 10, not_ = 20 };

[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT qint16 rawValue(FilterOperator filterOperator);
/// 0, 10 and 20 only.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT std::optional<FilterOperator> fromRawValue(std::type_identity<FilterOperator>, qint16 rawValue);

} // namespace ondrix
