/*
 * Replaces the selected text, tidies what a paste brought in, and reports which inline styles and
 * metadata cover a range. Both editing paths change the storage while the controller's refreshes
 * are held back; a replacement then asks for a refresh itself, whereas the paste path requests
 * none. Pasted text ends up with the typing attributes, its own links and a paragraph style,
 * applied to a range worked out from the growth in length.
 */
#include "Editing/SectionTextViewEditorController.h"
#include "Models/InlineMetadata.h"
#include "Models/InlineStyle.h"
#include "Models/ParagraphStyle.h"
#include "OrvexFoundation/Core/StringAttribute.h"
#include "Platform/Text/StringUtilities.h"
#include "Platform/TextStyles/TextAttributeName.h"
#include "Platform/Values/AttributedString.h"
#include "Editing/SectionTextViewEditor.h"
#include "Editing/SectionTextViewProtocol.h"
#include "TextTransformation/Transformers/TransformContext.h"

namespace ondrix {

namespace {

/// Whether every character of a non-empty range carries the key.
bool coversEntireRange(const platform::AttributedString &text, const QString &key, platform::Range range) {
    // An empty range counts as not covered, so a bare caret yields no styles and no metadata in
    // the two queries below.
    if (range.length <= 0 || range.isNotFound() || range.end() > text.length())
        return false;
    // Hops from run to run instead of testing each character; the value may differ between runs as
    // long as the key is present.
    for (qsizetype at = range.location; at < range.end();) {
        platform::Range run;
        if (!text.attribute(key, at, &run).isValid())
            return false;
        at = run.end();
    }
    return true;
}

} // namespace

void SectionTextViewEditor::replaceSelection(const platform::AttributedString &withViewString) {
    SectionTextViewProtocol &textView = requireSectionTextView();
    const auto textStorage = textView.getTextStorage();
    const qsizetype oldLength = textStorage->length();
    const platform::Range selection = textView.selectedRange();
    addParagraphEdits(selection);
    const auto controller = m_sectionController;
    if (controller)
        controller->disableRefreshes([&] { textStorage->replaceCharacters(selection, withViewString); });
    const qsizetype newLength = textStorage->length();
    // End of the inserted text: replacing {5, 3} in 20 characters with 10 new ones gives 27, so 8
    // + 7 = 15. Its paragraph is recorded too, since the new text may end in a different paragraph
    // from the one it began in.
    const qsizetype insertionPoint = std::min(selection.end() + (newLength - oldLength), newLength);
    addParagraphEdits(platform::Range(insertionPoint, 0));
    if (controller) {
        auto context = std::make_shared<TransformContext>();
        context->mutableBehaviorFlags().preserveViewMutation = true;
        controller->refreshTextView(context);
    }
}

void SectionTextViewEditor::readTextFromPasteboard(const std::function<void()> &in) {
    const auto controller = m_sectionController;
    if (!controller)
        return;
    controller->disableRefreshes([&] { normalizePastedText(in); });
}

void SectionTextViewEditor::normalizePastedText(const std::function<void()> &in) {
    SectionTextViewProtocol &textView = requireSectionTextView();
    const auto textStorage = textView.getTextStorage();
    const platform::Range selection = textView.selectedRange();
    const qsizetype lengthBefore = textStorage->length();
    // Taken before the paste can alter them. The link is dropped so that it neither spreads over
    // the pasted text nor overwrites the links kept below.
    QVariantMap typingAttributes = textView.typingAttributes();
    typingAttributes.remove(platform::TextAttributeName::link);

    in();

    // The pasted length is the growth plus what was replaced: 10 characters becoming 13 with 2
    // selected means 13 - 10 + 2 = 5. It is a lambda because the merging below shortens the text
    // and the range must then be worked out afresh.
    auto pastedRange = [&] {
        return platform::Range(selection.location, textStorage->length() - lengthBefore + selection.length);
    };
    // One pass, left to right: a run of three line feeds becomes two.
    const platform::Range pasted = pastedRange();
    // Stepping on after a merge keeps the merged feed from being paired again: two feeds become
    // one, three become two and four also become two. The end shrinks with each merge to stay
    // inside the pasted text.
    for (qsizetype at = pasted.location, end = pasted.end(); at + 1 < end;) {
        if (textStorage->string().at(at) == u'\n' && textStorage->string().at(at + 1) == u'\n') {
            textStorage->replaceCharacters(platform::Range(at, 2), textStorage->attributedSubstring(platform::Range(at, 1)));
            end -= 1;
        }
        at += 1;
    }
    // Runs before the attributes are stripped, so that any link attribute it sets is among those
    // kept.
    textView.detectLinksIfEnabled();

    const platform::Range range = pastedRange();
    for (const platform::AttributeRun &run : textStorage->runs(range)) {
        platform::Attributes kept;
        if (run.attributes.contains(platform::TextAttributeName::link))
            kept.insert(platform::TextAttributeName::link, run.attributes.value(platform::TextAttributeName::link));
        textStorage->setAttributes(kept, run.range);
    }
    textStorage->addAttributes(typingAttributes, range);

    // The paragraph's first character decides the paragraph style. When the paste starts the
    // paragraph, that character is itself pasted and already carries the typing attributes.
    const platform::Range paragraph = platform::paragraphRange(textStorage->string(), range);
    QVariantMap reference = paragraph.length > 0 && paragraph.location < textStorage->length()
                                ? textStorage->attributes(paragraph.location)
                                : QVariantMap();
    for (auto it = typingAttributes.cbegin(); it != typingAttributes.cend(); ++it)
        if (!reference.contains(it.key()))
            reference.insert(it.key(), *it);
    // The first key found in the order of allAttributeKeys wins; the body style is used only when
    // none is present.
    for (const ParagraphStyle::AttributeKey key : ParagraphStyle::allAttributeKeys()) {
        const QString name = rawValue(key);
        if (reference.contains(name)) {
            textStorage->addAttribute(name, reference.value(name), range);
            return;
        }
    }
    const orvex::StringAttribute body = ParagraphStyle::body(0).stringAttributeValue();
    textStorage->addAttribute(body.key(), body.value(), range);
}

QList<InlineStyle> SectionTextViewEditor::inlineStyles(platform::Range coveringEntireRange) const {
    const auto textStorage = requireSectionTextView().getTextStorage();
    QList<InlineStyle> styles;
    for (const InlineStyle style : InlineStyles::allKeys())
        if (coversEntireRange(*textStorage, rawValue(style), coveringEntireRange))
            styles.append(style);
    return styles;
}

QList<InlineMetadata> SectionTextViewEditor::inlineMetadata(platform::Range coveringEntireRange) const {
    const auto textStorage = requireSectionTextView().getTextStorage();
    QList<InlineMetadata> result;
    for (const InlineMetadata::AttributeKey key : InlineMetadata::allKeys()) {
        const QString name = rawValue(key);
        if (!coversEntireRange(*textStorage, name, coveringEntireRange))
            continue;
        // Read at the first character only, so when the value changes inside the range the first
        // one is reported.
        const QVariant value = textStorage->attribute(name, coveringEntireRange.location);
        if (const auto metadata = InlineMetadata::withStringAttributeValue(orvex::StringAttribute(name, value)))
            result.append(*metadata);
    }
    return result;
}

} // namespace ondrix
