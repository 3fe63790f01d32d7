#include <QApplication>
#include <QTimer>
#include "Controllers/SectionList/SectionController.h"
#include "LibraryManager/Preferences/TextStylePreferences.h"
#include "Models/InlineStyle.h"
#include "Models/Paragraph.h"
#include "Models/ParagraphStyle.h"
#include "Models/Section.h"
#include "OndrixMacEditor/TextEditor/ParagraphStyleCommand.h"
#include "OndrixMacEditor/TextEditor/SectionTextPasteboardPayload.h"
#include "OndrixMacEditor/TextEditor/SectionTextView.h"
#include "OndrixMacEditor/TextEditor/SectionTextViewPasteboardBridge.h"
#include "OndrixMacEditor/TextEditor/TouchBar/TouchBarModel.h"
#include "Platform/Pasteboard/Pasteboard.h"
#include "Platform/Text/StringUtilities.h"
#include "Platform/Values/AttributedString.h"
#include "Editing/SectionTextViewEditor.h"
#include "NSItemProvider/PasteboardType.h"

// The formatting commands of the body editor. Menus, key equivalents and the
// popover all end here; the editor performs every edit.

namespace ondrix {

using platform::Range;

namespace {

bool sectionTextViewStyleCommandsIsUncheckedItem(const Paragraph &paragraph) {
    const std::optional<ParagraphStyle::ChecklistProperties> checklist = paragraph.paragraphStyle().checklistProperties();
    return paragraph.paragraphStyle().styleCase() == ParagraphStyle::Case::checklist && checklist &&
           !checklist->isChecked;
}

} // namespace

void SectionTextView::runCommandFrame(const std::function<void(SectionTextViewEditor &)> &edit) {
    if (!isEditable())
        return;
    const auto editor = m_editor.lock();
    if (!editor)
        return; // the commands are the editor's; without one they are refused
    // Each command is an undo step of its own, wherever it comes from (a
    // key, a menu, the inspector).
    const UndoableEdit undoable(*this, QStringLiteral("command"));
    withTypingAttributeOverride([&] {
        edit(*editor);
        // The editor may have changed the model directly: the view follows first.
        textStorageDidChange();
        editor->textWasEdited(*editor, true, true);
    });
    updateTouchBar();
}

void SectionTextView::toggleInlineStyle(InlineStyle style) {
    runCommandFrame([style](SectionTextViewEditor &editor) { editor.toggleInlineStyleInSelection(style); });
}

void SectionTextView::unscript() {
    runCommandFrame([](SectionTextViewEditor &editor) {
        editor.removeInlineStyleInSelection(InlineStyle::subscriptStyle);
        editor.removeInlineStyleInSelection(InlineStyle::superscript);
    });
}

void SectionTextView::changeParagraphStyle(int menuItemTag) {
    const std::optional<ParagraphStyleCommand> command = paragraphStyleCommand(menuItemTag);
    if (!command)
        return;
    resetCounters();
    toggleParagraphStyle(*command);
}

void SectionTextView::applyParagraphStyleCommand(ParagraphStyleCommand command) {
    if (!isEditable())
        return;
    resetCounters();
    toggleParagraphStyle(command);
}

void SectionTextView::toggleParagraphStyle(ParagraphStyleCommand command) {
    runCommandFrame([command](SectionTextViewEditor &editor) {
        const std::optional<int> current = paragraphStyleMenuTag(editor.paragraphStyleInTypingAttributes(std::nullopt));
        const int requested = int(command);
        const ParagraphStyle body = ParagraphStyle::body(0);
        if (command != ParagraphStyleCommand::body && current == requested) {
            editor.changeParagraphStyleOfSelection(body, true);
            return;
        }
        switch (command) {
        case ParagraphStyleCommand::body:
            editor.changeParagraphStyleOfSelection(body, true);
            return;
        case ParagraphStyleCommand::preformatted:
            editor.changeParagraphStyleOfSelection(ParagraphStyle::preformatted(PreformattedContentType::text, 0), false);
            return;
        case ParagraphStyleCommand::heading1:
        case ParagraphStyleCommand::heading2:
        case ParagraphStyleCommand::heading3:
        case ParagraphStyleCommand::heading4:
            editor.changeParagraphStyleOfSelection(ParagraphStyle::heading(HeadingLevel(requested - 500)), false);
            return;
        default:
            // The menu's other tags name no paragraph style: nothing to apply.
            return;
        }
    });
}

void SectionTextView::toggleBulletList() {
    resetCounters();
    runCommandFrame([](SectionTextViewEditor &editor) {
        editor.toggleInSelection(ParagraphStyle::list(ListStyle::bulleted, 0));
    });
}

void SectionTextView::toggleNumberedList() {
    resetCounters();
    runCommandFrame([](SectionTextViewEditor &editor) {
        editor.toggleInSelection(ParagraphStyle::list(ListStyle::numbered, 0));
    });
}

void SectionTextView::toggleChecklist() {
    resetCounters();
    runCommandFrame([](SectionTextViewEditor &editor) { editor.toggleInSelection(ParagraphStyle::checklist(0, false)); });
}

void SectionTextView::toggleCheckedItems() {
    resetCounters();
    runCommandFrame([](SectionTextViewEditor &editor) { editor.toggleCheckedItemsInSelection(); });
}

void SectionTextView::toggleCheckedItemsInSection() {
    resetCounters();
    runCommandFrame([](SectionTextViewEditor &editor) { editor.toggleCheckedItemsInSection(); });
}

void SectionTextView::moveSelectedParagraphsUp() {
    resetCounters();
    runCommandFrame([](SectionTextViewEditor &editor) { editor.moveSelectedParagraphsUp(); });
}

void SectionTextView::moveSelectedParagraphsDown() {
    resetCounters();
    runCommandFrame([](SectionTextViewEditor &editor) { editor.moveSelectedParagraphsDown(); });
}

void SectionTextView::sortCheckedItemsBelowInSelection() {
    resetCounters();
    runCommandFrame([](SectionTextViewEditor &editor) { editor.sortCheckedItemsBelowInSelection(); });
}

Range SectionTextView::selectedParagraphRange() const {
    return platform::paragraphRange(textStorage()->string(), selectedTextRange());
}

std::optional<Section> SectionTextView::uncheckedItemsSection(Range paragraphRange, bool unchecked) const {
    const auto editor = m_editor.lock();
    const auto controller = editor ? std::dynamic_pointer_cast<SectionController>(editor->sectionController()) : nullptr;
    if (!controller)
        return std::nullopt;
    return controller->sectionRepresenting(paragraphRange, [unchecked](const Paragraph &paragraph) {
        return sectionTextViewStyleCommandsIsUncheckedItem(paragraph) == unchecked;
    });
}

bool SectionTextView::selectionContainsUncheckedItems() const {
    const std::optional<Section> section = uncheckedItemsSection(selectedParagraphRange(), true);
    return section && !section->paragraphs().isEmpty();
}

void SectionTextView::writeSectionToClipboard(const Section &section) {
    platform::Pasteboard &board = m_pasteboardBridge->generalPasteboard();
    board.clearContents();
    // Exactly one type: the note text as a property list.
    if (const std::optional<QVariant> payload = SectionTextPasteboardPayload::propertyList(section.propertyDictionary()))
        board.setPropertyList(*payload, PasteboardType::sectionText());
}

void SectionTextView::copyUncheckedItemsInSelection() {
    resetCounters();
    runCommandFrame([this](SectionTextViewEditor &) {
        if (const std::optional<Section> unchecked = uncheckedItemsSection(selectedParagraphRange(), true))
            writeSectionToClipboard(*unchecked);
    });
}

void SectionTextView::cutUncheckedItemsInSelection() {
    resetCounters();
    runCommandFrame([this](SectionTextViewEditor &editor) {
        const Range paragraphs = selectedParagraphRange();
        const std::optional<Section> unchecked = uncheckedItemsSection(paragraphs, true);
        const std::optional<Section> remaining = uncheckedItemsSection(paragraphs, false);
        const auto controller = std::dynamic_pointer_cast<SectionController>(editor.sectionController());
        if (!unchecked || !remaining || !controller)
            return;
        writeSectionToClipboard(*unchecked);
        setSelectedRange(paragraphs);
        controller->replaceSelection(*remaining);
    });
}

void SectionTextView::makeSelectionInto(void (SectionTextViewEditor::*change)()) {
    const auto editor = m_editor.lock();
    if (!editor)
        return;
    const UndoableEdit undoable(*this, QStringLiteral("command"));
    ((*editor).*change)();
    withTypingAttributeOverride([&] {
        textStorageDidChange();
        editor->textWasEdited(*editor, true, true);
    });
}

void SectionTextView::makeSelectionIntoTag() {
    makeSelectionInto(&SectionTextViewEditor::changeSelectionToTag);
}

void SectionTextView::makeSelectionIntoPerson() {
    makeSelectionInto(&SectionTextViewEditor::changeSelectionToPerson);
}

void SectionTextView::makeSelectionIntoReminder() {
    makeSelectionInto(&SectionTextViewEditor::changeSelectionToReminder);
}

void SectionTextView::makeSelectionIntoTable() {
    makeSelectionInto(&SectionTextViewEditor::changeSelectionIntoTable);
}

void SectionTextView::makeSelectionIntoHorizontalRule() {
    makeSelectionInto(&SectionTextViewEditor::changeSelectionIntoHorizontalRule);
}

void SectionTextView::markWithStar() {
    setStar(true, selectedTextRange().location);
}

void SectionTextView::setStar(bool on, qsizetype atLocation) {
    runCommandFrame([&](SectionTextViewEditor &editor) {
        const Range selection = selectedTextRange();
        const QString star = QStringLiteral("star");
        if (on) {
            if (!editor.add(star, atLocation, true))
                QApplication::beep();
        } else {
            (void)editor.remove(star, atLocation, true);
        }
        textStorageDidChange();
        setSelectedRange(selection);
        fixSelectedRange();
    });
}

// The Touch Bar model.

TouchBarModel &SectionTextView::touchBarModel() {
    if (!m_touchBarModel)
        setTouchBarHost(nullptr);
    return *m_touchBarModel;
}

void SectionTextView::setTouchBarHost(TouchBarHost *host) {
    m_touchBarModel = std::make_unique<TouchBarModel>(
        host, [this] { return m_editor.lock(); }, [] { return retrieve<ListStylePreference>(); });
}

void SectionTextView::updateTouchBar() {
    touchBarModel().updateTouchBar(*this);
}

void SectionTextView::scheduleTouchBarUpdate() {
    if (!touchBarModel().shouldScheduleUpdate(isUsedInPrototype, isFirstResponder()))
        return;
    if (!m_touchBarUpdateTimer) {
        m_touchBarUpdateTimer = new QTimer(this);
        m_touchBarUpdateTimer->setObjectName(m_updateTouchBarTimerName);
        m_touchBarUpdateTimer->setSingleShot(true);
        m_touchBarUpdateTimer->setInterval(50);
        connect(m_touchBarUpdateTimer, &QTimer::timeout, this, [this] { updateTouchBar(); });
    }
    m_touchBarUpdateTimer->start();
}

bool SectionTextView::touchBarUpdateIsScheduled() const {
    return m_touchBarUpdateTimer && m_touchBarUpdateTimer->isActive();
}

} // namespace ondrix
