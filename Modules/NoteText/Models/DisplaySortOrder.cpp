/*
 * Turns a display order into its localised name; any value other than oldestFirst takes the
 * newest-first text, so a new case would need its own branch.
 */
#include "Models/DisplaySortOrder.h"

#include "Core/FoundationBundle.h"
#include "OrvexFoundation/Text/Localization.h"

namespace ondrix {

QString description(DisplaySortOrder order) {
    return orvex::localized(order == DisplaySortOrder::oldestFirst ? QStringLiteral("models.earliestDayFirstDisplayOrder")
                                                                   : QStringLiteral("models.latestDateFirstDisplayOrder"),
                            foundationBundle());
}

} // namespace ondrix
