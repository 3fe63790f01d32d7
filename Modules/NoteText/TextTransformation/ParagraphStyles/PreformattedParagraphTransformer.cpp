/*
 * Carries the preformatted style through the view as a text attribute and converts paragraphs that
 * open with three backquotes or the marker word. The way back reads the attribute first, and typed
 * markup is tried only on a paragraph that is still unindented body. At the end the attribute is
 * removed, whether or not its value was used.
 */
#include "TextTransformation/ParagraphStyles/PreformattedParagraphTransformer.h"

#include "OrvexFoundation/Text/AttributedStringUtilities.h"
#include "Platform/Values/AttributedString.h"
#include "Platform/Text/TextCheckingResult.h"
#include "Models/ParagraphStyle.h"
#include "TextTransformation/StyleSheets/SectionStyleSheet.h"
#include "TextTransformation/Transformers/TransformerSupport.h"

namespace ondrix {

namespace {

const QString &preformattedKey() {
    static const QString key = rawValue(ParagraphStyle::AttributeKey::preformatted);
    return key;
}

} // namespace

const QString &PreformattedParagraphTransformer::markdownPattern() {
    // Group 1 takes at most one white space character after the opener, so further indentation
    // survives as content. The rest may be empty, so three backquotes alone are enough to convert.
    static const QString pattern = QStringLiteral(R"(^((?:`{3}|ONDRIX\-PREFORMATTED)\s?)(.*))");
    return pattern;
}

void PreformattedParagraphTransformer::transformToView(platform::MutableAttributedString &text,
                                                       const ParagraphStyle &paragraphStyle,
                                                       std::span<const Paragraph>) {
    if (paragraphStyle.styleCase() != ParagraphStyle::Case::preformatted)
        return;
    const orvex::StringAttribute attribute = paragraphStyle.stringAttributeValue();
    text.addAttribute(attribute.key(), attribute.value(), text.wholeRange());
    sectionStyleSheet()->updateIndentation(text, paragraphStyle);
}

void PreformattedParagraphTransformer::transformFromView(platform::MutableAttributedString &text,
                                                         ParagraphStyle &paragraphStyle) {
    if (const std::optional<orvex::AttributeMatch> run = orvex::firstMatch(text, preformattedKey())) {
        // Only a dictionary decides; any other value leaves the style as it is.
        const int type = run->value.typeId();
        if (type == QMetaType::QVariantMap || type == QMetaType::QVariantHash) {
            if (const std::optional<ParagraphStyle> style =
                    ParagraphStyle::withStringAttributeValue(orvex::StringAttribute(preformattedKey(), run->value)))
                paragraphStyle = *style;
        }
    }
    // The markup opens the paragraph with backquotes or the marker word; a
    // paragraph that opens otherwise is not matched.
    if (paragraphStyle == ParagraphStyle::body(0) &&
        (text.string().startsWith(QLatin1Char('`')) || text.string().startsWith(QLatin1Char('O'))) &&
        markdownMayBeConvertedIn(text, text.wholeRange())) {
        // The first-letter test only spares most paragraphs the expression: "Oats" gets this far
        // and then fails to match.
        const QString string = text.string();
        if (const std::optional<platform::TextCheckingResult> match =
                detail::markupExpression(markdownPattern()).firstMatch(string)) {
            // The content type is not read from the markup. A word straight after the backquotes,
            // as in "```swift", stays behind as the paragraph's text.
            paragraphStyle = ParagraphStyle::preformatted(PreformattedContentType::text, 0);
            text.deleteCharacters(match->range(1));
            // Removes the old body value so that it does not stand beside the new style.
            text.removeAttribute(rawValue(ParagraphStyle::AttributeKey::body), text.wholeRange());
        }
    }
    text.removeAttribute(preformattedKey(), text.wholeRange());
}

} // namespace ondrix
