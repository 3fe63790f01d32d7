/*
 * Responds to typing by recording the edited range, reporting the modification and refreshing the
 * styled text. The handlers record and report first and refresh last, so the refresh runs with the
 * new edit already known. Three read-only queries look around the selection for attachments,
 * widgets or emoji, to tell whether an insertion there needs a refresh at once. The text view
 * supplies the selection and the storage, and a missing selection makes the queries answer false.
 */
#include "Editing/SectionTextViewEditorController.h"
#include "Models/InlineMetadata.h"
#include "OrvexFoundation/Core/StringAttribute.h"
#include "OrvexFoundation/Text/AttributedStringUtilities.h"
#include "Platform/Text/StringUtilities.h"
#include "Platform/TextStyles/Font.h"
#include "Platform/TextStyles/TextAttributeName.h"
#include "Platform/Values/AttributedString.h"
#include "Editing/SectionTextViewEditor.h"
#include "Editing/SectionTextViewEditorDelegate.h"
#include "Editing/SectionTextViewProtocol.h"
#include "TextTransformation/Transformers/TransformContext.h"
#include "TextTransformation/Widgets/TextViewWidgetModel.h"

namespace ondrix {

namespace {

/// The family of the font the text system draws emoji with.
const QString emojiFontFamily = QStringLiteral("Apple Color Emoji");

} // namespace

void SectionTextViewEditor::handleNewLineInsertion() {
    addParagraphEdits(requireSectionTextView().selectedRange());
    notifyDidModifyText();
    // Done ahead of the refresh, which captures the typing attributes: whatever is still in them
    // at that point is carried over to the new line. A plain line break skips this step.
    removeUninheritableInlineAttributesFromTypingAttributes();
    refreshAfterNewLineCapturingTypingAttributes();
}

void SectionTextViewEditor::handleLineBreakInsertion() {
    addParagraphEdits(requireSectionTextView().selectedRange());
    notifyDidModifyText();
    refreshWithDefaultContext();
}

// Expects the space to be in the text already, just before the caret: with the caret at 5 it
// examines the range (4, 1). The result is true when the text was refreshed here, and false when
// the edit was at most recorded.
bool SectionTextViewEditor::handleSpaceInsertion() {
    const SectionTextViewProtocol &textView = requireSectionTextView();
    const platform::Range selection = textView.selectedRange();
    if (selection.isNotFound() || selection.location < 1)
        return false;
    const platform::Range space(selection.location - 1, 1);
    // Without a controller nothing can tell whether a refresh would change the paragraph, so the
    // space is recorded and the refresh is left out.
    if (!m_sectionController) {
        addParagraphEdits(space);
        return false;
    }
    const platform::Range paragraph = platform::paragraphRange(textView.getTextStorage()->string(), space);
    const bool willChange = m_sectionController->willTextChangeOnRefresh(paragraph);
    // Recorded whichever answer came back, so the edit is not lost when one of the checks below
    // returns early.
    addParagraphEdits(space);
    if (!willChange)
        return false;
    // While the typing attributes belong to a reminder the refresh is held back, even though the
    // paragraph would change.
    if (textView.typingAttributes().contains(rawValue(InlineMetadata::AttributeKey::reminder)))
        return false;
    notifyDidModifyText();
    refreshWithDefaultContext();
    return true;
}

bool SectionTextViewEditor::textInsertionWillNeedAnImmediateRefreshDueToNeighboringAttachments() const {
    const SectionTextViewProtocol &textView = requireSectionTextView();
    const auto textStorage = textView.getTextStorage();
    const platform::Range selection = textView.selectedRange();
    if (selection.isNotFound() || selection.end() > textStorage->length())
        return false;
    const QString key = rawValue(InlineMetadata::AttributeKey::attachment);
    const platform::Range paragraph = platform::paragraphRange(textStorage->string(), selection);
    // Walks the paragraph one attribute run at a time and stops at the first attachment that asks
    // for a refresh.
    for (qsizetype at = paragraph.location; at < paragraph.end();) {
        platform::Range run;
        const QVariant value = textStorage->attribute(key, at, &run);
        if (value.isValid())
            if (const auto metadata = InlineMetadata::withStringAttributeValue(orvex::StringAttribute(key, value)))
                if (isNeighboringAttachmentNeedingRefresh(*metadata))
                    return true;
        // A run (4, 3) leads straight to 7. The at + 1 guarantees progress: an empty run at 4
        // still leads to 5, where the loop would otherwise never end.
        at = std::max(run.end(), at + 1);
    }
    return false;
}

bool SectionTextViewEditor::textInsertionWillNeedAnImmediateRefreshDueToNeighboringWidgets() const {
    const SectionTextViewProtocol &textView = requireSectionTextView();
    const auto textStorage = textView.getTextStorage();
    const platform::Range selection = textView.selectedRange();
    if (selection.isNotFound() || selection.end() > textStorage->length())
        return false;
    const platform::Range paragraph = platform::paragraphRange(textStorage->string(), selection);
    return orvex::firstMatch(*textStorage, WidgetAttributeName::widgetType, paragraph).has_value();
}

bool SectionTextViewEditor::textInsertionWillNeedAnImmediateRefreshDueToNeighboringEmoji() const {
    const SectionTextViewProtocol &textView = requireSectionTextView();
    const platform::Range selection = textView.selectedRange();
    if (selection.isNotFound())
        return false;
    // Text without a font attribute gives a value that does not convert to a font, which counts as
    // no emoji.
    const QVariant font = orvex::attribute(*textView.getTextStorage(), platform::TextAttributeName::font, selection);
    return font.canConvert<platform::Font>() && font.value<platform::Font>().family() == emojiFontFamily;
}

void SectionTextViewEditor::handleMultiCharacterEdit() {
    notifyDidModifyText();
    refreshWithDefaultContext();
    // Comes last because it reads the selection and the text as the refresh left them.
    updateTypingAttributesBasedOnSelection();
}

void SectionTextViewEditor::handleEditsToEmojiParagraphs() {
    notifyDidModifyText();
    refreshWithDefaultContext();
}

void SectionTextViewEditor::handleEditsToWidgetParagraphs() {
    // Read before the notification, so the range recorded below comes from the selection as the
    // edit left it.
    const platform::Range selection = requireSectionTextView().selectedRange();
    notifyDidModifyText();
    if (!selection.isNotFound())
        addParagraphEdits(platform::Range(std::max<qsizetype>(0, selection.location - 1), selection.length));
    refreshWithDefaultContext();
}

void SectionTextViewEditor::textWasEdited(SectionTextViewEditor &by, bool shouldScrollToSelection,
                                          bool layoutHasChanged) {
    // The edited date is updated before the delegate hears of the edit, so a delegate that reads
    // it finds the new one.
    if (m_sectionController)
        m_sectionController->updateEditedDate();
    if (const auto delegate = m_delegate.lock())
        delegate->textWasEdited(by, shouldScrollToSelection, layoutHasChanged);
}

} // namespace ondrix
