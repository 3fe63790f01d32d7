/*
 * Finds backslash actions in note text on its way back from the view and puts their results in
 * place. transformFromView decides whether a paragraph qualifies, then transformActionsFromView
 * parses the text, drops blocked actions through retained, and hands the rest in reverse order to
 * replaceActions. The event, clipboard and shared-content classes supply their names and pass
 * their provider to the common replaceWith; ActionTransformer instead overrides the whole step and
 * runs text commands. Ranges are measured before the first edit, so replacements have to run from
 * the end of the text to its start.
 */
#include "TextTransformation/Actions/TemplateActionTransformer.h"

#include <type_traits>
#include "TextTransformation/Actions/TextCommand.h"
#include "Models/ParagraphStyle.h"
#include "TextTransformation/Transformers/TransformContext.h"
#include "TextTransformation/Transformers/TransformerSupport.h"

namespace ondrix {

namespace {

// The replacing transformers share one algorithm over their own provider.
template <typename Replacement>
qsizetype lengthOf(const Replacement &replacement) {
    if constexpr (std::is_same_v<Replacement, QString>)
        return replacement.size();
    else
        return replacement.length();
}

template <typename Provider>
bool replaceWith(const Provider &provider, bool replaceByEmptyString, const QList<TextAction> &actions,
                 platform::MutableAttributedString &in) {
    // Expects the actions last first. In "\clipboard \clipboard" the ranges start at 0 and 11;
    // putting three characters in place of the first one early would move the second to 4 and
    // leave its range pointing at the wrong text.
    bool changed = false;
    for (const TextAction &action : actions) {
        if (provider) {
            // An answer without a value falls through to the removal below, while an empty text is
            // a real answer: it deletes the action and counts as a change even when removal is
            // off.
            if (const auto replacement = provider(action)) {
                in.replaceCharacters(action.range, *replacement);
                const qsizetype length = lengthOf(*replacement);
                // The mark covers the new content's length, not the action's, and is left out when
                // nothing was inserted.
                if (length > 0)
                    in.addAttribute(TemplateActionTransformer::insertedContentAttributeKey(), true,
                                    platform::Range(action.range.location, length));
                changed = true;
                continue;
            }
        }
        if (replaceByEmptyString) {
            in.replaceCharacters(action.range, QString());
            changed = true;
        }
    }
    return changed;
}

} // namespace

const QString &TemplateActionTransformer::insertedContentAttributeKey() {
    static const QString key = QStringLiteral("_templateActionInsertedContent");
    return key;
}

QList<QString> TemplateActionTransformer::markdownBlockingAttributeKeys() const {
    QList<QString> keys = ParagraphAttributeTransformer::markdownBlockingAttributeKeys();
    keys.append(insertedContentAttributeKey());
    return keys;
}

QStringList TemplateActionTransformer::supportedActions() const {
    return {};
}

QList<TextAction> TemplateActionTransformer::retained(const QList<TextAction> &actions,
                                                      const platform::AttributedString &in) const {
    QList<TextAction> kept;
    for (const TextAction &action : actions) {
        if (markdownMayBeConvertedIn(in, action.range))
            kept.append(action);
    }
    return kept;
}

void TemplateActionTransformer::transformActionsFromView(platform::MutableAttributedString &in) {
    const QStringList names = supportedActions();
    // An empty name list would build a pattern in which a bare backslash before a word already
    // counts as an action.
    if (names.isEmpty() || !TextAction::mayHoldActions(in.string()))
        return;
    const platform::RegularExpression expression =
        detail::markupExpression(TextAction::RegExPattern::pattern(names));
    const QList<TextAction> actions = retained(TextAction::parse(in.string(), expression), in);
    if (actions.isEmpty())
        return;
    QList<TextAction> lastFirst(actions.crbegin(), actions.crend());
    transformContext()->mutableResults().paragraphChildrenWereAlteredByMarkdown = replaceActions(lastFirst, in);
}

bool TemplateActionTransformer::replaceActions(const QList<TextAction> &, platform::MutableAttributedString &) {
    return false;
}

void TemplateActionTransformer::transformToView(platform::MutableAttributedString &, const ParagraphStyle &,
                                                std::span<const Paragraph>) {}

void TemplateActionTransformer::transformFromView(platform::MutableAttributedString &text,
                                                  ParagraphStyle &paragraphStyle) {
    // These checks sit here and not in transformActionsFromView, so code that calls that method
    // directly, as TemplateTransformer does for titles, runs without them.
    if (paragraphStyle.styleCase() == ParagraphStyle::Case::preformatted ||
        transformContext()->behaviorFlags().textWasDeleted)
        return;
    transformActionsFromView(text);
}

void ActionTransformer::transformActionsFromView(platform::MutableAttributedString &in) {
    const QList<TextAction> actions = retained(TextAction::parse(in.string()), in);
    if (actions.isEmpty())
        return;
    transformContext()->mutableResults().paragraphChildrenWereAlteredByMarkdown = true;
    // Commands also execute in this order and share remembered formats: in "\date \date(long)" the
    // second runs first and stores "long" in the preferences, which the first, having no format of
    // its own, then uses.
    for (auto it = actions.crbegin(); it != actions.crend(); ++it) {
        const std::optional<TextCommand> command = TextCommand::from(*it);
        if (!command) {
            if (replaceByEmptyStringIfNeeded())
                in.replaceCharacters(it->range, QString());
            continue;
        }
        in.replaceCharacters(it->range, command->execute(transformContext()->preferences().get()));
    }
}

// The three names share one provider, which can tell them apart by the action it is given.
QStringList EventTransformer::supportedActions() const {
    return {QStringLiteral("event-title"), QStringLiteral("event-date"), QStringLiteral("event-notes")};
}

bool EventTransformer::replaceActions(const QList<TextAction> &actions, platform::MutableAttributedString &in) {
    return replaceWith(m_eventProvider, replaceByEmptyStringIfNeeded(), actions, in);
}

QStringList ClipboardTransformer::supportedActions() const {
    return {QStringLiteral("clipboard")};
}

bool ClipboardTransformer::replaceActions(const QList<TextAction> &actions, platform::MutableAttributedString &in) {
    return replaceWith(m_contentProvider, replaceByEmptyStringIfNeeded(), actions, in);
}

QStringList SharedContentTransformer::supportedActions() const {
    return {QStringLiteral("shared-content")};
}

bool SharedContentTransformer::replaceActions(const QList<TextAction> &actions,
                                              platform::MutableAttributedString &in) {
    return replaceWith(m_sharedContentProvider, replaceByEmptyStringIfNeeded(), actions, in);
}

} // namespace ondrix
