/*
 * Binds one text view, one editor and one style sheet, then stands between them as the editor's
 * delegate and the style sheet's source of reminders and blob files. The create function must be
 * used to build it, because setup hands out weak and shared pointers to the controller itself.
 * Text changes from the view and from the editor meet in textWasEdited, which refreshes the typing
 * attributes before telling the owner. Attachment clicks share one counter, so that a later click
 * or a double click cancels the delayed action of an earlier one. Questions about reminders and
 * blobs are answered through the section controller the editor has at that moment, and get an
 * empty answer without one.
 */
#include "OndrixMacEditor/TextEditor/SectionTextViewController.h"

#include "Controllers/SectionList/SectionController.h"
#include "LibraryManager/Components/BucketManager/StoreManager.h"
#include "LibraryManager/Components/CalendarManager/CalendarManager.h"
#include "LibraryManager/LibraryManager.h"
#include <cmath>
#include "Models/CalendarManagerReminder.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "OndrixMacEditor/TextEditor/FilePreviewPanel.h"
#include "OndrixMacEditor/TextEditor/LinkOpener.h"
#include "OndrixMacEditor/TextEditor/MacSectionStyleSheet.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "OndrixMacEditor/TextEditor/SectionTextView.h"
#include "Editing/SectionTextViewEditor.h"
#include "Editing/SectionTextViewProtocol.h"

namespace ondrix {

SectionTextViewControllerDelegate::~SectionTextViewControllerDelegate() = default;

std::shared_ptr<SectionTextViewController>
SectionTextViewController::create(std::shared_ptr<SectionTextViewProtocol> sectionTextView,
                                  std::shared_ptr<SectionStyleSheet> sectionStyleSheet) {
    if (!sectionStyleSheet)
        sectionStyleSheet = std::make_shared<MacSectionStyleSheet>();
    // The constructor is private, so std::make_shared cannot reach it and the object is made with
    // new.
    std::shared_ptr<SectionTextViewController> controller(
        new SectionTextViewController(std::move(sectionTextView), std::move(sectionStyleSheet)));
    // Has to wait until a shared pointer owns the controller: shared_from_this throws before that,
    // and weak_from_this would give an empty pointer.
    controller->setup();
    return controller;
}

// Members are initialised in the order the header declares them, so m_styleSheet is already filled
// when the editor is made from it. The editor reads the member and not the parameter, which has
// been moved from by then. Keep m_styleSheet declared before m_editor.
SectionTextViewController::SectionTextViewController(std::shared_ptr<SectionTextViewProtocol> sectionTextView,
                                                     std::shared_ptr<SectionStyleSheet> sectionStyleSheet)
    : m_styleSheet(std::move(sectionStyleSheet)),
      m_editor(std::make_shared<SectionTextViewEditor>(m_styleSheet)),
      m_sectionTextView(std::move(sectionTextView)) {}

SectionTextViewController::~SectionTextViewController() = default;

void SectionTextViewController::setup() {
    // The view hosts its editor (it routes keystrokes through it). The Qt
    // view binds the editor back to itself without being owned by it; any
    // other view is held by its editor.
    if (!dynamic_cast<SectionTextView *>(m_sectionTextView.get()))
        m_editor->setSectionTextView(m_sectionTextView);
    m_sectionTextView->setSectionTextViewEditor(m_editor);
    m_editor->setDelegate(shared_from_this());
    // The view's clicks on check boxes and file cards come here.
    if (auto *view = dynamic_cast<SectionTextView *>(m_sectionTextView.get())) {
        // The controller holds the view by a shared pointer and the view holds these handlers. A
        // strong capture would close a cycle and neither would ever be freed; with the weak one, a
        // click after the controller has gone does nothing.
        const std::weak_ptr<SectionTextViewController> weakSelf = weak_from_this();
        view->attachmentClickHandler = [weakSelf](qsizetype at, bool optionClick) {
            if (const auto self = weakSelf.lock())
                self->clickedOnAttachment(at, optionClick);
        };
        view->attachmentDoubleClickHandler = [weakSelf](qsizetype at) {
            if (const auto self = weakSelf.lock())
                self->doubleClickedOnAttachment(at);
        };
    }
    // Other kinds of style sheet ask no such questions and are left alone. The controller owns the
    // style sheet, so it passes itself weakly here too.
    if (const auto screen = std::dynamic_pointer_cast<ScreenSectionStyleSheet>(m_styleSheet)) {
        screen->setCalendarRepository(weak_from_this());
        screen->setReadableBlobRepository(weak_from_this());
    }
}

// Looked up afresh on each call and not stored, so the answer follows the editor when it gets
// another section controller. The result may be null, and each caller tests it.
std::shared_ptr<CalendarRepository> SectionTextViewController::libraryCalendarRepository() const {
    const auto sectionController = std::dynamic_pointer_cast<SectionController>(m_editor->sectionController());
    if (!sectionController || !sectionController->storeManager())
        return nullptr;
    return sectionController->storeManager()->libraryManager().calendarManager();
}

// No library calendar and no matching list both come back as an empty optional; a caller cannot
// tell them apart.
std::optional<QString> SectionTextViewController::reminderList(const QString &withName) {
    const std::shared_ptr<CalendarRepository> repository = libraryCalendarRepository();
    return repository ? repository->reminderList(withName) : std::nullopt;
}

std::optional<CalendarManagerReminder> SectionTextViewController::scheduledReminder(const CalendarManagerReminder &reminder,
                                                                                   const QString &forTagIdentifier) {
    const std::shared_ptr<CalendarRepository> repository = libraryCalendarRepository();
    return repository ? repository->scheduledReminder(reminder, forTagIdentifier) : std::nullopt;
}

void SectionTextViewController::addLinkToReminder(const CalendarManagerReminder &reminder, const QString &forTagIdentifier) {
    if (const std::shared_ptr<CalendarRepository> repository = libraryCalendarRepository())
        repository->addLinkToReminder(reminder, forTagIdentifier);
}

std::optional<QUrl> SectionTextViewController::fileURL(const QString &forBlobIdentifiedBy) {
    const auto sectionController = std::dynamic_pointer_cast<SectionController>(m_editor->sectionController());
    return sectionController ? sectionController->fileURL(forBlobIdentifiedBy) : std::nullopt;
}

// Only a selection moved in the focused view, with a section loaded, is put to the editor, which
// may answer with a different range. In the other cases the proposal goes through unchanged.
platform::Range SectionTextViewController::willChangeSelection(platform::Range from, platform::Range to) {
    const std::shared_ptr<SectionTextViewEditorController> sectionController = m_editor->sectionController();
    // While the text is being filled in, the selection moves as a side effect and must not be
    // adjusted.
    if (!sectionController || sectionController->populatingTextView())
        return to;
    if (!m_sectionTextView->isFirstResponder())
        return to;
    return m_editor->handleSelectionChange(from, to);
}

void SectionTextViewController::clickedOnAttachment(qsizetype atCharacterLocation, bool optionClick) {
    if (m_editor->toggleCheckboxTextAttachment(atCharacterLocation))
        return;
    // The number this click has to find again when its delay ends. If the click makes the counter
    // 5 and a double click raises it to 6 within the 200 ms, the block compares 6 with 5 and
    // returns. A second single click replaces the first in the same way. Check boxes return above
    // and never touch the counter.
    const quint64 click = ++m_attachmentClicks;
    const std::weak_ptr<SectionTextViewController> weakSelf = weak_from_this();
    platform::DispatchQueue::main()->asyncAfter(doubleClickDetectionDelay, [weakSelf, click, atCharacterLocation,
                                                                           optionClick] {
        const std::shared_ptr<SectionTextViewController> self = weakSelf.lock();
        if (!self || self->m_attachmentClicks != click)
            return;
        const bool shown = optionClick ? self->m_editor->showPreviewOfFileAttachment(atCharacterLocation)
                                       : self->m_editor->showInfoForFileAttachment(atCharacterLocation);
        // Selects just the attachment's one character, and only when the editor did show something
        // for it.
        if (shown)
            self->m_sectionTextView->setSelectedRange(platform::Range(atCharacterLocation, 1));
    });
}

void SectionTextViewController::doubleClickedOnAttachment(qsizetype atCharacterLocation) {
    ++m_attachmentClicks;   // the pending single click does nothing
    // The counter is raised before this lookup, so the pending single click is cancelled even when
    // there turns out to be no file here.
    const auto extent = m_editor->fileAttachmentExtent(atCharacterLocation);
    if (!extent)
        return;
    // The desktop opens the editor's private, read-only copy, never the
    // stored file, and only through the opener that refuses what is not a file.
    const std::optional<QString> copy = m_editor->previewCopyOfAttachmentFile(std::get<0>(*extent));
    if (!copy)
        return;
    // A copy whose permissions could not be restricted is not opened at all; the failure is only
    // logged.
    if (!FilePreviewPanel::makePrivate(*copy)) {
        orvex::Log().error([] { return QStringLiteral("Could not make the preview copy private"); });
        return;
    }
    openLink(QUrl::fromLocalFile(*copy));
}

// Works in two steps: the display style's factor first, then an enlargement if a side is under 60.
// A full width cell of 600 by 400 becomes 120 by 80 and stays so. An inline cell of 30 by 90 has
// scale 0.5 and becomes 60 by 180.
QSizeF SectionTextViewController::dragImageSize(QSizeF cellSize, Attachment::DisplayStyle displayStyle) {
    double factor = 1.0;
    switch (displayStyle) {
    case Attachment::DisplayStyle::fullWidth: factor = 0.2; break;
    case Attachment::DisplayStyle::thumbnail:
    case Attachment::DisplayStyle::thumbnailWithDetails: factor = 0.4; break;
    case Attachment::DisplayStyle::inline_: factor = 1.0; break;
    }
    const double width = cellSize.width() * factor;
    const double height = cellSize.height() * factor;
    constexpr double minimumSide = 60;
    // Capped at 1.0, so dividing by it can enlarge the picture but never reduce it.
    const double scale = std::min({1.0, width / minimumSide, height / minimumSide});
    // A cell with no width or height gives a scale of zero, which must not reach the division
    // below; it gets a 60 by 60 square.
    if (scale <= 0)
        return QSizeF(minimumSide, minimumSide);
    return QSizeF(std::ceil(width / scale), std::ceil(height / scale));
}

std::optional<SectionTextViewController::AttachmentDrag>
SectionTextViewController::attachmentDrag(SectionTextViewEditor &editor, qsizetype atCharacterLocation) {
    const auto extent = editor.fileAttachmentExtent(atCharacterLocation);
    if (!extent)
        return std::nullopt;
    // These names refer into extent, which therefore has to stay alive until the result is built.
    const auto &[info, range, rect] = *extent;
    // The copy is the editor's own, in a folder only this user reads, and
    // read-only without execute bits: what leaves the note can be opened but
    // never run, and the stored file is never handed out.
    const std::optional<QString> copy = editor.previewCopyOfAttachmentFile(info);
    if (!copy)
        return std::nullopt;
    return AttachmentDrag{*copy, info, range, rect, dragImageSize(rect.size(), info.displayStyle())};
}

// Takes the same path as an edit reported by the editor, so the owner hears of both alike. The
// flag has no effect, as textWasEdited ignores its arguments.
void SectionTextViewController::textDidChange(bool selectionChangedSinceLastTextChange) {
    textWasEdited(*m_editor, selectionChangedSinceLastTextChange, false);
}

void SectionTextViewController::textDidEndEditing() { m_editor->handleDidEndEditing(); }

void SectionTextViewController::textWasEdited(SectionTextViewEditor &, bool, bool) {
    // Comes before the owner is told, so that its handler already finds the typing attributes
    // matching the new text.
    refreshTypingAttributes();
    if (const std::shared_ptr<SectionTextViewControllerDelegate> owner = delegate())
        owner->sectionTextViewControllerDidChangeText(*this);
}

void SectionTextViewController::sectionTextViewEditorDidChangeSelection(SectionTextViewEditor &) {
    refreshTypingAttributes();
}

void SectionTextViewController::sectionTextViewEditorDidModifyText(SectionTextViewEditor &) {
    m_sectionTextView->detectLinksIfEnabled();
}

std::shared_ptr<BlobSink> SectionTextViewController::sectionTextViewEditorStoreForBlobImport() {
    const auto sectionController = std::dynamic_pointer_cast<SectionController>(m_editor->sectionController());
    return sectionController ? sectionController->storeForBlobImport() : nullptr;
}

void SectionTextViewController::refreshTypingAttributes() {
    // A formatting command sets the typing attributes itself; re-reading
    // them from the selection in the middle would undo its choice. The
    // view's own commands count theirs on the view: a return sets the new
    // paragraph's attributes, and reading them again from the character
    // before the caret (the end of the paragraph above) would give what is
    // typed next that paragraph's identity.
    const auto *view = dynamic_cast<const SectionTextView *>(m_sectionTextView.get());
    const bool overridden = m_numberOfTypingAttributeOverrides > 0 || (view && view->numberOfTypingAttributeOverrides > 0);
    // Without a selection there is no place to read attributes from, so the current ones are kept.
    if (!overridden && !m_sectionTextView->selectedRange().isNotFound())
        m_editor->updateTypingAttributesBasedOnSelection();
}

} // namespace ondrix
