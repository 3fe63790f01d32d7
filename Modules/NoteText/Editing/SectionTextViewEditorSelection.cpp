/*
 * Keeps the selection steady while the text is edited and decides where a caret may rest. The
 * selection is written into the storage as metadata, so that it can be found again after an edit,
 * and is then read back and removed. A proposed selection passes through handleSelectionChange,
 * which may shift the caret off decorative characters or note that a large jump needs a refresh.
 * handleDidChangeSelection then acts on that note and clears it.
 */
#include <algorithm>
#include <cstdlib>
#include "Editing/SectionTextViewEditorController.h"
#include "Models/InlineMetadata.h"
#include "OrvexFoundation/Text/RangeUtilities.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Text/StringUtilities.h"
#include "Platform/Values/AttributedString.h"
#include "Editing/EditedTextStorage.h"
#include "Editing/SectionTextViewEditor.h"
#include "Editing/SectionTextViewEditorDelegate.h"
#include "Editing/SectionTextViewProtocol.h"
#include "TextTransformation/SelectionMetadata.h"
#include "TextTransformation/Transformers/TransformContext.h"

namespace ondrix {

namespace {

bool isDecorative(const platform::AttributedString &text, qsizetype at) {
    for (const InlineMetadata::AttributeKey key : InlineMetadata::decorativeKeys())
        if (text.attribute(rawValue(key), at).isValid())
            return true;
    return false;
}

qsizetype paragraphStart(const QString &string, qsizetype location) {
    return platform::paragraphRange(string, platform::Range(location, 0)).location;
}

} // namespace

// While maintainSelection runs its callback this does nothing, so the marks set at its start are
// not replaced by a passing selection.
void SectionTextViewEditor::applySelectionAttributesToTextStorage(bool markingSelectionAsEdited) {
    if (m_maintainingSelection)
        return;
    SectionTextViewProtocol &textView = requireSectionTextView();
    const auto textStorage = textView.getTextStorage();
    // Old marks go first so that only one selection is marked, and the range is corrected before
    // it is read.
    removeSelectionMetadata(*textStorage);
    textView.fixSelectedRange();
    const platform::Range selection = textView.selectedRange();
    if (markingSelectionAsEdited)
        addParagraphEdits(selection);
    if (!selection.isNotFound())
        applySelectionMetadata(*textStorage, selection);
}

void SectionTextViewEditor::updateSelectionInTextView() {
    if (m_maintainingSelection)
        return;
    SectionTextViewProtocol &textView = requireSectionTextView();
    const auto textStorage = textView.getTextStorage();
    // Only a first responder has its selection moved, but the marks are removed in either case so
    // that they do not linger in the text.
    if (textView.isFirstResponder()) {
        const auto range = selectedRangeCorrespondingToSelectionMetadata(*textStorage);
        if (range && *range != textView.selectedRange())
            textView.setSelectedRange(*range);
    }
    removeSelectionMetadata(*textStorage);
}

void SectionTextViewEditor::maintainSelection(const std::function<void()> &whileEditingIn) {
    // The order matters: marking comes before the flag is set and restoring after it is cleared,
    // because both methods return at once while the flag is up.
    applySelectionAttributesToTextStorage(true);
    m_maintainingSelection = true;
    whileEditingIn();
    m_maintainingSelection = false;
    updateSelectionInTextView();
}

void SectionTextViewEditor::suppressPostHandlingOfSelectionChanges(const std::function<void()> &in) {
    // A counter rather than a flag, so an inner call that ends does not switch handling back on
    // for the outer one.
    ++selectionPostChangeHandlingSuppressionNestingCount;
    in();
    --selectionPostChangeHandlingSuppressionNestingCount;
}

// Returns the selection to use in place of the proposed one. While the controller is refreshing or
// populating, or handling is suppressed, the proposal passes unchanged and nothing is recorded.
platform::Range SectionTextViewEditor::handleSelectionChange(platform::Range from, platform::Range to) {
    const auto &controller = m_sectionController;
    if (!controller || controller->refreshesAreDisabled() || controller->populatingTextView() ||
        controller->refreshingTextView() || to.isNotFound() || selectionPostChangeHandlingSuppressionNestingCount != 0)
        return to;
    addParagraphEdits(from);
    addParagraphEdits(to);
    const SectionTextViewProtocol &textView = requireSectionTextView();
    const auto textStorage = textView.getTextStorage();
    const qsizetype length = textStorage->length();
    if (to.length == 0) {
        if (length < to.location)
            return platform::Range(length, 0);
        const QString string = textStorage->string();
        const qsizetype fromParagraph = from.location > length ? 0 : paragraphStart(string, from.location);
        // Backward is chosen only for a caret that moves left within its paragraph or stays put,
        // and is not jumping to the start of a text unit. With 4 and 5 decorative, a move from 8
        // to 5 goes back to 3, while one from 2 to 4 goes ahead to 6.
        bool forward = from.length > 0 || from.location < to.location ||
                       fromParagraph != paragraphStart(string, to.location) || textView.movingToBeginningOfTextUnit();
        auto acceptable = [&](qsizetype position) {
            return position == length || (position >= 0 && position < length && !isDecorative(*textStorage, position));
        };
        auto walk = [&](bool ahead) {
            qsizetype position = to.location;
            while (position >= 0 && position < length && isDecorative(*textStorage, position)) {
                // Position 0 is the last place a backward walk can try. If it is decorative the
                // walk stops there, and the loop below starts again from the proposed caret in the
                // other direction.
                if (!ahead && position < 1)
                    break;
                position += ahead ? 1 : -1;
            }
            return position;
        };
        qsizetype position = walk(forward);
        // A backward walk that found nothing to rest on turns round; a
        // forward one always ends at the latest at the end of the text.
        for (int attempts = 0; !acceptable(position) && attempts < 2; ++attempts) {
            forward = !forward;
            position = walk(forward);
        }
        if (!acceptable(position))
            position = walk(true);
        if (position != to.location)
            return platform::Range(position, 0);
    }
    // Only a change of location by more than one counts: 10 to 12 sets the flag, 10 to 11 does
    // not. The flag also protects previousSelectionRange, so the first range left is kept until
    // the change is handled.
    if (majorSelectionChangesTriggerRefresh && !selectionChangeNecessitatesTextViewRefresh &&
        std::llabs(qint64(from.location) - qint64(to.location)) > 1) {
        selectionChangeNecessitatesTextViewRefresh = true;
        previousSelectionRange = from;
    }
    return to;
}

void SectionTextViewEditor::handleDidChangeSelection() {
    const auto controller = m_sectionController;
    if (!controller || textStorageHasRecentlyProcessedEditing() || controller->populatingTextView() ||
        controller->refreshesAreDisabled())
        return;
    const auto currentDelegate = delegate();
    if (selectionChangeNecessitatesTextViewRefresh) {
        const auto textStorage = requireSectionTextView().getTextStorage();
        bool refresh = true;
        // The refresh is skipped when the paragraphs just left would come out unchanged. The old
        // range is clipped to the text first, and without an overlap the refresh goes ahead.
        if (previousSelectionRange) {
            const auto left = orvex::selectionIntersection(*previousSelectionRange, textStorage->wholeRange());
            if (left)
                refresh = controller->willTextChangeOnRefresh(
                    platform::paragraphRange(textStorage->string(), *left));
        }
        if (refresh) {
            if (currentDelegate)
                currentDelegate->sectionTextViewEditorWillRefreshText(*this);
            controller->refreshTextView(std::make_shared<TransformContext>());
            updateTypingAttributesBasedOnSelection();
            if (currentDelegate)
                currentDelegate->textWasEdited(*this, true, true);
        }
        // The delegate is told in a later turn of the main queue. The weak pointer lets the editor
        // be destroyed in the meantime, and the call is then dropped.
        std::weak_ptr<SectionTextViewEditor> weakSelf = weak_from_this();
        platform::DispatchQueue::main()->async([weakSelf] {
            const auto self = weakSelf.lock();
            if (!self)
                return;
            if (const auto later = self->delegate())
                later->sectionTextViewEditorDidChangeSelection(*self);
        });
    } else if (currentDelegate) {
        currentDelegate->sectionTextViewEditorDidChangeSelection(*this);
    }
    selectionChangeNecessitatesTextViewRefresh = false;
    previousSelectionRange.reset();
}

void SectionTextViewEditor::handleDidEndEditing() {
    const auto controller = m_sectionController;
    if (!controller || !endingEditingTriggersRefresh || controller->refreshingTextView() ||
        controller->populatingTextView())
        return;
    // The delegate hears of the refresh before the text changes.
    if (const auto currentDelegate = delegate())
        currentDelegate->sectionTextViewEditorWillRefreshText(*this);
    controller->refreshTextView(std::make_shared<TransformContext>());
}

void SectionTextViewEditor::handleBecomeFirstResponder() {
    updateSelectionInTextView();
    updateTypingAttributesBasedOnSelection();
    if (const auto currentDelegate = delegate())
        currentDelegate->sectionTextViewEditorDidBecomeFirstResponder(*this);
}

void SectionTextViewEditor::handleResignFirstResponder() {
    updateSelectionInTextView();
    if (const auto currentDelegate = delegate())
        currentDelegate->sectionTextViewEditorDidResignFirstResponder(*this);
}

bool SectionTextViewEditor::selectionBeginsAtStartOfParagraph() const {
    const SectionTextViewProtocol &textView = requireSectionTextView();
    const qsizetype start = textView.selectedRange().location;
    return paragraphStart(textView.getTextStorage()->string(), start) == start;
}

std::optional<platform::AttributedString> SectionTextViewEditor::selectedText() const {
    const SectionTextViewProtocol &textView = requireSectionTextView();
    const auto textStorage = textView.getTextStorage();
    const auto range = orvex::selectionIntersection(textView.selectedRange(), textStorage->wholeRange());
    // A caret, or a selection wholly outside the text, gives no result rather than an empty
    // string.
    if (!range || range->length < 1)
        return std::nullopt;
    return textStorage->attributedSubstring(*range);
}

} // namespace ondrix
