/*
 * Colours the actions found in a paragraph's view text by adding a foreground colour over each
 * one's range. Text that cannot hold actions is passed over early; the rest is parsed with an
 * expression built from the text commands' names and a fixed list of others.
 */
#include "TextTransformation/Actions/HighlightActionTransformer.h"

#include "Platform/Values/AttributedString.h"
#include "Platform/TextStyles/TextAttributeName.h"
#include "TextTransformation/Actions/TextAction.h"
#include "TextTransformation/Actions/TextCommand.h"
#include "TextTransformation/Transformers/TransformerSupport.h"

namespace ondrix {

HighlightActionTransformer::HighlightActionTransformer(std::shared_ptr<SectionStyleSheet> sectionStyleSheet,
                                                       std::optional<platform::Color> highlightColor)
    : ParagraphAttributeTransformer(std::move(sectionStyleSheet)), m_highlightColor(highlightColor) {}

platform::RegularExpression HighlightActionTransformer::regularExpression() {
    // Built once, on the first call, and shared by all instances; the expression itself is made
    // from it on each call.
    static const QString pattern = [] {
        QStringList names;
        for (const TextCommand &command : TextCommand::allCases())
            names.append(command.action());
        names << QStringLiteral("event-title") << QStringLiteral("event-date") << QStringLiteral("event-notes")
              << QStringLiteral("clipboard") << QStringLiteral("shared-content") << QStringLiteral("remind")
              << QStringLiteral("reminder");
        return TextAction::RegExPattern::pattern(names);
    }();
    return detail::markupExpression(pattern);
}

void HighlightActionTransformer::transformToView(platform::MutableAttributedString &text, const ParagraphStyle &,
                                                 std::span<const Paragraph>) {
    if (!TextAction::mayHoldActions(text.string()))
        return;
    // Without a configured colour, actions turn half-transparent white.
    const platform::Color color = m_highlightColor.value_or(platform::Color::withWhite(1.0, 0.5));
    for (const TextAction &action : TextAction::parse(text.string(), regularExpression())) {
        // Actions in ranges where markdown may not be converted keep their colour.
        if (markdownMayBeConvertedIn(text, action.range))
            text.addAttribute(platform::TextAttributeName::foregroundColor, QVariant::fromValue(color), action.range);
    }
}

} // namespace ondrix
