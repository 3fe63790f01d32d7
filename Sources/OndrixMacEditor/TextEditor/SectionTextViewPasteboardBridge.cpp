/*
 * Joins a text view to its copy, paste and drag logic, acting both as the caller of
 * SectionTextViewPasteboard and as the host it calls back. The constructor installs handlers on
 * the view, so menu commands, drop events and drag starts arrive here and are passed on to the
 * pasteboard object. In return that object reaches the view's editor, edits, dialogs and clipboard
 * through the host methods below. A drag out of the view follows a fixed order: fill a board,
 * announce the drag, run it, then clean up.
 */
#include "OndrixMacEditor/TextEditor/SectionTextViewPasteboardBridge.h"

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QPixmap>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
#include <QMetaObject>
#include "ImportExport/RichText/RichTextSectionConverter.h"
#include "OndrixMacEditor/EditorTexts.h"
#include "OndrixMacEditor/TextEditor/MacRichTextSectionStyleSheet.h"
#include "OndrixMacEditor/TextEditor/PasteboardFileAttachment.h"
#include "OndrixMacEditor/TextEditor/SectionTextView.h"
#include "OndrixMacEditor/TextEditor/SectionTextViewController.h"
#include "OndrixMacEditor/TextEditor/SectionTextViewPasteboard.h"
#include "Platform/Pasteboard/Qt/QtPasteboard.h"
#include "Platform/Values/AttributedString.h"
#include "TextTransformation/ScreenStyleSheets/ScreenSectionStyleSheet.h"
#include "TextTransformation/Sections/SectionTransformer.h"

namespace ondrix {

namespace {

// The enumerators are listed without a default, so a compiler can warn when a new one is not
// handled. `none` leaves the switch and becomes the ignore action.
Qt::DropAction qtDropAction(DragOperation operation) {
    switch (operation) {
    case DragOperation::copy: return Qt::CopyAction;
    case DragOperation::link: return Qt::LinkAction;
    case DragOperation::move: return Qt::MoveAction;
    case DragOperation::none: break;
    }
    return Qt::IgnoreAction;
}

} // namespace

SectionTextViewPasteboardBridge::SectionTextViewPasteboardBridge(SectionTextView &view)
    : m_view(view), m_pasteboard(std::make_unique<SectionTextViewPasteboard>(*this)) {
    // The handlers stored in the view capture this object by plain pointer, so it must exist for
    // as long as the view can call them.
    view.setPasteboardCommandHandler([this](const QString &command) { return runCommand(command); });
    view.setDropHandler([this](QDropEvent *event) {
        platform::QtPasteboard board(QStringLiteral("drag"), event->mimeData());
        // Qt gives a null source for a drag that began in another program, so neither comparison
        // matches then. Both drags started in this class name the view itself as the source.
        const bool fromThisView = event->source() == &m_view || event->source() == m_view.viewport();
        // Enter and move events come through the same handler as the drop. They only answer which
        // action would be taken; the note is edited on the drop alone.
        if (event->type() != QEvent::Drop) {
            // Content dragged within the view is moved by default. Holding Control, or dragging
            // from elsewhere, leaves the choice to the pasteboard object, which judges by what the
            // board carries.
            const DragOperation operation =
                fromThisView && !controlKeyIsPressed() ? DragOperation::move : m_pasteboard->dragOperation(board);
            if (operation == DragOperation::none) {
                event->ignore();
                return;
            }
            // The chosen action must be set before a plain accept(). Calling
            // acceptProposedAction() here would put the proposed action back in its place.
            event->setDropAction(qtDropAction(operation));
            event->accept();
            return;
        }
        const qsizetype index = m_view.characterIndex(event->position(), false);
        // An index below zero is raised to 0, so a result of -1 drops at the start of the text.
        const DraggingInfo info{board, std::max<qsizetype>(index, 0), fromThisView};
        const bool taken = m_pasteboard->performDragOperation(info);
        // Runs whether or not the content was taken. For a drag that began here, the start method
        // cleans up again once the drag returns, so the clean-up has to bear being called twice.
        m_pasteboard->cleanUpAfterDragOperation();
        if (taken)
            event->acceptProposedAction();
        else
            event->ignore();
    });
    // The range and modifiers offered by the view are unused, since the pasteboard object writes
    // the current selection itself.
    view.setDragStartHandler([this](platform::Range, Qt::KeyboardModifiers) { return startSelectionDrag(); });
    m_pasteboard->setRichTextRendering([this](const Section &section, SectionController &) {
        return richTextOfSection(section);
    });
}

// Builds a new style sheet at each call, so the view's own sheet is untouched and a changed text
// size or spacing shows in the next copy.
platform::AttributedString SectionTextViewPasteboardBridge::richTextOfSection(const Section &section) const {
    // Other programs cannot draw the editor's check-box pictures and token
    // cells: the rich-text style sheet turns them into characters, with the
    // editor's own fonts, sizes and attribute transformers otherwise.
    const std::unique_ptr<SectionTransformer> shown = m_view.getSectionTransformer();
    // Without a transformer or style sheet there are no sizes to take over, and the empty result
    // means that nothing could be rendered.
    if (!shown || !shown->sectionStyleSheet())
        return {};
    auto styleSheet = std::make_shared<MacRichTextSectionStyleSheet>();
    styleSheet->setTextSize(shown->sectionStyleSheet()->textSize());
    styleSheet->setTextSpacing(shown->sectionStyleSheet()->textSpacing());
    // Only a screen style sheet has these repositories to hand over; with another kind they stay
    // unset.
    if (const auto screen = std::dynamic_pointer_cast<ScreenSectionStyleSheet>(shown->sectionStyleSheet())) {
        styleSheet->setCalendarRepository(screen->calendarRepository());
        styleSheet->setReadableBlobRepository(screen->readableBlobRepository());
    }
    // The rich-text converter draws the copy as an export does (tables and
    // rules as text, attachments carrying their files), without the title line.
    RichTextSectionConverter converter(styleSheet, RichTextAttachmentPresentation::embedded);
    converter.setIncludeSectionTitleAndDate(false);
    converter.setSectionTransformer(std::make_shared<SectionTransformer>(styleSheet, shown->attributeTransformers(),
                                                                         SectionTransformer::ClusterTransformers()));
    return converter.convert(section);
}

// The pasteboard object is destroyed here, where its full type is known.
SectionTextViewPasteboardBridge::~SectionTextViewPasteboardBridge() = default;

// The result says whether the command name is known, not whether it changed anything: "paste"
// gives true even if nothing was inserted. Names are compared case-sensitively.
bool SectionTextViewPasteboardBridge::runCommand(const QString &command) {
    if (command == QLatin1String("copy"))
        m_pasteboard->copy();
    else if (command == QLatin1String("cut"))
        m_pasteboard->cut();
    else if (command == QLatin1String("paste"))
        m_pasteboard->paste();
    else if (command == QLatin1String("pasteAsPlainText"))
        m_pasteboard->pasteAsPlainText();
    else
        return false;
    return true;
}

bool SectionTextViewPasteboardBridge::startSelectionDrag() {
    auto board = std::make_shared<platform::QtPasteboard>(QStringLiteral("drag"));
    // An empty selection writes nothing, so the method stops before the drag is announced and no
    // clean-up is due.
    if (!m_pasteboard->writeSelectionToPasteboard(*board))
        return false;
    m_pasteboard->selectionDragDidBegin();
    // A move inside the view takes its source text away in the drop itself,
    // so nothing is deleted when the drag ends, whatever the target answered.
    board->executeDrag(&m_view, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
    m_pasteboard->cleanUpAfterDragOperation();
    return true;
}

// Returns false, with no state changed, when there is no editor or no attachment to drag at this
// location.
bool SectionTextViewPasteboardBridge::startAttachmentDrag(qsizetype atCharacterLocation) {
    const std::shared_ptr<SectionTextViewEditor> editor = m_view.sectionTextViewEditor();
    if (!editor)
        return false;
    const std::optional<SectionTextViewController::AttachmentDrag> dragged =
        SectionTextViewController::attachmentDrag(*editor, atCharacterLocation);
    if (!dragged)
        return false;
    platform::QtPasteboard board(QStringLiteral("drag"));
    PasteboardFileAttachment(QUrl::fromLocalFile(dragged->filePath), dragged->attachmentInfo).writeTo(board);
    // Both the view and the pasteboard object learn the range before the drag runs, because a drop
    // into this view is handled while exec() has not yet returned.
    m_view.fileAttachmentDraggedRange = dragged->range;
    m_pasteboard->fileAttachmentDragDidBegin(dragged->range);

    // The picture is the attachment as the note shows it, at the drag size
    // (the short side at least 60 points), held at its middle.
    const QSize size = dragged->imageSize.toSize();
    // Shifts the rectangle from text container to viewport coordinates and widens it to whole
    // pixels: a span from 10.4 to 30.6 becomes 10 to 31, so no edge is cut off.
    const QRect shown = dragged->rect.translated(m_view.textContainerOrigin()).toAlignedRect();
    QPixmap picture = m_view.viewport()->grab(shown).scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    auto *drag = new QDrag(&m_view);
    // QDrag takes ownership of the MIME data, hence the release(). The board must be completely
    // written before this point.
    drag->setMimeData(board.takeMimeData().release());
    if (!picture.isNull()) {
        drag->setPixmap(picture);
        // The middle uses whole-number division: a 60 by 91 picture is held at (30, 45).
        drag->setHotSpot(QPoint(size.width() / 2, size.height() / 2));
    }
    // A move is taken only by a drop into this view, which removes the
    // attachment itself; whatever another target answers, nothing is
    // deleted here.
    // Qt disposes of the drag object itself (the X11 drag keeps it until the
    // drop transaction is over).
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
    // Reached only after the drag has ended, so the drop could still read the range.
    m_view.fileAttachmentDraggedRange.reset();
    m_pasteboard->cleanUpAfterDragOperation();
    return true;
}

std::shared_ptr<SectionTextViewEditor> SectionTextViewPasteboardBridge::sectionTextViewEditor() const {
    return m_view.sectionTextViewEditor();
}

bool SectionTextViewPasteboardBridge::sectionIsSelected() const {
    return m_view.sectionIsSelected;
}

void SectionTextViewPasteboardBridge::resetTypingCounters() {
    m_view.resetCounters();
}

// The static pointer is shared by every bridge and keeps the board alive, so the returned
// reference stays valid after the call.
platform::Pasteboard &SectionTextViewPasteboardBridge::generalPasteboard() {
    static const std::shared_ptr<platform::QtPasteboard> general = platform::QtPasteboard::general();
    return *general;
}

void SectionTextViewPasteboardBridge::replaceCharactersForUserChange(platform::Range range,
                                                                     const platform::AttributedString &with) {
    m_view.replaceCharactersWithAttributedText(range, with);
}

void SectionTextViewPasteboardBridge::deleteToBeginningOfLine() {
    m_view.deleteToBeginningOfLine();
}

// Looks for a parameterless invokable method on the view's ancestors, nearest first, skipping the
// view itself. An action "print:" loses its colon and is looked up as "print()".
bool SectionTextViewPasteboardBridge::forwardToNextResponder(const QString &action) {
    QString method = action;
    if (method.endsWith(u':'))
        method.chop(1);
    const QByteArray signature = QMetaObject::normalizedSignature((method + QStringLiteral("()")).toLatin1());
    for (QWidget *widget = m_view.parentWidget(); widget; widget = widget->parentWidget()) {
        // The lookup needs the full signature, the call only the bare name. The first widget with
        // the method ends the search, even if invoking it fails.
        if (widget->metaObject()->indexOfMethod(signature) >= 0)
            return QMetaObject::invokeMethod(widget, method.toLatin1().constData());
    }
    return false;
}

void SectionTextViewPasteboardBridge::beep() {
    QApplication::beep();
}

// Asks the system for the present key state, as the state Qt remembers from its last event may be
// out of date during a drag.
bool SectionTextViewPasteboardBridge::controlKeyIsPressed() const {
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier);
}

// A confirmation function set on the view replaces the dialog. In the dialog only Yes agrees;
// closing it counts as a refusal.
bool SectionTextViewPasteboardBridge::confirmLargeAttachment(const QString &filePath) {
    if (m_view.largeAttachmentConfirmation)
        return m_view.largeAttachmentConfirmation(filePath);
    const QFileInfo file(filePath);
    // Both values go into one arg() call, so a file name containing "%2" is kept as it is. The
    // size is shown in binary units by default: 25,000,000 bytes reads as about 23.84 MiB.
    const QString text =
        localizedText(QStringLiteral("textEditor.largeAttachmentWarning"),
                      QStringLiteral("“%1” is %2. Attach it anyway?"))
            .arg(file.fileName(), QLocale().formattedDataSize(file.size()));
    return QMessageBox::question(&m_view, QString(), text) == QMessageBox::Yes;
}

// Follows the same pattern as the question for a large file: the view's own function first,
// otherwise a dialog where anything but Yes refuses.
bool SectionTextViewPasteboardBridge::confirmManyAttachments(qsizetype count) {
    if (m_view.manyAttachmentsConfirmation)
        return m_view.manyAttachmentsConfirmation(count);
    const QString text = localizedText(QStringLiteral("textEditor.manyAttachmentsWarning"),
                                       QStringLiteral("Attach %1 files to this note?"))
                             .arg(count);
    return QMessageBox::question(&m_view, QString(), text) == QMessageBox::Yes;
}

} // namespace ondrix
