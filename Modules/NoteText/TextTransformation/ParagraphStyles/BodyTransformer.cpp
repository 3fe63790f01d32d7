/*
 * Gives paragraphs their visual attributes on the way to the view and strips them on the way back.
 * Body paragraphs also carry their style as a text attribute, which is how transformFromView
 * recovers it. The style sheet supplies the looks in both directions.
 */
#include "TextTransformation/ParagraphStyles/BodyTransformer.h"

#include "OrvexFoundation/Text/AttributedStringUtilities.h"
#include "Platform/Values/AttributedString.h"
#include "Models/ParagraphStyle.h"
#include "TextTransformation/StyleSheets/SectionStyleSheet.h"

namespace ondrix {

namespace {

const QString &bodyKey() {
    static const QString key = rawValue(ParagraphStyle::AttributeKey::body);
    return key;
}

} // namespace

void BodyTransformer::transformToView(platform::MutableAttributedString &text, const ParagraphStyle &paragraphStyle,
                                      std::span<const Paragraph>) {
    // Stands before the body check because paragraphs of the other styles get their visual
    // attributes here too.
    sectionStyleSheet()->applyVisualAttributes(text, paragraphStyle);
    if (paragraphStyle.styleCase() != ParagraphStyle::Case::body)
        return;
    const orvex::StringAttribute attribute = paragraphStyle.stringAttributeValue();
    text.addAttribute(attribute.key(), attribute.value(), text.wholeRange());
    sectionStyleSheet()->updateIndentation(text, paragraphStyle);
}

void BodyTransformer::transformFromView(platform::MutableAttributedString &text, ParagraphStyle &paragraphStyle) {
    // A style that is no longer body is kept. A missing or unreadable attribute also leaves the
    // style as it came in.
    if (paragraphStyle.styleCase() == ParagraphStyle::Case::body) {
        if (const std::optional<orvex::AttributeMatch> run = orvex::firstMatch(text, bodyKey())) {
            if (const std::optional<ParagraphStyle> style =
                    ParagraphStyle::withStringAttributeValue(orvex::StringAttribute(bodyKey(), run->value)))
                paragraphStyle = *style;
        }
    }
    sectionStyleSheet()->removeVisualAttributes(text);
    text.removeAttribute(bodyKey(), text.wholeRange());
}

} // namespace ondrix
