#include <QApplication>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMouseEvent>
#include "Models/InlineMetadata.h"
#include "OndrixMacEditor/TextEditor/KeyBindings.h"
#include "OndrixMacEditor/TextEditor/SectionTextView.h"
#include "OndrixMacEditor/TextEditor/SectionTextViewPasteboardBridge.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/TextStyles/TextAttributeName.h"
#include "Platform/Values/AttributedString.h"
#include "Editing/SectionTextViewEditor.h"
#include "TextTransformation/Tokens/TextToken.h"

// How the body editor answers the mouse: token clicks go to the editor, a
// secondary click on a file attachment shows its information, movement
// drives the ruler, and the cursor tells links and tokens from text.

namespace ondrix {

using platform::Range;

bool SectionTextView::handleClick(QPointF atViewLocation, Qt::KeyboardModifiers modifiers) {
    const auto editor = m_editor.lock();
    if (!editor)
        return false;
    const qsizetype index = characterIndex(atViewLocation, true);
    if (index < 0 || index >= textStorage()->length())
        return false;
    const platform::Attributes attributes = textStorage()->attributes(index);
    if (attributes.contains(rawValue(InlineMetadata::AttributeKey::reminder)) ||
        attributes.contains(TextToken::attributeName()))
        return editor->handleInteractionWithToken(index, KeyBindings::isExactly(modifiers, Qt::ControlModifier));
    return false;
}

bool SectionTextView::handleSecondaryClick(QPointF atViewLocation, Qt::KeyboardModifiers modifiers) {
    if (handleClick(atViewLocation, modifiers))
        return true;
    const auto editor = m_editor.lock();
    if (!editor)
        return false;
    const qsizetype index = characterIndex(atViewLocation, true);
    if (index < 0)
        return false;
    return editor->showInfoForFileAttachment(index);
}

void SectionTextView::mousePressEvent(QMouseEvent *event) {
    setFocus(Qt::MouseFocusReason);
    const bool secondary = event->button() == Qt::RightButton ||
                           (event->button() == Qt::LeftButton && KeyBindings::isExactly(event->modifiers(), Qt::MetaModifier));
    if (secondary) {
        if (handleSecondaryClick(event->position(), event->modifiers()))
            event->accept();
        else
            event->ignore(); // the context menu event follows
        return;
    }
    if (event->button() == Qt::LeftButton && handleClick(event->position(), event->modifiers()))
        return;
    m_attachmentDragCandidate.reset();
    if (event->button() == Qt::LeftButton) {
        const qsizetype index = characterIndex(event->position(), true);
        const auto editor = m_editor.lock();
        if (editor && index >= 0 && index < textStorage()->length() && editor->fileAttachmentExtent(index))
            m_attachmentDragCandidate = std::pair{index, event->position()};
    }
    withCurrentEvent(event->modifiers(), false, [&] { baseMousePressEvent(event); });
    // After the click is over the typing counters start again.
    QPointer<SectionTextView> guard(this);
    platform::DispatchQueue::main()->async([guard] {
        if (guard)
            guard->resetCounters();
    });
}

void SectionTextView::contextMenuEvent(QContextMenuEvent *event) {
    // A secondary click the editor took (a token, a file attachment) opens no menu.
    if (event->reason() == QContextMenuEvent::Mouse && handleSecondaryClick(event->pos(), event->modifiers())) {
        event->accept();
        return;
    }
    QMenu *menu = makeContextMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    event->accept();
}

void SectionTextView::mouseMoveEvent(QMouseEvent *event) {
    if ((event->buttons() & Qt::LeftButton) && m_attachmentDragCandidate) {
        if ((event->position() - m_attachmentDragCandidate->second).manhattanLength() <
            QApplication::startDragDistance())
            return;
        const qsizetype index = m_attachmentDragCandidate->first;
        m_attachmentDragCandidate.reset();
        if (m_pasteboardBridge->startAttachmentDrag(index))
            return;
    }
    if (event->buttons() & Qt::LeftButton) {
        MirroredTextView::mouseMoveEvent(event);
        return;
    }
    if (!paragraphInfoPopover && rulerHandleUpdater) {
        lastRulerViewEventLocation = event->position();
        rulerHandleUpdater(event->position());
    }
    if (!dragging)
        viewport()->setCursor(cursorShape(event->position()));
}

void SectionTextView::mouseReleaseEvent(QMouseEvent *event) {
    m_attachmentDragCandidate.reset();
    MirroredTextView::mouseReleaseEvent(event);
}

void SectionTextView::leaveEvent(QEvent *event) {
    MirroredTextView::leaveEvent(event);
    if (!paragraphInfoPopover && rulerHandleUpdater)
        rulerHandleUpdater(viewport()->mapFromGlobal(QCursor::pos()));
}

void SectionTextView::dragEnterEvent(QDragEnterEvent *event) {
    dragging = true;
    MirroredTextView::dragEnterEvent(event);
}

void SectionTextView::dragLeaveEvent(QDragLeaveEvent *event) {
    dragging = false;
    MirroredTextView::dragLeaveEvent(event);
}

void SectionTextView::dropEvent(QDropEvent *event) {
    dragging = false;
    MirroredTextView::dropEvent(event);
}

Qt::CursorShape SectionTextView::cursorShape(QPointF atViewLocation) const {
    if (!viewport()->rect().contains(atViewLocation.toPoint()) || textStorage()->length() == 0)
        return Qt::IBeamCursor;
    const qsizetype index = characterIndex(atViewLocation, false);
    if (!hasFocus())
        return Qt::ArrowCursor;
    if (index < 0 || index >= textStorage()->length())
        return Qt::IBeamCursor;
    const platform::Attributes attributes = textStorage()->attributes(index);
    if (attributes.contains(platform::TextAttributeName::link))
        return Qt::PointingHandCursor;
    if (attributes.contains(rawValue(InlineMetadata::AttributeKey::listMarker)))
        return Qt::ArrowCursor;
    if (attributes.contains(TextToken::attributeName()))
        return Qt::PointingHandCursor;
    return Qt::IBeamCursor;
}

std::optional<qsizetype> SectionTextView::firstNonDecorativeLocation() const {
    QSet<QString> decorative;
    for (const InlineMetadata::AttributeKey key : InlineMetadata::decorativeKeys())
        decorative.insert(rawValue(key));
    std::optional<qsizetype> found;
    const auto text = textStorage();
    text->enumerateAttributes(text->wholeRange(), platform::AttributedString::EnumerationOption::longestEffectiveRangeNotRequired,
                              [&](const platform::Attributes &attributes, Range run, bool &stop) {
                                  for (auto it = attributes.cbegin(); it != attributes.cend(); ++it) {
                                      if (decorative.contains(it.key()))
                                          return;
                                  }
                                  found = run.location;
                                  stop = true;
                              });
    return found;
}

} // namespace ondrix
