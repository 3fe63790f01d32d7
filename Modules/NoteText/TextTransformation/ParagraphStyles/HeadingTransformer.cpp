/*
 * Carries a heading's style through the view as a text attribute and turns typed number signs into
 * a heading. On the way back the attribute is read first, and typed markup is tried only if the
 * style is then still unindented body. The attribute is removed at the end in either case.
 */
#include "TextTransformation/ParagraphStyles/HeadingTransformer.h"

#include "OrvexFoundation/Text/AttributedStringUtilities.h"
#include "Platform/Values/AttributedString.h"
#include "Platform/Text/TextCheckingResult.h"
#include "Models/ParagraphStyle.h"
#include "TextTransformation/Transformers/TransformerSupport.h"

namespace ondrix {

namespace {

const QString &headingKey() {
    static const QString key = rawValue(ParagraphStyle::AttributeKey::heading);
    return key;
}

} // namespace

const QString &HeadingTransformer::markdownPattern() {
    // Something must follow the white space, so "#" or "# " alone stays body text; seven signs do
    // not match either.
    static const QString pattern = QStringLiteral(R"(^(\#{1,6})([\s\t]+)(\X+))");
    return pattern;
}

void HeadingTransformer::transformToView(platform::MutableAttributedString &text, const ParagraphStyle &paragraphStyle,
                                         std::span<const Paragraph>) {
    if (paragraphStyle.styleCase() != ParagraphStyle::Case::heading)
        return;
    const orvex::StringAttribute attribute = paragraphStyle.stringAttributeValue();
    text.addAttribute(attribute.key(), attribute.value(), text.wholeRange());
}

void HeadingTransformer::transformFromView(platform::MutableAttributedString &text, ParagraphStyle &paragraphStyle) {
    if (const std::optional<orvex::AttributeMatch> run = orvex::firstMatch(text, headingKey())) {
        if (const std::optional<ParagraphStyle> style =
                ParagraphStyle::withStringAttributeValue(orvex::StringAttribute(headingKey(), run->value)))
            paragraphStyle = *style;
    }
    // The markup opens the paragraph with a number sign; a paragraph without
    // one is not matched.
    if (paragraphStyle == ParagraphStyle::body(0) && text.string().startsWith(QLatin1Char('#')) &&
        markdownMayBeConvertedIn(text, text.wholeRange())) {
        const QString string = text.string();
        if (const std::optional<platform::TextCheckingResult> match =
                detail::markupExpression(markdownPattern()).firstMatch(string)) {
            const platform::Range signs = match->range(1);
            paragraphStyle = ParagraphStyle::heading(HeadingLevel(signs.length));
            // Deletes from the back so that the range of the signs stays valid. For "## Title" the
            // space at (2, 1) goes first, then the signs at (0, 2), which leaves "Title" as a
            // level 2 heading.
            text.deleteCharacters(match->range(2));
            // The paragraph has just stopped being body, so the old body value must not stay
            // beside the new style.
            text.removeAttribute(rawValue(ParagraphStyle::AttributeKey::body), text.wholeRange());
            text.deleteCharacters(signs);
        }
    }
    text.removeAttribute(headingKey(), text.wholeRange());
}

} // namespace ondrix
