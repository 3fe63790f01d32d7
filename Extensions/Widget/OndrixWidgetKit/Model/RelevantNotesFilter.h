#pragma once
#include "OndrixWidgetKitExport.h"
#include <optional>
#include <type_traits>

namespace ondrix {

/// The notes the user chose to see in the widget: the configuration
/// intent's `filter`.
enum class RelevantNotesFilter {
    unspecified = 0,            ///< taken as `upcoming`
    upcoming = 1,               ///< every note
    upcomingAndOnTheOndrix = 2, ///< notes on the user's list of current notes
    upcomingAndToday = 3,       ///< notes whose start-to-end range overlaps the list's day
    upcomingShortly = 4,        ///< notes that have not ended by the list's date
};

[[nodiscard]] ONDRIX_WIDGET_KIT_EXPORT int rawValue(RelevantNotesFilter filter);
/// 0 to 4; none for any other value.
[[nodiscard]] ONDRIX_WIDGET_KIT_EXPORT std::optional<RelevantNotesFilter> fromRawValue(std::type_identity<RelevantNotesFilter>, int rawValue);

} // namespace ondrix
