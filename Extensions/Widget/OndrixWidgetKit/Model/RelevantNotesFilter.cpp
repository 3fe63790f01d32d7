/*
 * Converts filters to integers and back; the upper bound of 4 must rise with any case added.
 */
#include "OndrixWidgetKit/Model/RelevantNotesFilter.h"

namespace ondrix {

int rawValue(RelevantNotesFilter filter) { return int(filter); }

std::optional<RelevantNotesFilter> fromRawValue(std::type_identity<RelevantNotesFilter>, int raw) {
    if (raw < 0 || raw > 4)
        return std::nullopt;
    return RelevantNotesFilter(raw);
}

} // namespace ondrix
