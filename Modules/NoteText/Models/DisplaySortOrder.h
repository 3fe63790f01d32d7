#pragma once
#include "OndrixNoteTextExport.h"
#include <QString>
#include <optional>
#include <type_traits>
#include "OrvexFoundation/Core/RawRepresentable.h"

namespace ondrix {

/// Whether a project shows its notes oldest or newest first. Only the
/// display order changes, never the project's list.
enum class DisplaySortOrder { oldestFirst, newestFirst };

[[nodiscard]] inline QString rawValue(DisplaySortOrder order) {
    return order == DisplaySortOrder::oldestFirst ? QStringLiteral("oldestFirst") : QStringLiteral("newestFirst");
}

[[nodiscard]] inline std::optional<DisplaySortOrder> fromRawValue(std::type_identity<DisplaySortOrder>,
                                                                  const QString &rawValue) {
    return orvex::caseWithRawValue(rawValue, {DisplaySortOrder::oldestFirst, DisplaySortOrder::newestFirst});
}

/// The localised name of the order.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT QString description(DisplaySortOrder order);

} // namespace ondrix
