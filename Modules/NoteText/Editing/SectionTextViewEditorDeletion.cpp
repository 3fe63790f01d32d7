/*
 * Carries out backward deletion in the text view, along with the removal of paragraphs, markers,
 * attachments and tokens. A selection is deleted at once; at an insertion point a chain of
 * attempts runs from the most special case to the plain character, and the first that applies ends
 * the chain. Text is mostly changed with the controller's refreshes disabled, then the insertion
 * point is placed, and only then does one refresh rebuild the text and report the edit. Ranges are
 * computed against the text before the change, so paragraph edits are recorded ahead of most
 * replacements.
 */
#include "Editing/SectionTextViewEditorController.h"
#include "Models/InlineMetadata.h"
#include "Models/ParagraphStyle.h"
#include "OrvexFoundation/Core/StringAttribute.h"
#include "OrvexFoundation/Text/AttributedStringUtilities.h"
#include "OrvexFoundation/Text/RangeUtilities.h"
#include "Platform/Text/StringUtilities.h"
#include "Platform/Values/AttributedString.h"
#include "Editing/SectionTextLayout.h"
#include "Editing/SectionTextViewEditor.h"
#include "Editing/SectionTextViewProtocol.h"
#include "TextTransformation/StyleSheets/SectionStyleSheet.h"
#include "TextTransformation/Tokens/TextToken.h"
#include "TextTransformation/Transformers/DominantParagraphStyle.h"
#include "TextTransformation/Transformers/TransformContext.h"
#include "TextTransformation/Widgets/TextViewWidgetModel.h"

namespace ondrix {

namespace {

using Key = InlineMetadata::AttributeKey;

// A missing style and a style without a level both count as level 0.
quint64 levelOf(const std::optional<ParagraphStyle> &style) {
    return style ? style->indentationLevel().value_or(0) : 0;
}

// The attribute names that make up a paragraph style, in the form needed to strip them from the
// typing attributes.
QSet<QString> paragraphStyleKeys() {
    QSet<QString> keys;
    for (const ParagraphStyle::AttributeKey key : ParagraphStyle::allAttributeKeys())
        keys.insert(rawValue(key));
    return keys;
}

} // namespace

// The change is run by the controller, with its refreshes disabled, so the storage and the
// selection can be brought in line before anything is rebuilt. Without a controller the change is
// not run.
void SectionTextViewEditor::changeWithoutRefresh(const std::function<void()> &change) {
    if (m_sectionController)
        m_sectionController->disableRefreshes(change);
}

qreal SectionTextViewEditor::textHeight() const {
    return requireSectionTextView().getLayout().usedHeight();
}

// The edited date is stamped before it is known whether anything can be deleted. The order of the
// attempts below matters, since several of them look at the same marker or insertion point.
bool SectionTextViewEditor::deleteBackward() {
    SectionTextViewProtocol &textView = requireSectionTextView();
    if (m_sectionController)
        m_sectionController->updateEditedDate();
    const auto textStorage = textView.getTextStorage();
    const platform::Range selection = textView.selectedRange();
    if (selection.isNotFound())
        return false;
    const QString string = textStorage->string();
    // One composed character sequence: never half an emoji or a surrogate pair.
    const platform::Range extended = orvex::extend(string, selection, orvex::SearchDirection::backward, 1);
    // Recorded while the ranges still match the text. The extended range reaches one character
    // further back, so a deletion at the start of a paragraph also records the one it joins.
    if (const auto within = orvex::selectionIntersection(extended, textStorage->wholeRange()))
        addParagraphEdits(*within);
    // A selection is removed as it stands; the extended range does not widen the deletion. The
    // layout is reported as changed whatever the height says.
    if (selection.length != 0) {
        deleteMultipleCharacterSelection();
        refreshFollowingTextDeletion(true);
        return true;
    }
    // At the start of the text there is nothing in front of the insertion point, so none of the
    // attempts is made.
    if (extended.length == 0 || extended.end() > string.size())
        return false;
    const platform::Range deleted = extended;
    // Must come before the marker attempt, which takes every case where a marker precedes the
    // insertion point and would leave the empty paragraph above in place.
    if (attemptToDeleteEmptyParagraphPreceedingDecorativeRangePrecedingSelection())
        return true;
    if (attemptToDeleteDecorativeTextPreceedingSelection())
        return false;
    // A token is only selected here. Deleting backward again then finds a selection and removes it
    // through the branch above. Widgets are handled the same way, while an attachment is deleted
    // at once.
    if (attemptToSelectTokenForDeletionAtInsertionPoint())
        return false;
    if (attemptToSelectWidgetPreceedingSelection())
        return false;
    if (attemptToDeleteAttachmentPreceedingSelection())
        return true;
    // Taken from the copy of the text made before the deletion, as the character is gone by the
    // time the answer is used.
    const bool newline = string.mid(deleted.location, deleted.length) == QStringLiteral("\n");

    const platform::Range now = textView.selectedRange();
    const platform::Range paragraph = platform::paragraphRange(textStorage->string(), platform::Range(now.location, 0));
    // At the start of an indented paragraph the indentation is changed instead of joining the
    // paragraph to the one above.
    if (now.location == paragraph.location) {
        const auto style = dominantParagraphStyle(*textStorage, paragraph, true);
        if (style && levelOf(style) != 0) {
            changeIndentationOfSelection(false);
            return true;
        }
        // An empty paragraph at the end of the text has no characters to carry a style, so its
        // level is read from the typing attributes. Typed levels 0 and 1 go on to the plain
        // deletion.
        if (now.location == textStorage->length()) {
            const auto typed = ParagraphStyle::extractParagraphStyle(textView.typingAttributes());
            if (levelOf(typed) >= 2) {
                changeIndentationOfSelection(false);
                return true;
            }
        }
    }

    // Measured before the deletion, so that the comparison at the end shows whether the layout
    // grew or shrank.
    const qreal height = textHeight();
    changeWithoutRefresh([&] { textStorage->replaceCharacters(deleted, QString()); });
    // For a two-unit emoji at 3 with the insertion point at 5, the deleted range is (3, 2) and the
    // insertion point lands at 3.
    textView.setSelectedRange(platform::Range(deleted.location, 0));
    const platform::Range merged =
        platform::paragraphRange(textStorage->string(), platform::Range(textView.selectedRange().location, 0));
    // Deleting a line feed joins two paragraphs, which calls for a full refresh. Otherwise the
    // controller is asked whether a refresh would alter the paragraph, and if not, the cheaper
    // path below skips it.
    if (newline || (m_sectionController && m_sectionController->willTextChangeOnRefresh(merged))) {
        refreshFollowingTextDeletion(true);
        return true;
    }
    updateTypingAttributesBasedOnSelection();
    textWasEdited(*this, true, textHeight() != height);
    return false;
}

// Leaves the refresh to the caller. Handling of the selection change is suppressed because the
// text has not been refreshed yet at that point.
void SectionTextViewEditor::deleteMultipleCharacterSelection() {
    SectionTextViewProtocol &textView = requireSectionTextView();
    const platform::Range selection = textView.selectedRange();
    if (selection.length <= 0)
        return;
    changeWithoutRefresh([&] { textView.getTextStorage()->replaceCharacters(selection, QString()); });
    suppressPostHandlingOfSelectionChanges([&] { textView.setSelectedRange(platform::Range(selection.location, 0)); });
}

// The height is taken after the caller's deletion, so the comparison covers only what the refresh
// changes. Callers pass true to have a layout change reported regardless. The typing attributes
// follow the refresh because they depend on the rebuilt text.
void SectionTextViewEditor::refreshFollowingTextDeletion(bool forcingLayoutChange) {
    const qreal height = textHeight();
    notifyDidModifyText();
    if (m_sectionController) {
        auto context = std::make_shared<TransformContext>();
        context->mutableBehaviorFlags().textWasDeleted = true;
        m_sectionController->refreshTextView(context);
    }
    updateTypingAttributesBasedOnSelection();
    textWasEdited(*this, true, forcingLayoutChange || textHeight() != height);
}

bool SectionTextViewEditor::attemptToDeleteEmptyParagraphPreceedingDecorativeRangePrecedingSelection() {
    SectionTextViewProtocol &textView = requireSectionTextView();
    const platform::Range selection = textView.selectedRange();
    const auto decorative = decorativeTextRangePreceedingSelection();
    if (!decorative)
        return false;
    addParagraphEdits(*decorative);
    if (decorative->location == 0)
        return false;
    const auto textStorage = textView.getTextStorage();
    // The character before the marker leads to the paragraph above. A length of 1 means it holds
    // nothing but its line feed.
    const platform::Range previous =
        platform::paragraphRange(textStorage->string(), platform::Range(decorative->location - 1, 1));
    addParagraphEdits(previous);
    if (previous.length != 1)
        return false;
    changeWithoutRefresh([&] { textStorage->replaceCharacters(platform::Range(previous.location, 1), QString()); });
    // One character went away above, so the insertion point moves back by one and keeps its place
    // behind the marker. With "\n- " and the insertion point at 3, the line feed at 0 goes and the
    // new location is 2.
    textView.setSelectedRange(platform::Range(selection.location - 1, 0));
    refreshFollowingTextDeletion(false);
    return true;
}

bool SectionTextViewEditor::attemptToDeleteDecorativeTextPreceedingSelection() {
    SectionTextViewProtocol &textView = requireSectionTextView();
    const auto decorative = decorativeTextRangePreceedingSelection();
    if (!decorative)
        return false;
    addParagraphEdits(*decorative);
    const auto textStorage = textView.getTextStorage();
    const platform::Range paragraph = platform::paragraphRange(textStorage->string(), textView.selectedRange());
    // An indented item changes its level first and keeps its marker; the marker goes only once the
    // level is 0.
    if (levelOf(dominantParagraphStyle(*textStorage, paragraph, false)) != 0) {
        changeIndentationOfSelection(false);
        return true;
    }
    // An empty item that ends the text is nothing but its marker: without it
    // the paragraph would have no character left to carry it and the rebuild
    // would drop it. It becomes an empty body paragraph instead.
    if (paragraph == *decorative && decorative->end() == textStorage->length()) {
        changeParagraphStyle(paragraph, ParagraphStyle::body(0), false);
        return true;
    }
    changeWithoutRefresh([&] { textStorage->replaceCharacters(*decorative, QString()); });
    textView.setSelectedRange(platform::Range(decorative->location, 0));
    refreshFollowingTextDeletion(false);
    // Done after the refresh, which updates the typing attributes without removing anything.
    // Otherwise the next typed character could take on the style and marker attributes of the item
    // just ended.
    QSet<QString> removing = paragraphStyleKeys();
    for (const Key key : InlineMetadata::decorativeKeys())
        removing.insert(rawValue(key));
    updateTypingAttributesBasedOnSelection(removing, std::nullopt);
    return true;
}

bool SectionTextViewEditor::attemptToSelectWidgetPreceedingSelection() {
    SectionTextViewProtocol &textView = requireSectionTextView();
    const platform::Range selection = textView.selectedRange();
    const auto textStorage = textView.getTextStorage();
    if (selection.length != 0 || textStorage->length() == 0 || selection.location > textStorage->length())
        return false;
    const QString string = textStorage->string();
    // The single character before the insertion point, or an empty range at the start of the text.
    // Trimming line feeds from it lets a widget be found from the start of the line below.
    const platform::Range before(std::max<qsizetype>(0, selection.location - 1), selection.location > 0 ? 1 : 0);
    const platform::Range trimmed = orvex::trimCharacterRange(string, before, orvex::isNewlineCharacter);
    const auto widget =
        orvex::rangeOfAttribute(*textStorage, WidgetAttributeName::widgetType, platform::Range(trimmed.end(), 0));
    if (!widget)
        return false;
    changeWithoutRefresh([&] { textView.setSelectedRange(*widget); });
    return true;
}

bool SectionTextViewEditor::attemptToDeleteAttachmentPreceedingSelection() {
    SectionTextViewProtocol &textView = requireSectionTextView();
    const auto textStorage = textView.getTextStorage();
    const auto attachment = orvex::rangeOfAttribute(*textStorage, rawValue(Key::attachment), textView.selectedRange());
    if (!attachment)
        return false;
    // The range refers to the text that still holds the attachment, so it is recorded before the
    // replacement.
    addParagraphEdits(*attachment);
    changeWithoutRefresh([&] { textStorage->replaceCharacters(*attachment, QString()); });
    textView.setSelectedRange(platform::Range(attachment->location, 0));
    refreshFollowingTextDeletion(false);
    return true;
}

void SectionTextViewEditor::deleteParagraphs(platform::Range overlappingRange) {
    SectionTextViewProtocol &textView = requireSectionTextView();
    addParagraphEdits(overlappingRange);
    const auto textStorage = textView.getTextStorage();
    // Widened to whole paragraphs with their line feeds. In "ab\ncd\nef" the range (4, 1) becomes
    // (3, 3), which leaves "ab\nef" with the insertion point at 3.
    const platform::Range paragraphs = platform::paragraphRange(textStorage->string(), overlappingRange);
    textStorage->replaceCharacters(paragraphs, QString());
    textView.setSelectedRange(platform::Range(paragraphs.location, 0));
    refreshFollowingTextDeletion(false);
}

std::optional<platform::Range> SectionTextViewEditor::tokenRangeForDeletionAtInsertionPoint() const {
    const SectionTextViewProtocol &textView = requireSectionTextView();
    const platform::Range selection = textView.selectedRange();
    if (selection.length != 0 || selection.isNotFound())
        return std::nullopt;
    const auto textStorage = textView.getTextStorage();
    const auto token = orvex::rangeOfAttribute(*textStorage, TextToken::attributeName(), selection);
    // The token must also carry the style sheet's attachment attribute at the insertion point;
    // without a style sheet no token is offered.
    if (!token || !m_sectionStyleSheet ||
        !orvex::rangeOfAttribute(*textStorage, m_sectionStyleSheet->attachmentAttributeKey(), selection))
        return std::nullopt;
    // The attribute is looked up again with the whole text as its limit, so the token is taken as
    // a unit.
    platform::Range whole;
    (void)textStorage->attribute(TextToken::attributeName(), token->location, &whole, textStorage->wholeRange());
    return whole;
}

bool SectionTextViewEditor::attemptToSelectTokenForDeletionAtInsertionPoint() {
    const auto token = tokenRangeForDeletionAtInsertionPoint();
    if (!token)
        return false;
    changeWithoutRefresh([&] { requireSectionTextView().setSelectedRange(*token); });
    return true;
}

// Deletes the token outright instead of selecting it, and leaves the refresh and the insertion
// point to the caller.
bool SectionTextViewEditor::attemptToDeleteTokenBeforeInsertionPoint() {
    const auto token = tokenRangeForDeletionAtInsertionPoint();
    if (!token)
        return false;
    changeWithoutRefresh([&] { requireSectionTextView().getTextStorage()->replaceCharacters(*token, QString()); });
    return true;
}

bool SectionTextViewEditor::moveInsertionPointOutOfToken() {
    SectionTextViewProtocol &textView = requireSectionTextView();
    const platform::Range selection = textView.selectedRange();
    const auto textStorage = textView.getTextStorage();
    // At the end of the text there is no character whose attribute could be read.
    if (selection.length != 0 || selection.location >= textStorage->length())
        return false;
    platform::Range whole;
    if (!textStorage->attribute(TextToken::attributeName(), selection.location, &whole, textStorage->wholeRange())
             .isValid())
        return false;
    // The character after the insertion point decides, so standing right in front of a token
    // counts as well: for a token at (4, 3), locations 4, 5 and 6 all move to 7.
    changeWithoutRefresh([&] { textView.setSelectedRange(platform::Range(whole.end(), 0)); });
    return true;
}

} // namespace ondrix
