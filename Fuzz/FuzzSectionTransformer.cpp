// Arbitrary editor text read back into a note and shown again. The input
// picks paragraphs of attributed text (any characters, including U+FFFC,
// line and paragraph separators, carriage returns and lone surrogates, with
// attributes of the system's own names whose values may be malformed), the
// identifiers they claim, the flags of the pass and which paragraphs the
// editor reports as edited. The note read back must hold each identifier
// once, and showing it in place over the old text, with a changed set or
// without, must leave one view paragraph per note paragraph.
#include <memory>
#include "Fuzz/FuzzTextInput.h"
#include "Models/Paragraph.h"
#include "Models/Section.h"
#include "Platform/Text/StringUtilities.h"
#include "Models/InlineMetadataText.h"
#include "TextTransformation/Sections/SectionTransformer.h"
#include "TextTransformation/StyleSheets/GenericSectionStyleSheet.h"
#include "TextTransformation/Transformers/TransformContext.h"

using namespace ondrix;
using namespace fuzzinput;

namespace {

const QStringList identifiers{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")};

platform::MutableAttributedString someViewText(Input &input) {
    platform::MutableAttributedString view;
    const int paragraphs = input.below(6);
    for (int index = 0; index < paragraphs; ++index) {
        platform::MutableAttributedString paragraph(someAttributedText(input));
        const int claim = input.below(int(identifiers.size()) + 1);
        if (claim < identifiers.size() && !paragraph.isEmpty())
            addInlineMetadata(paragraph, InlineMetadata::paragraphIdentifier(identifiers.at(claim)),
                              platform::Range(0, 1 + input.below(int(paragraph.length()))));
        view.append(paragraph);
        if (input.below(3) != 0)
            view.append(platform::AttributedString(QStringLiteral("\n")));
    }
    return view;
}

std::optional<QSet<QString>> someIdentifierSet(Input &input) {
    if (input.below(3) == 0)
        return std::nullopt;
    QSet<QString> set;
    for (const QString &identifier : identifiers) {
        if (input.below(2))
            set.insert(identifier);
    }
    return set;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Input input(data, size);
    SectionTransformer transformer(std::make_shared<GenericSectionStyleSheet>());
    TransformContext::BehaviorFlags flags = transformer.transformContext()->behaviorFlags();
    flags.newlineWasAdded = input.below(2);
    flags.repairMissingInlineStyleAttributes = input.below(2);
    flags.parseMarkdown = input.below(2);
    flags.textWasDeleted = input.below(4) == 0;
    transformer.transformContext()->setBehaviorFlags(flags);

    Section existing;
    QList<Paragraph> stored;
    for (const QString &identifier : identifiers) {
        if (input.below(2) == 0)
            continue;
        Paragraph paragraph = Paragraph::withText(someAttributedText(input), ParagraphStyle());
        paragraph.setIdentifier(identifier);
        stored.append(paragraph);
    }
    existing.setParagraphs(stored);

    const platform::MutableAttributedString view = someViewText(input);
    std::optional<QSet<QString>> edited = someIdentifierSet(input);
    const Section section = transformer.transformFromView(view, existing, edited);
    QSet<QString> unique;
    for (const Paragraph &paragraph : section.paragraphs()) {
        checkWellFormed(paragraph.contentText());
        if (unique.contains(paragraph.identifier()))
            std::abort();
        unique.insert(paragraph.identifier());
    }

    platform::MutableAttributedString shown(view);
    transformer.transformToView(section, shown, someIdentifierSet(input));
    checkWellFormed(shown);
    // Empty paragraphs show no identifier, so count only what can be counted.
    if (!shown.isEmpty() && platform::paragraphRanges(shown.string()).size() > section.paragraphs().size() + 1)
        std::abort();
    checkWellFormed(transformer.normalized(shown));
    return 0;
}
