/*
 * Replaces the selection with generated content and shows attachment files outside the text. The
 * insertions go through the weakly held editor, do nothing when it is gone, and call
 * textStorageDidChange after the replacement. Previews work on a copy supplied by the editor,
 * which is made private before a panel gets its path. The information panel is placed from the
 * attachment's rectangle, converted from container to screen coordinates.
 */
#include <QFileInfo>
#include <QTemporaryDir>
#include "OndrixMacEditor/EditorTexts.h"
#include "OndrixMacEditor/TextEditor/FileAttachmentInfoPanel.h"
#include "OndrixMacEditor/TextEditor/FilePreviewPanel.h"
#include "OndrixMacEditor/TextEditor/SectionTextView.h"
#include "OndrixMacEditor/TextEditor/SectionTextViewPasteboard.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "Platform/Values/AttributedString.h"
#include "TextTransformation/Actions/TextCommand.h"
#include "TextTransformation/Attachments/OndrixDrawing.h"
#include "Editing/SectionTextViewEditor.h"

// The current date and time as text, drawings as attachments, and previews
// of attachment files.

namespace ondrix {

void SectionTextView::insertCurrentDate() {
    if (const auto editor = m_editor.lock()) {
        // Lives to the end of the block, so the replacement and the change notice after it both
        // fall within the same undoable edit.
        const UndoableEdit undoable(*this, QStringLiteral("command"));
        editor->replaceSelection(platform::AttributedString(TextCommand::date().execute()));
        textStorageDidChange();
    }
}

void SectionTextView::insertCurrentTime() {
    if (const auto editor = m_editor.lock()) {
        const UndoableEdit undoable(*this, QStringLiteral("command"));
        editor->replaceSelection(platform::AttributedString(TextCommand::time().execute()));
        textStorageDidChange();
    }
}

// Drawings take the preferences the pasteboard code keeps, so both kinds of insertion share one
// setting for style and one for size.
Attachment::DisplayStyle SectionTextView::attachmentDisplayStyleForInsertion() {
    return SectionTextViewPasteboard::preferredAttachmentDisplayStyle();
}

Attachment::DisplaySize SectionTextView::attachmentDisplaySizeForInsertion() {
    return SectionTextViewPasteboard::preferredAttachmentDisplaySize();
}

// Writes the drawing to a temporary file and gives the editor its path. The folder is removed on
// return, so the editor has to be done with that file when replaceSelection comes back; the path
// must not be kept for later.
void SectionTextView::insertDrawing(const QByteArray &drawingData) {
    const auto editor = m_editor.lock();
    if (!editor)
        return;
    // A folder of our own (mode 0700, unpredictable name), not a fixed name
    // in the shared temporary directory; it goes when this returns.
    const QTemporaryDir folder;
    if (!folder.isValid()) {
        orvex::Log().error([] { return QStringLiteral("Could not create drawing attachment"); });
        return;
    }
    const QString name = localizedText(QStringLiteral("textEditor.untitledDrawingFilename"), QStringLiteral("Drawing"));
    const QString path = folder.filePath(name + QLatin1Char('.') + OndrixDrawing::pathExtension());
    try {
        // Reports failure by throwing. The catch leaves before the selection is replaced, so a
        // drawing that cannot be written changes no text.
        OndrixDrawing(drawingData, std::nullopt).write(path);
    } catch (const std::exception &) {
        orvex::Log().error([] { return QStringLiteral("Could not create drawing attachment"); });
        return;
    }
    (void)editor->replaceSelection(path, attachmentDisplayStyleForInsertion(), attachmentDisplaySizeForInsertion());
    textStorageDidChange();
}

// Cuts at the last dot only: "plan.v2.pdf" gives "plan.v2". A name without a dot, or with its only
// dot in front such as ".notes", is kept whole, so the title does not become empty.
QString SectionTextView::previewItemTitle(const QString &filePath) {
    const QString name = QFileInfo(filePath).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.left(dot) : name;
}

// A panel set here is used in place of the desktop's; null goes back to the desktop one.
void SectionTextView::setPreviewPanel(std::shared_ptr<FilePreviewPanel> panel) {
    m_previewPanel = std::move(panel);
}

void SectionTextView::showQuickLookPreview(const InlineMetadata::AttachmentInfo &ofAttachmentWithInfo) {
    const auto editor = m_editor.lock();
    if (!editor)
        return;
    // Stays set while the popover closes, the focus moves and the preview opens, and is cleared on
    // the last line. Nothing returns in between; an early return added there would leave it set.
    editor->shouldResistEndEditing = true;
    if (paragraphInfoPopover)
        paragraphInfoPopover->close();
    setFocus(Qt::OtherFocusReason);
    const std::optional<QString> copy = editor->previewCopyOfAttachmentFile(ofAttachmentWithInfo);
    // The copy is opened by another program: it must never be executable.
    if (copy && !FilePreviewPanel::makePrivate(*copy))
        orvex::Log().error([] { return QStringLiteral("Could not make the preview copy private"); });
    else if (copy) {
        m_quickLookItem = *copy;
        const std::shared_ptr<FilePreviewPanel> panel = m_previewPanel ? m_previewPanel : FilePreviewPanel::desktop();
        if (panel) {
            // Has to be asked before show, which may itself bring the panel into being.
            const bool existed = panel->exists();
            panel->show(*copy, previewItemTitle(*copy), existed);
        }
    }
    editor->shouldResistEndEditing = false;
}

void SectionTextView::showFileAttachmentInfoPanel(qsizetype at) {
    const auto editor = m_editor.lock();
    // A missing editor and a place without a file attachment both end as an empty optional, so one
    // test covers them.
    const auto extent = editor ? editor->fileAttachmentExtent(at) : std::nullopt;
    if (!extent)
        return;
    const auto &[info, range, rect] = *extent;
    auto *panel = new FileAttachmentInfoPanel(info, this);
    panel->adjustSize();
    // Below the card, its left edge under the card's (the rectangle is in
    // text container coordinates).
    const QRectF card = rect.translated(textContainerOrigin());
    // With a card whose bottom is at 130 in the viewport, the panel's top goes to 134, a gap of 4,
    // before the point is mapped to the screen.
    panel->move(viewport()->mapToGlobal(QPoint(int(card.left()), int(card.bottom()) + 4)));
    panel->show();
}

} // namespace ondrix
