// The default chains of attribute and cluster transformers, in one place so that the
// pipeline itself does not depend on every feature.
#include "Tables/TableTransformer.h"
#include "TextTransformation/Actions/TemplateActionTransformer.h"
#include "TextTransformation/InlineStyles/InlineStyleTransformer.h"
#include "TextTransformation/InlineStyles/SearchMatchTransformer.h"
#include "TextTransformation/Links/LinkTransformer.h"
#include "TextTransformation/ParagraphStyles/BodyTransformer.h"
#include "TextTransformation/ParagraphStyles/HeadingTransformer.h"
#include "TextTransformation/ParagraphStyles/ListTransformer.h"
#include "TextTransformation/ParagraphStyles/PreformattedParagraphTransformer.h"
#include "TextTransformation/Reminders/ReminderTransformer.h"
#include "TextTransformation/Tokens/AttachmentTransformer.h"
#include "TextTransformation/Tokens/PersonTransformer.h"
#include "TextTransformation/Tokens/TagTransformer.h"
#include "TextTransformation/Transformers/ParagraphTransformer.h"
#include "TextTransformation/Widgets/TextViewWidgetTransformer.h"

namespace ondrix {

ParagraphTransformer::AttributeTransformers ParagraphTransformer::defaultAttributeTransformers(
    const std::shared_ptr<SectionStyleSheet> &sectionStyleSheet) {
    const std::shared_ptr<SectionStyleSheet> &sheet = sectionStyleSheet;
    // Towards the note in this order, towards the editor in the reverse:
    // the preformatted transformer claims a paragraph first, fixed-width text
    // is taken before bold and italic so markup inside backquotes stays
    // literal, bold before italic so doubled delimiters are bold, and the
    // body transformer lays the base styling first towards the editor.
    return {std::make_shared<PreformattedParagraphTransformer>(sheet),
            std::make_shared<FixedWidthFontTransformer>(sheet),
            std::make_shared<LinkTransformer>(sheet),
            std::make_shared<UnderlineTransformer>(sheet),
            std::make_shared<StrikethroughTransformer>(sheet),
            std::make_shared<BoldTransformer>(sheet),
            std::make_shared<ItalicTransformer>(sheet),
            std::make_shared<SubscriptTransformer>(sheet),
            std::make_shared<SuperscriptTransformer>(sheet),
            std::make_shared<SearchMatchTransformer>(sheet),
            std::make_shared<ReminderTransformer>(sheet),
            std::make_shared<TagTransformer>(sheet),
            std::make_shared<PersonTransformer>(sheet),
            std::make_shared<AttachmentTransformer>(sheet, false),
            std::make_shared<HorizontalRuleTransformer>(sheet),
            std::make_shared<ActionTransformer>(sheet),
            std::make_shared<ListTransformer>(sheet),
            std::make_shared<HeadingTransformer>(sheet),
            std::make_shared<BodyTransformer>(sheet)};
}

QList<std::shared_ptr<ParagraphClusterWidgetTransformer>> ParagraphClusterWidgetTransformer::defaultClusterTransformers(
    const std::shared_ptr<SectionStyleSheet> &sectionStyleSheet) {
    return {std::make_shared<TableTransformer>(sectionStyleSheet)};
}

} // namespace ondrix
