#include <QTextCursor>
#include "Models/CalendarManagerReminder.h"
#include "Models/InlineMetadata.h"
#include "Models/InlineMetadataText.h"
#include "OndrixMacEditor/TextEditor/KeyBindings.h"
#include "OndrixMacEditor/TextEditor/SectionTextView.h"
#include "OndrixMacEditor/TextEditor/TextViewUndo.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Values/AttributedString.h"
#include "Editing/SectionTextViewEditor.h"
#include "Editing/SectionTextViewEditorController.h"

// The body editor's commands: which path each takes, its bookkeeping, and
// the editor calls around the text system's own edit.

namespace ondrix {

using platform::Range;

void SectionTextView::textStorageWillProcessEditing(Range) {
    const auto editor = m_editor.lock();
    if (!editor)
        return;
    // The text storage's delegate marks what the edit touches and notes
    // that the editor is processing it until the main queue's next turn.
    const Range selection = selectedTextRange();
    if (!selection.isNotFound())
        editor->addParagraphEdits(selection);
    editor->setTextStorageEditProcessingCount(editor->textStorageEditProcessingCount() + 1);
}

void SectionTextView::textStorageDidProcessEditing(Range range) {
    const auto editor = m_editor.lock();
    if (!editor)
        return;
    editor->addParagraphEdits(range);
    std::weak_ptr<SectionTextViewEditor> weakEditor = editor;
    platform::DispatchQueue::main()->async([weakEditor] {
        if (const auto later = weakEditor.lock())
            later->setTextStorageEditProcessingCount(std::max(0, later->textStorageEditProcessingCount() - 1));
    });
}

void SectionTextView::resetCounters() {
    textInsertionsSinceUndoSnapshot = 0;
    numberOfRecentTextDeletions = 0;
}

// Undo: the counters above group typing and deletions; every undo or redo
// is an edit the editor hears of as of any other.

void SectionTextView::beginUndoableEdit(const QString &kind) {
    textUndo().beginEdit(kind, false);
}

void SectionTextView::endUndoableEdit() {
    textUndo().endEdit();
}

bool SectionTextView::undoableEditContinuesStep(const QString &kind) const {
    if (kind == QLatin1String("typing"))
        return textInsertionsSinceUndoSnapshot > 0;
    if (kind == QLatin1String("deletion"))
        return numberOfRecentTextDeletions != 0;
    return false;
}

void SectionTextView::applyUndoChange(Range range, const platform::AttributedString &text) {
    const auto editor = m_editor.lock();
    if (editor)
        editor->addParagraphEdits(range);
    MirroredTextView::applyUndoChange(range, text);
    if (editor)
        editor->addParagraphEdits(Range(range.location, text.length()));
}

void SectionTextView::didApplyUndoStep(Range selection) {
    resetCounters();
    MirroredTextView::didApplyUndoStep(selection);
    const auto editor = m_editor.lock();
    if (!editor)
        return;
    editor->updateTypingAttributesBasedOnSelection();
    withTypingAttributeOverride([&] { editor->textWasEdited(*editor, true, true); });
}

void SectionTextView::countSingleKeyDeletion() {
    if (numberOfRecentTextDeletions == 0)
        resetCounters();
    numberOfRecentTextDeletions = (numberOfRecentTextDeletions + 1) % 20;
}

void SectionTextView::withTypingAttributeOverride(const std::function<void()> &body) {
    ++numberOfTypingAttributeOverrides;
    body();
    --numberOfTypingAttributeOverrides;
}

void SectionTextView::insertText(const QString &text, Range replacementRange) {
    const auto editor = m_editor.lock();
    if (!editor)
        return; // the commands are the editor's; without one they are refused
    const Qt::KeyboardModifiers modifiers = currentModifiers();
    if (text == QString(QChar(0x00A0)) && currentEventIsKeyDown() &&
        KeyBindings::isExactly(modifiers, Qt::AltModifier)) {
        if (destinationMenuHandler)
            destinationMenuHandler();
        return;
    }
    const qsizetype selectionLength = selectedTextRange().length;
    if (!replacementRange.isNotFound())
        editor->addParagraphEdits(replacementRange);
    if (text == QLatin1String("\n") && KeyBindings::isExactly(modifiers, Qt::AltModifier)) {
        insertLineBreak();
        return;
    }
    if (text == QLatin1String(" ") && selectionLength > 0) {
        const qsizetype location = selectedTextRange().location;
        if (editor->extent(rawValue(InlineMetadata::AttributeKey::attachment), location)) {
            showFileAttachmentPreview(location);
            return;
        }
    }
    ++textInsertionsSinceUndoSnapshot;
    numberOfRecentTextDeletions = 0;

    bool layoutHasChanged = false;
    const qreal heightBefore = editor->textHeight();
    if (const auto controller = editor->sectionController()) {
        controller->disableRefreshes([&] {
            suppressIntrinsicContentSizeInvalidation = true;
            MirroredTextView::insertText(text, replacementRange);
            suppressIntrinsicContentSizeInvalidation = false;
        });
    }
    if (editor->textHeight() != heightBefore) {
        invalidateIntrinsicContentSize();
        layoutHasChanged = true;
    }

    bool resetAtEnd = false;
    if (text == QLatin1String(" ") && (replacementRange.isNotFound() || replacementRange.length == 0)) {
        if (editor->handleSpaceInsertion())
            layoutHasChanged = true;
        resetAtEnd = textInsertionsSinceUndoSnapshot > 20;
    }

    bool tellEditor = true;
    if (editor->textInsertionWillNeedAnImmediateRefreshDueToNeighboringAttachments()) {
        const Range selection = selectedTextRange();
        const qsizetype length = textStorage()->length();
        const qsizetype from = std::max<qsizetype>(0, selection.location - 1);
        const qsizetype to = std::min<qsizetype>(length, selection.end() + 1);
        if (to > from)
            editor->addParagraphEdits(Range(from, to - from));
        editor->handleEditsToEmojiParagraphs();
    } else if (editor->textInsertionWillNeedAnImmediateRefreshDueToNeighboringEmoji()) {
        editor->handleEditsToEmojiParagraphs();
    } else if (selectionLength >= 2 || text.size() >= 2) {
        editor->handleMultiCharacterEdit();
    } else if (editor->textInsertionWillNeedAnImmediateRefreshDueToNeighboringWidgets()) {
        editor->handleEditsToWidgetParagraphs();
    } else if (!layoutHasChanged) {
        if (const auto controller = editor->sectionController())
            controller->updateEditedDate();
        tellEditor = false;
    }
    if (tellEditor)
        editor->textWasEdited(*editor, true, true);
    if (resetAtEnd)
        resetCounters();
}

void SectionTextView::insertNewline() {
    const auto editor = m_editor.lock();
    if (!editor)
        return;
    resetCounters();
    const Range selection = selectedTextRange();
    editor->addParagraphEdits(selection);
    if (selection.length == 0) {
        QVariantMap attributes = currentTypingAttributes();
        const QString key = rawValue(InlineMetadata::AttributeKey::paragraphIdentifier);
        const std::optional<QString> identifier = paragraphIdentifier(*textStorage(), selection.location);
        if (identifier)
            attributes.insert(key, InlineMetadata::paragraphIdentifier(*identifier).stringAttributeValue().value());
        else
            attributes.remove(key);
        setTypingAttributes(attributes);
    }
    if (selection.location > 0) {
        const std::optional<InlineMetadata> reminder =
            inlineMetadata(*textStorage(), InlineMetadata::AttributeKey::reminder, selection.location - 1);
        const auto payload = reminder ? reminder->reminderPayload() : std::nullopt;
        if (payload && payload->info.state() == CalendarManagerReminder::State::unscheduled) {
            editor->textWasEdited(*editor, true, true);
            return;
        }
    }
    if (KeyBindings::isExactly(currentModifiers(), Qt::ShiftModifier)) {
        insertLineBreak();
        return;
    }
    MirroredTextView::insertNewline();
    withTypingAttributeOverride([&] {
        editor->handleNewLineInsertion();
        editor->textWasEdited(*editor, true, true);
    });
}

void SectionTextView::insertLineBreak() {
    const auto editor = m_editor.lock();
    if (!editor)
        return;
    editor->addParagraphEdits(selectedTextRange());
    MirroredTextView::insertLineBreak();
    editor->handleLineBreakInsertion();
    editor->textWasEdited(*editor, true, true);
}

void SectionTextView::changeIndentation(bool increase) {
    const auto editor = m_editor.lock();
    if (!editor)
        return;
    resetCounters();
    const UndoableEdit undoable(*this, QStringLiteral("command"));
    editor->changeIndentationOfSelection(increase);
    withTypingAttributeOverride([&] { editor->textWasEdited(*editor, true, true); });
}

void SectionTextView::increaseIndentation() {
    changeIndentation(true);
}

void SectionTextView::decreaseIndentation() {
    changeIndentation(false);
}

void SectionTextView::insertTab() {
    const auto editor = m_editor.lock();
    // A body that cannot indent leaves Tab to whoever holds it.
    if (!editor || !isEditable()) {
        passFocusMoveOn(true);
        return;
    }
    if (editor->moveInsertionPointOutOfToken())
        return;
    increaseIndentation();
}

void SectionTextView::insertTabIgnoringFieldEditor() {
    const auto editor = m_editor.lock();
    if (!editor)
        return;
    editor->addParagraphEdits(selectedTextRange());
    // Straight into the text, without the editor's after-edit processing.
    textStorage()->replaceCharacters(selectedTextRange(), platform::AttributedString(QStringLiteral("\t"),
                                                                                     currentTypingAttributes()));
    setSelectedTextRange(Range(selectedTextRange().location + 1, 0));
    textStorageDidChange();
}

void SectionTextView::insertBacktab() {
    const auto editor = m_editor.lock();
    if (!editor)
        return;
    resetCounters();
    editor->changeIndentationOfSelection(false);
    editor->textWasEdited(*editor, true, true);
}

void SectionTextView::deleteBackward() {
    const auto editor = m_editor.lock();
    if (!editor)
        return;
    countSingleKeyDeletion();
    bool answered = false;
    withTypingAttributeOverride([&] { answered = editor->deleteBackward(); });
    // The editor edited the model itself: the mirror follows.
    textStorageDidChange();
    if (answered && !selectedTextRange().isNotFound() && numberOfTypingAttributeOverrides == 0)
        editor->updateTypingAttributesBasedOnSelection(QSet<QString>(), QVariantMap());
}

void SectionTextView::performDeletion(const std::function<void()> &baseCommand, bool countingSingleKey) {
    const auto editor = m_editor.lock();
    if (!editor)
        return;
    if (countingSingleKey)
        countSingleKeyDeletion();
    else
        resetCounters();
    editor->addParagraphEdits(selectedTextRange());
    if (const auto controller = editor->sectionController())
        controller->disableRefreshes(baseCommand);
    editor->addParagraphEdits(selectedTextRange());
    editor->refreshFollowingTextDeletion(false);
    textStorageDidChange();
}

void SectionTextView::deleteForward() {
    performDeletion([this] { MirroredTextView::deleteForward(); }, true);
}

void SectionTextView::deleteWordBackward() {
    const auto editor = m_editor.lock();
    if (!editor)
        return;
    resetCounters();
    if (editor->attemptToDeleteTokenBeforeInsertionPoint()) {
        textStorageDidChange();
        return;
    }
    performDeletion([this] { MirroredTextView::deleteWordBackward(); }, false);
}

void SectionTextView::deleteWordForward() {
    performDeletion([this] { MirroredTextView::deleteWordForward(); }, false);
}

void SectionTextView::deleteToBeginningOfLine() {
    performDeletion([this] { MirroredTextView::deleteToBeginningOfLine(); }, false);
}

void SectionTextView::deleteToEndOfLine() {
    performDeletion([this] { MirroredTextView::deleteToEndOfLine(); }, false);
}

void SectionTextView::deleteToMark() {
    performDeletion([this] { MirroredTextView::deleteToMark(); }, false);
}

void SectionTextView::deleteToBeginningOfParagraph() {
    performDeletion([this] { MirroredTextView::deleteToBeginningOfParagraph(); }, false);
}

void SectionTextView::deleteToEndOfParagraph() {
    performDeletion([this] { MirroredTextView::deleteToEndOfParagraph(); }, false);
}

void SectionTextView::moveUp() {
    const qsizetype top = firstNonDecorativeLocation().value_or(0);
    const Range selection = selectedTextRange();
    if (selection.location == top && selection.length == 0) {
        // The previous text view in the focus chain (the title) takes over,
        // with its caret at its end.
        if (MirroredTextView *previous = neighbourTextView(true)) {
            previous->setFocus(Qt::OtherFocusReason);
            previous->moveToEndOfDocument();
        }
        return;
    }
    MirroredTextView::moveUp();
}

} // namespace ondrix
