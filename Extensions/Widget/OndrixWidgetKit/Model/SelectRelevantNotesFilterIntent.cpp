/*
 * Builds the configuration from named parameters and converts response codes to and from integers.
 */
#include "OndrixWidgetKit/Model/SelectRelevantNotesFilterIntent.h"

namespace ondrix {

SelectRelevantNotesFilterIntent SelectRelevantNotesFilterIntent::withParameters(const QVariantMap &parameters) {
    SelectRelevantNotesFilterIntent intent;
    bool isNumber = false;
    // A missing key or unreadable value leaves `isNumber` false. The range is not checked: 9 is
    // stored as 9, though `fromRawValue` would return none for it.
    const int filter = parameters.value(QStringLiteral("filter")).toInt(&isNumber);
    if (isNumber)
        intent.setFilter(filter);
    return intent;
}

int rawValue(SelectRelevantNotesFilterIntentResponseCode code) { return int(code); }

std::optional<SelectRelevantNotesFilterIntentResponseCode>
fromRawValue(std::type_identity<SelectRelevantNotesFilterIntentResponseCode>, int raw) {
    if (raw < 0 || raw > 6)
        return std::nullopt;
    return SelectRelevantNotesFilterIntentResponseCode(raw);
}

} // namespace ondrix
