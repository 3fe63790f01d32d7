/*
 * Chooses the localised text that describes a note's status flags.
 */
#include "Models/SectionStatus.h"

#include "Core/FoundationBundle.h"
#include "OrvexFoundation/Core/RawRepresentable.h"
#include "OrvexFoundation/Text/Localization.h"

namespace ondrix {

QString SectionStatus::description() const {
    const auto text = [](const char *key) { return orvex::localized(QString::fromLatin1(key), foundationBundle()); };
    // Pairs are tested before single flags, or a pair would never be reached. Raw value 3 gives
    // the pinned and completed text; 5, pinned with footnote, gives the pinned text alone.
    if (contains(pinned) && contains(completed))
        return text("models.pinnedToTopAndCompletedSectionStatus");
    if (contains(footnote) && contains(completed))
        return text("models.footnoteAndCompletedSectionStatus");
    if (contains(pinned))
        return text("models.pinnedToTopSectionStatus");
    if (contains(footnote))
        return text("models.footnoteSectionStatus");
    if (contains(completed))
        return text("models.doneSectionStatus");
    return {};
}

} // namespace ondrix
