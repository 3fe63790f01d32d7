/*
 * Changes and reports the styling of the selection: inline styles, inline metadata and paragraph
 * styles. With text selected, the changing methods record the affected paragraphs, alter the
 * storage's attributes, notify the delegate, refresh the view and then bring the typing attributes
 * in line, so that typing goes on in the new style. With a bare caret, adding metadata or changing
 * the paragraph style goes through captureTypingAttributes instead.
 */
#include <QSet>
#include "Editing/SectionTextViewEditorController.h"
#include "Models/InlineStyle.h"
#include "Models/ParagraphStyle.h"
#include "OrvexFoundation/Core/StringAttribute.h"
#include "Platform/Text/StringUtilities.h"
#include "Platform/Values/AttributedString.h"
#include "Editing/EditedTextStorage.h"
#include "Editing/SectionTextViewEditor.h"
#include "Editing/SectionTextViewEditorDelegate.h"
#include "Editing/SectionTextViewProtocol.h"
#include "TextTransformation/StyleSheets/SectionStyleSheet.h"
#include "TextTransformation/Transformers/DominantParagraphStyle.h"
#include "TextTransformation/Transformers/TransformContext.h"

namespace ondrix {

namespace {

void removeAll(platform::MutableAttributedString &text, const QSet<QString> &keys, platform::Range range) {
    for (const QString &key : keys)
        text.removeAttribute(key, range);
}

} // namespace

void SectionTextViewEditor::notifyDidModifyText() {
    if (const auto delegate = m_delegate.lock())
        delegate->sectionTextViewEditorDidModifyText(*this);
}

void SectionTextViewEditor::refreshWithDefaultContext() {
    if (m_sectionController)
        m_sectionController->refreshTextView(std::make_shared<TransformContext>());
}

// If the first selected character has the style, the style is removed; otherwise the typing
// attributes decide. A partly styled selection that begins with the style therefore loses it
// throughout.
void SectionTextViewEditor::toggleInlineStyleInSelection(InlineStyle style) {
    SectionTextViewProtocol &textView = requireSectionTextView();
    const platform::Range selection = textView.selectedRange();
    if (selection.isNotFound())
        return;
    const auto textStorage = textView.getTextStorage();
    addParagraphEdits(selection);
    const QString styleKey = rawValue(style);
    // Styles that cannot stand beside this one are removed whether it is being switched on or off.
    QSet<QString> excluded;
    for (const InlineStyle exclusive : InlineStyles::mutuallyExclusiveInlineStyles(style))
        excluded.insert(rawValue(exclusive));
    QSet<QString> removing = excluded;
    QVariantMap adding;
    if (selection.length > 0 && selection.location < textStorage->length() &&
        textStorage->attribute(styleKey, selection.location).isValid()) {
        removing.insert(styleKey);
    } else {
        // A selection takes on exactly the styles in force where typing
        // continues, with the asked one toggled.
        const QVariantMap typing = textView.typingAttributes();
        // Say typing carries B, and the asked style A excludes C: adding becomes A and B, and
        // removing becomes C plus the styles typing lacks. Had typing carried A, A would be
        // removed instead.
        for (const QString &key : InlineStyles::allAttributeNames()) {
            // A style the toggled one excludes stays removed even when typing carries it.
            if (key == styleKey || excluded.contains(key))
                continue;
            if (typing.contains(key))
                adding.insert(key, typing.value(key));
            else
                removing.insert(key);
        }
        if (typing.contains(styleKey))
            removing.insert(styleKey);
        else
            adding.insert(styleKey, true);
    }
    removeAll(*textStorage, removing, selection);
    if (!adding.isEmpty())
        textStorage->addAttributes(adding, selection);

    // Links may be reported outside the selection, so their paragraphs are recorded as well. A
    // link that lies wholly outside the text is clipped to nothing and skipped.
    for (const platform::Range link : textView.detectLinksIfEnabled()) {
        const platform::Range within = link.intersection(textStorage->wholeRange());
        if (within.isNotFound() || (within.length == 0 && link.length > 0))
            continue;
        addParagraphEdits(platform::paragraphRange(editedTextStorage().textStorage()->string(), within));
    }
    notifyDidModifyText();
    refreshWithDefaultContext();
    // The same two sets go to the typing attributes, so a bare caret, which has no characters to
    // restyle, still takes on the change.
    updateTypingAttributesBasedOnSelection(removing, adding);
}

void SectionTextViewEditor::removeInlineStyleInSelection(InlineStyle style) {
    SectionTextViewProtocol &textView = requireSectionTextView();
    const platform::Range selection = textView.selectedRange();
    if (selection.isNotFound())
        return;
    addParagraphEdits(selection);
    textView.getTextStorage()->removeAttribute(rawValue(style), selection);
    notifyDidModifyText();
    refreshWithDefaultContext();
    updateTypingAttributesBasedOnSelection(QSet<QString>{rawValue(style)}, std::nullopt);
}

void SectionTextViewEditor::applyInlineMetadataInSelection(const QString &key, const QVariant &value) {
    SectionTextViewProtocol &textView = requireSectionTextView();
    const platform::Range selection = textView.selectedRange();
    if (selection.isNotFound())
        return;
    addParagraphEdits(selection);
    if (selection.length > 0) {
        textView.getTextStorage()->addAttribute(key, value, selection);
        notifyDidModifyText();
        refreshWithDefaultContext();
        updateTypingAttributesBasedOnSelection(std::nullopt, QVariantMap{{key, value}});
        return;
    }
    notifyDidModifyText();
    // A caret has no characters to hold the attribute, so it is applied inside
    // captureTypingAttributes. The selection is read again there, because the range to use is the
    // one in force when the callback runs.
    captureTypingAttributes([&] {
        textView.getTextStorage()->addAttribute(key, value, textView.selectedRange());
        refreshWithDefaultContext();
    });
}

void SectionTextViewEditor::removeInlineMetadataInSelection(InlineMetadata::AttributeKey key) {
    SectionTextViewProtocol &textView = requireSectionTextView();
    const platform::Range selection = textView.selectedRange();
    if (selection.isNotFound())
        return;
    addParagraphEdits(selection);
    QSet<QString> keys{rawValue(key)};
    // A link may be held under the style sheet's own key too, so both keys are removed from the
    // text and from the typing attributes.
    if (rawValue(key) == QStringLiteral("link") && m_sectionStyleSheet)
        keys.insert(m_sectionStyleSheet->linkAttributeKey());
    removeAll(*textView.getTextStorage(), keys, selection);
    notifyDidModifyText();
    refreshWithDefaultContext();
    updateTypingAttributesBasedOnSelection(keys, std::nullopt);
}

QList<ParagraphStyle> SectionTextViewEditor::paragraphStyles(platform::Range whereOverlappingRange) const {
    const auto textStorage = requireSectionTextView().getTextStorage();
    QList<ParagraphStyle> styles;
    if (whereOverlappingRange.isNotFound())
        return styles;
    const platform::Range range = whereOverlappingRange.intersection(textStorage->wholeRange());
    for (const platform::ParagraphRange &paragraph : platform::paragraphRanges(textStorage->string(), range)) {
        const auto style = dominantParagraphStyle(*textStorage, paragraph.range, true);
        if (!style)
            continue;
        // Only neighbours in the list are merged: paragraphs styled A, A, B, A are reported as A,
        // B, A.
        if (!styles.isEmpty() && styles.last().stringAttributeValue() == style->stringAttributeValue())
            continue;
        styles.append(*style);
    }
    return styles;
}

std::optional<ParagraphStyle> SectionTextViewEditor::paragraphStyleCoveringSelection() const {
    const QList<ParagraphStyle> styles = paragraphStyles(requireSectionTextView().selectedRange());
    if (styles.isEmpty())
        return std::nullopt;
    // The test here is isEquivalent, not equal attribute values as in paragraphStyles, so a list
    // of several styles can still yield a result, namely the first.
    for (const ParagraphStyle &style : styles)
        if (!style.isEquivalent(styles.first()))
            return std::nullopt;
    return styles.first();
}

void SectionTextViewEditor::changeParagraphStyleOfSelection(const ParagraphStyle &to, bool preservingIndentation) {
    SectionTextViewProtocol &textView = requireSectionTextView();
    const platform::Range selection = textView.selectedRange();
    if (selection.isNotFound())
        return;
    if (selection.length == 0) {
        captureTypingAttributes(
            [&] { changeParagraphStyle(textView.selectedRange(), to, preservingIndentation); });
        return;
    }
    changeParagraphStyle(selection, to, preservingIndentation);
}

void SectionTextViewEditor::changeParagraphStyle(platform::Range ofParagraphsOverlappingRange,
                                                 const ParagraphStyle &to, bool preservingIndentation) {
    SectionTextViewProtocol &textView = requireSectionTextView();
    const platform::Range selection = textView.selectedRange();
    // Restyling records both the restyled paragraphs and the selection's, so
    // that a range away from the selection is read back into the note too.
    addParagraphEdits(selection);
    const auto textStorage = textView.getTextStorage();
    QSet<QString> keys;
    for (const ParagraphStyle::AttributeKey key : ParagraphStyle::allAttributeKeys())
        keys.insert(rawValue(key));
    QVariantMap typing;
    const platform::Range range = ofParagraphsOverlappingRange.intersection(textStorage->wholeRange());
    // The ranges are worked out once and stay valid because the loop changes attributes, not
    // characters.
    const QList<platform::ParagraphRange> paragraphs = platform::paragraphRanges(textStorage->string(), range);
    for (const platform::ParagraphRange &paragraph : paragraphs) {
        const platform::Range p = paragraph.range;
        // The old style must be read before its keys are removed. With indentation preserved, a
        // paragraph at level 2 gets the new style at level 2; one with no style or no level gets
        // 0.
        const auto old = dominantParagraphStyle(*textStorage, p, true);
        const quint64 level = old ? old->indentationLevel().value_or(0) : 0;
        // All paragraph style keys go, so the old style cannot remain beside the new one under
        // another key. Code that takes the first key it finds, as normalizePastedText does, could
        // otherwise pick the old style.
        removeAll(*textStorage, keys, p);
        const ParagraphStyle style = preservingIndentation ? ParagraphStyle::basedOn(to, level) : to;
        const orvex::StringAttribute attribute = style.stringAttributeValue();
        textStorage->addAttribute(attribute.key(), attribute.value(), p);
        // Typing follows the paragraph that holds the end of the selection. With paragraphs {0, 5}
        // and {5, 4}, an end of 5 belongs to the second, not the first.
        const qsizetype selectionEnd = selection.end();
        if (p.location <= selectionEnd && selectionEnd < p.end())
            typing.insert(attribute.key(), attribute.value());
        addParagraphEdits(p);
    }
    notifyDidModifyText();
    refreshWithDefaultContext();
    // Empty when no restyled paragraph holds the selection's end, for instance at the very end of
    // the text: with 9 characters, 9 is not below 9. The requested style itself is then used for
    // typing.
    if (typing.isEmpty()) {
        const orvex::StringAttribute attribute = to.stringAttributeValue();
        updateTypingAttributesBasedOnSelection(std::nullopt, QVariantMap{{attribute.key(), attribute.value()}});
    } else {
        updateTypingAttributesBasedOnSelection(keys, typing);
    }
}

} // namespace ondrix
