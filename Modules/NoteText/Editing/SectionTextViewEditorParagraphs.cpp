/*
 * Replaces the selection with attributed text or links, and sets, removes or toggles attributes on
 * whole paragraphs. Both ways of inserting share one replacement step that also refreshes the
 * view; they differ in whether the old selection is maintained or the caret is put behind the new
 * text. The paragraph methods narrow down to two loops that record each paragraph as edited but
 * start no refresh themselves. Toggling compares the styles present with the requested one and
 * hands the outcome on as a style change.
 */
#include <algorithm>
#include <utility>
#include "Editing/SectionTextViewEditorController.h"
#include "Models/InternalLink.h"
#include "Models/ParagraphStyle.h"
#include "OrvexFoundation/Core/StringAttribute.h"
#include "OrvexFoundation/Text/RangeUtilities.h"
#include "Platform/Values/AttributedString.h"
#include "Editing/SectionTextViewEditor.h"
#include "Editing/SectionTextViewEditorDelegate.h"
#include "Editing/SectionTextViewProtocol.h"
#include "TextTransformation/StyleSheets/SectionStyleSheet.h"
#include "TextTransformation/Transformers/TransformContext.h"

namespace ondrix {

namespace {

/// Whether a paragraph's style already is the requested one for a toggle:
/// the same case, and the same heading level or list style.
bool matchesForToggle(const ParagraphStyle &style, const ParagraphStyle &requested) {
    if (style.styleCase() != requested.styleCase())
        return false;
    // Two headings of different levels do not match, so asking for level 2 on a level 1 heading
    // changes the level instead of switching the heading off.
    if (const auto level = style.headingLevel())
        return level == requested.headingLevel();
    // The list style alone decides; other list properties are not compared.
    if (const auto list = style.listProperties())
        return requested.listProperties() && list->listStyle == requested.listProperties()->listStyle;
    return true;
}

} // namespace

void SectionTextViewEditor::insertLinkReplacingSelection(const QString &withTitle, const QString &urlString) {
    platform::MutableAttributedString text(withTitle);
    // The link is added over the whole title. Without a style sheet the title goes in as plain
    // text.
    if (m_sectionStyleSheet)
        m_sectionStyleSheet->addLink(text, text.wholeRange(), urlString);
    insertReplacingSelection(text);
}

void SectionTextViewEditor::insertReplacingSelection(const InternalLink &link) {
    insertLinkReplacingSelection(link.title(), link.urlString());
}

void SectionTextViewEditor::insertReplacingSelection(const platform::AttributedString &text) {
    SectionTextViewProtocol &textView = requireSectionTextView();
    const qreal height = textHeight();
    // Height and typing attributes are taken before the replacement, since both may be different
    // once the text has changed.
    const QVariantMap attributes = typingAttributes(textView.typingAttributes());
    if (m_sectionController)
        m_sectionController->updateEditedDate();
    addParagraphEdits(textView.selectedRange());
    // The selection is maintained across the replacement and the refresh inside it, which is the
    // difference from the variant that places the caret.
    maintainSelection([&] { replaceSelectionKeepingTypingAttributes(text, attributes); });
    if (const auto delegate = m_delegate.lock())
        delegate->textWasEdited(*this, true, textHeight() != height);
}

// Finds the caret by its distance from an anchor behind the insertion. In "ab\ncd" with the caret
// at 1, the anchor is 3 and the distance 2; after inserting "XY" the anchor is 5, so the caret
// lands at 3, right behind "XY".
void SectionTextViewEditor::insertReplacingSelectionPlacingCaretAfter(const platform::AttributedString &text) {
    SectionTextViewProtocol &textView = requireSectionTextView();
    const qreal height = textHeight();
    const QVariantMap attributes = typingAttributes(textView.typingAttributes());
    if (m_sectionController)
        m_sectionController->updateEditedDate();
    const platform::Range selection = textView.selectedRange();
    // Counted back from the start of the note's last line rather than from
    // its end: the rebuild may show that line anew (it loses its line feed
    // when it becomes the note's last paragraph), which would leave the
    // caret inside what went in.
    const auto lastLineStart = [&textView] {
        const QString &string = textView.getTextStorage()->string();
        // Asks for the paragraph of the last character, so a text that ends in a line feed gives
        // the start of the line it closes. "ab\ncd\n" gives 3, not 6.
        return string.isEmpty() ? qsizetype(0)
                                : platform::paragraphRange(string, platform::Range(string.size() - 1, 0)).location;
    };
    const qsizetype anchorBefore = lastLineStart();
    // A selection that reaches into the last line has that line's start before its own end, so the
    // distance is counted from the end of the text: a caret at 4 in "ab\ncd" has distance 1.
    const bool anchoredAtLastLine = selection.end() <= anchorBefore;
    const qsizetype after =
        (anchoredAtLastLine ? anchorBefore : textView.getTextStorage()->length()) - selection.end();
    addParagraphEdits(selection);
    // As while the selection is maintained: nothing marks it in the text or
    // reads it back from marks during the rebuild.
    const bool maintaining = std::exchange(m_maintainingSelection, true);
    replaceSelectionKeepingTypingAttributes(text, attributes);
    // Restores the earlier value rather than false, so a caller that was already maintaining the
    // selection continues to do so.
    m_maintainingSelection = maintaining;
    const qsizetype length = textView.getTextStorage()->length();
    const qsizetype anchor = anchoredAtLastLine ? lastLineStart() : length;
    // The clamp keeps the caret inside the text should the refresh have shortened it by more than
    // the distance allows.
    textView.setSelectedRange(platform::Range(std::clamp<qsizetype>(anchor - after, 0, length), 0));
    if (const auto delegate = m_delegate.lock())
        delegate->textWasEdited(*this, true, textHeight() != height);
}

// Works on the current selection, so callers set it beforehand. They also pass the typing
// attributes in, because reading them here could be too late.
void SectionTextViewEditor::replaceSelectionKeepingTypingAttributes(const platform::AttributedString &with,
                                                                     const QVariantMap &typingAttributes) {
    SectionTextViewProtocol &textView = requireSectionTextView();
    const platform::Range selection = textView.selectedRange();
    const qsizetype length = with.length();
    const auto textStorage = textView.getTextStorage();
    textStorage->replaceCharacters(selection, with);
    // Covers just the inserted characters. The range uses the new text's length, since the old
    // selection length no longer describes what is there.
    textStorage->addAttributes(typingAttributes, platform::Range(selection.location, length));
    addParagraphEdits(platform::Range(selection.location, length));
    auto context = std::make_shared<TransformContext>();
    // The refresh runs with its own context instead of the default one, because this flag has to
    // be set for it.
    context->mutableBehaviorFlags().preserveViewMutation = true;
    // The delegate is told before the refresh begins; the callers report the finished edit
    // afterwards.
    if (const auto delegate = m_delegate.lock())
        delegate->sectionTextViewEditorWillRefreshText(*this);
    if (m_sectionController)
        m_sectionController->refreshTextView(context);
}

void SectionTextViewEditor::applyToSelectedParagraphs(const orvex::StringAttribute &attribute) {
    applyToParagraphs(attribute, requireSectionTextView().selectedRange());
}

void SectionTextViewEditor::applyToParagraphs(const orvex::StringAttribute &attribute,
                                              platform::Range whereOverlappingRange) {
    const QVariant value = attribute.value();
    // A fixed value becomes a function that ignores the current one, so both forms share a single
    // loop. The value is captured by copy.
    applyToParagraphs(whereOverlappingRange, attribute.key(), [value](const QVariant &) { return value; });
}

void SectionTextViewEditor::applyToSelectedParagraphs(const QString &attribute,
                                                      const ValueFunction &withValueReturnedBy) {
    applyToParagraphs(requireSectionTextView().selectedRange(), attribute, withValueReturnedBy);
}

// The function receives the value at each paragraph's first character and its result is spread
// over the whole paragraph, so differing values within one paragraph become one.
void SectionTextViewEditor::applyToParagraphs(platform::Range overlappingRange, const QString &attribute,
                                              const ValueFunction &withValueReturnedBy) {
    const auto textStorage = requireSectionTextView().getTextStorage();
    // A location equal to the length is let through, since a caret in an empty last paragraph sits
    // there.
    if (overlappingRange.isNotFound() || overlappingRange.location > textStorage->length())
        return;
    const platform::Range range = overlappingRange.intersection(textStorage->wholeRange());
    orvex::enumerateParagraphRanges(textStorage->string(), range, [&](platform::Range paragraph, bool &) {
        addParagraphEdits(paragraph);
        // Past the last character there is nothing to read, so an invalid value stands in.
        const QVariant current =
            paragraph.location < textStorage->length() ? textStorage->attribute(attribute, paragraph.location) : QVariant();
        // An empty paragraph is recorded as edited, but the function is not called for it, as
        // there is no character to hold the result.
        if (paragraph.length > 0)
            textStorage->addAttribute(attribute, withValueReturnedBy(current), paragraph);
    });
}

void SectionTextViewEditor::removeFromSelectedParagraphs(const QList<QString> &attributes) {
    removeFromParagraphs(requireSectionTextView().selectedRange(), attributes);
}

// Removes the attributes from entire paragraphs, even if the range touches one character of them.
// The bounds are handled as when setting an attribute.
void SectionTextViewEditor::removeFromParagraphs(platform::Range overlappingRange, const QList<QString> &attributes) {
    const auto textStorage = requireSectionTextView().getTextStorage();
    if (overlappingRange.isNotFound() || overlappingRange.location > textStorage->length())
        return;
    const platform::Range range = overlappingRange.intersection(textStorage->wholeRange());
    orvex::enumerateParagraphRanges(textStorage->string(), range, [&](platform::Range paragraph, bool &) {
        addParagraphEdits(paragraph);
        for (const QString &key : attributes)
            textStorage->removeAttribute(key, paragraph);
    });
}

void SectionTextViewEditor::toggleInSelection(const ParagraphStyle &style) {
    toggle(style, requireSectionTextView().selectedRange());
}

void SectionTextViewEditor::toggle(const ParagraphStyle &style, platform::Range in) {
    QList<ParagraphStyle> styles = in.isNotFound() ? QList<ParagraphStyle>() : paragraphStyles(in);
    // When the range yields no styles, the style about to be typed takes their place.
    if (styles.isEmpty())
        if (const auto typed = paragraphStyleInTypingAttributes(std::nullopt))
            styles.append(*typed);
    // Each paragraph has to match before the style is switched off. For a level 1 heading and a
    // body paragraph, asking for heading 1 makes both headings; asking again turns both into body.
    const bool switchingOff = std::all_of(styles.cbegin(), styles.cend(),
                                          [&](const ParagraphStyle &each) { return matchesForToggle(each, style); });
    changeParagraphStyleOfSelection(switchingOff ? ParagraphStyle::body(0) : style, true);
}

} // namespace ondrix
