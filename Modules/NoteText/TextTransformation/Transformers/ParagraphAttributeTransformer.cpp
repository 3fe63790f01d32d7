/*
 * Gives every feature transformer its style sheet, its pass context, two transforms that do
 * nothing, and the test for whether typed markup may be converted. That test combines the flags of
 * the context with a search for blocking attributes, whose list a subclass can change for both
 * checks by overriding one method.
 */
#include "TextTransformation/Transformers/ParagraphAttributeTransformer.h"

#include "Models/Paragraph.h"
#include "Platform/Values/AttributedString.h"
#include "Models/InlineStyle.h"
#include "Models/ParagraphStyle.h"
#include "TextTransformation/StyleSheets/SectionStyleSheet.h"
#include "TextTransformation/Transformers/TransformContext.h"
#include "TextTransformation/Transformers/TransformerSupport.h"

namespace ondrix {

using Key = InlineMetadata::AttributeKey;

// Starts with a context of its own, so the flags can be read before a pipeline has set one.
ParagraphAttributeTransformer::ParagraphAttributeTransformer(std::shared_ptr<SectionStyleSheet> sectionStyleSheet)
    : m_sectionStyleSheet(std::move(sectionStyleSheet)), m_transformContext(std::make_shared<TransformContext>()) {}

ParagraphAttributeTransformer::~ParagraphAttributeTransformer() = default;

void ParagraphAttributeTransformer::setSectionStyleSheet(std::shared_ptr<SectionStyleSheet> sectionStyleSheet) {
    m_sectionStyleSheet = std::move(sectionStyleSheet);
}

// The pointer must not be null, because markdownMayBeConvertedIn reads it without a check.
void ParagraphAttributeTransformer::setTransformContext(std::shared_ptr<TransformContext> transformContext) {
    m_transformContext = std::move(transformContext);
}

void ParagraphAttributeTransformer::transformToView(platform::MutableAttributedString &, const ParagraphStyle &,
                                                    std::span<const Paragraph>) {}

void ParagraphAttributeTransformer::transformFromView(platform::MutableAttributedString &, ParagraphStyle &) {}

// Built anew on each call, so the link key of a style sheet set later counts at once.
QList<QString> ParagraphAttributeTransformer::markdownBlockingAttributeKeys() const {
    QList<QString> keys{m_sectionStyleSheet->linkAttributeKey(), detail::metadataKey(Key::link),
                        rawValue(InlineStyle::fixedWidth),       detail::metadataKey(Key::tag),
                        detail::metadataKey(Key::reminder),      detail::metadataKey(Key::person)};
    for (const Key key : InlineMetadata::widgetKeys())
        keys.append(detail::metadataKey(key));
    return keys;
}

bool ParagraphAttributeTransformer::markdownMayBeConvertedIn(const platform::AttributedString &text,
                                                             platform::Range range) const {
    // The flags are tested first, which spares the search through the text when the pass rules out
    // conversion anyway.
    const TransformContext::BehaviorFlags flags = m_transformContext->behaviorFlags();
    if (!flags.parseMarkdown || flags.textWasDeleted)
        return false;
    return noBlockingAttributeIn(text, range);
}

bool ParagraphAttributeTransformer::noBlockingAttributeIn(const platform::AttributedString &text,
                                                          platform::Range range) const {
    // Reads the attributes as they are now, so a tag or link written earlier in the same pass
    // blocks the range too.
    return !detail::anyKeyOccurs(text, range, markdownBlockingAttributeKeys());
}

} // namespace ondrix
