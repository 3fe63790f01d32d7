// Arbitrary attributed text through the paragraph transformer chain, both
// ways. The input picks the characters (markup characters over-represented),
// the runs, and for each run attributes of the system's own names (inline
// metadata, paragraph and inline styles, widget attributes) with values
// that are well-formed or not. The text is read back into a paragraph, that
// paragraph is shown and read back again, and the result shown once more:
// nothing may crash, and every step must leave well-formed text.
#include <memory>
#include "Fuzz/FuzzTextInput.h"
#include "Models/Paragraph.h"
#include "TextTransformation/StyleSheets/GenericSectionStyleSheet.h"
#include "TextTransformation/Transformers/ParagraphTransformer.h"
#include "TextTransformation/Transformers/TransformContext.h"

using namespace ondrix;
using namespace fuzzinput;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Input input(data, size);
    const auto sheet = std::make_shared<GenericSectionStyleSheet>();
    const auto context = std::make_shared<TransformContext>();
    TransformContext::BehaviorFlags flags = context->behaviorFlags();
    flags.parseMarkdown = input.below(4) != 0;
    flags.textWasDeleted = input.below(4) == 0;
    flags.scheduleMarkdownReminders = input.below(2);
    context->setBehaviorFlags(flags);

    const platform::AttributedString typed = someAttributedText(input);
    ParagraphTransformer reader(sheet, ParagraphTransformer::defaultAttributeTransformers(sheet));
    reader.setTransformContext(context);
    const Paragraph paragraph = reader.transformFromView(typed);
    checkWellFormed(paragraph.contentText());

    const QList<Paragraph> preceding{paragraph, paragraph};
    ParagraphTransformer writer(sheet, ParagraphTransformer::defaultAttributeTransformers(sheet));
    const platform::MutableAttributedString view =
        writer.transformToView(paragraph, std::span<const Paragraph>(preceding.constData(), preceding.size()));
    checkWellFormed(view);
    ParagraphTransformer again(sheet, ParagraphTransformer::defaultAttributeTransformers(sheet));
    const Paragraph back = again.transformFromView(view);
    checkWellFormed(back.contentText());
    checkWellFormed(writer.transformToView(back, {}));
    return 0;
}
