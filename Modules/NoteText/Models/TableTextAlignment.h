#pragma once
#include <QtGlobal>
#include <optional>
#include <type_traits>
#include "OrvexFoundation/Core/RawRepresentable.h"

namespace ondrix {

/// The text alignment of a table column, applied to every cell of it. Stored
/// and encoded as its raw value.
enum class TableTextAlignment : qint64 { left = 0, center = 1, right = 2 };

[[nodiscard]] inline qint64 rawValue(TableTextAlignment alignment) {
    return qint64(alignment);
}

[[nodiscard]] inline std::optional<TableTextAlignment> fromRawValue(std::type_identity<TableTextAlignment>,
                                                                    qint64 rawValue) {
    return orvex::caseWithRawValue(rawValue,
                                   {TableTextAlignment::left, TableTextAlignment::center, TableTextAlignment::right});
}

} // namespace ondrix
