#include "TextTransformation/ReidentifiableText.h"

#include <mutex>
#include "Models/Section.h"
#include "Platform/Values/AttributedString.h"
#include "TextTransformation/Sections/SectionTransformer.h"
#include "TextTransformation/StyleSheets/GenericSectionStyleSheet.h"

namespace ondrix {

using platform::AttributedString;
using platform::MutableAttributedString;

namespace {

std::mutex transformerMutex;

} // namespace

AttributedString reidentified(const AttributedString &text, bool includingChildren, bool exactCopy) {
    // One transformer for the life of the process; it is not made for
    // concurrent use, so callers take turns.
    const std::lock_guard lock(transformerMutex);
    static SectionTransformer transformer(std::make_shared<GenericSectionStyleSheet>());
    const Section section = transformer.transformFromView(text, Section());
    MutableAttributedString renewed;
    transformer.transformToView(reidentified(section, includingChildren, exactCopy), renewed, std::nullopt);
    return renewed;
}


} // namespace ondrix
