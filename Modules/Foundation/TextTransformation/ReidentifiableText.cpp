#include "TextTransformation/ReidentifiableText.h"

#include <mutex>
#include "Models/Section.h"
#include "Platform/Values/AttributedString.h"
#include "TextTransformation/SectionTransformer.h"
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
    static const std::unique_ptr<SectionTransformer> transformer =
        SectionTransformer::makeGeneric(std::make_shared<GenericSectionStyleSheet>());
    const Section section = transformer->transformFromView(text, Section(), nullptr);
    MutableAttributedString renewed;
    transformer->transformToView(reidentified(section, includingChildren, exactCopy), renewed, nullptr);
    return renewed;
}


} // namespace ondrix
