/*
 * Routes mouse and drag events over the body text to the editor, the attachment handlers or the
 * base text view. A left press notes in m_pressCandidates what it landed on; moving far enough can
 * turn that into an attachment drag, and the release collects what is left as a click. A press on
 * an attachment is kept from the base view, and so is its release. Hit tests for attachments and
 * links use characterUnder, which finds the glyph below the pointer and not the nearest caret
 * position. The dragging flag is raised while a drag is over the view and holds back cursor
 * changes.
 */
#include <QApplication>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMouseEvent>
#include "Models/InlineMetadata.h"
#include "OndrixMacEditor/EditorTexts.h"
#include "OndrixMacEditor/TextEditor/KeyBindings.h"
#include "OndrixMacEditor/TextEditor/LinkOpener.h"
#include "OndrixMacEditor/TextEditor/SectionTextView.h"
#include "OndrixMacEditor/TextEditor/PointerPressCandidates.h"
#include "OndrixMacEditor/TextEditor/SectionTextViewPasteboardBridge.h"
#include "OndrixMacEditor/TextEditor/TextDocumentMirror.h"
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

// Returns true only if the editor handled a token or reminder at this place; callers then stop,
// and otherwise go on with their normal handling.
bool SectionTextView::handleClick(QPointF atViewLocation, Qt::KeyboardModifiers modifiers) {
    const auto editor = m_editor.lock();
    if (!editor)
        return false;
    const qsizetype index = characterIndex(atViewLocation, true);
    // A caret position may equal the text's length, behind the last character, where there are no
    // attributes to read.
    if (index < 0 || index >= textStorage()->length())
        return false;
    const platform::Attributes attributes = textStorage()->attributes(index);
    // On macOS Qt by default reports the Command key as ControlModifier, so the flag passed on
    // means a click with Command alone.
    if (attributes.contains(rawValue(InlineMetadata::AttributeKey::reminder)) ||
        attributes.contains(TextToken::attributeName()))
        return editor->handleInteractionWithToken(index, KeyBindings::isExactly(modifiers, Qt::ControlModifier));
    return false;
}

// Tokens come first; only a click they did not take is tried as a file attachment. False lets the
// caller go on to the context menu.
bool SectionTextView::handleSecondaryClick(QPointF atViewLocation, Qt::KeyboardModifiers modifiers) {
    if (handleClick(atViewLocation, modifiers))
        return true;
    const auto editor = m_editor.lock();
    if (!editor)
        return false;
    const qsizetype index = characterUnder(atViewLocation);
    if (index < 0)
        return false;
    return editor->showInfoForFileAttachment(index);
}

void SectionTextView::mousePressEvent(QMouseEvent *event) {
    setFocus(Qt::MouseFocusReason);
    // By Qt's default mapping on macOS MetaModifier is the Control key, so this makes a Control
    // click count as a secondary one.
    const bool secondary = event->button() == Qt::RightButton ||
                           (event->button() == Qt::LeftButton && KeyBindings::isExactly(event->modifiers(), Qt::MetaModifier));
    if (secondary) {
        // A right press is followed by its context menu event, which asks
        // the editor first: asking here as well would show things twice.
        if (event->button() == Qt::RightButton) {
            event->ignore();
            return;
        }
        if (handleSecondaryClick(event->position(), event->modifiers()))
            event->accept();
        else
            event->ignore(); // the context menu event follows
        return;
    }
    // A token that takes the click ends the event here: the base view never sees it and the caret
    // does not move.
    if (event->button() == Qt::LeftButton && handleClick(event->position(), event->modifiers()))
        return;
    // Whatever an earlier press left behind must not be taken for a click or drag of this one.
    m_pressCandidates->clear();
    if (event->button() == Qt::LeftButton) {
        const qsizetype index = characterIndex(event->position(), true);
        const auto editor = m_editor.lock();
        if (editor && index >= 0 && index < textStorage()->length() && editor->fileAttachmentExtent(index))
            m_pressCandidates->pressOnFileAttachment(index, event->position());
        // A check box or a file card is clicked, not typed into: the caret
        // stays where it was and the release in place clicks the cell.
        const qsizetype cell = characterUnder(event->position());
        // Without a handler the press falls through and is treated as one on plain text. A cell of
        // -1, meaning no glyph under the pointer, is turned down by isAttachmentCharacter.
        if (isAttachmentCharacter(cell) && attachmentClickHandler) {
            m_pressCandidates->pressOnAttachmentCharacter(cell, event->position());
            event->accept();
            return;
        }
        // A link opens when the press is released where it began (a drag
        // from it still selects); the caret goes there as for any text.
        if (const std::optional<QUrl> url = link(event->position()))
            m_pressCandidates->pressOnLink(*url, event->position());
    }
    withCurrentEvent(event->modifiers(), false, [&] { baseMousePressEvent(event); });
    // After the click is over the typing counters start again.
    QPointer<SectionTextView> guard(this);
    // Runs on a later turn of the main queue, when the view may already be deleted; the QPointer
    // is null then and the block does nothing.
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
    // From the keyboard the menu is for the link at the caret.
    const std::optional<QUrl> url = event->reason() == QContextMenuEvent::Mouse
                                        ? link(event->pos())
                                        : linkOfCharacter(selectedTextRange().location);
    if (url)
        addLinkItems(*menu, *url);
    // popup returns at once while the menu is still open, so the menu cannot be freed here and
    // deletes itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    event->accept();
}

void SectionTextView::mouseMoveEvent(QMouseEvent *event) {
    const qreal dragDistance = QApplication::startDragDistance();
    m_pressCandidates->move(event->position(), dragDistance);
    if (event->buttons() & Qt::LeftButton) {
        using Kind = PointerPressCandidates::DragStep::Kind;
        const PointerPressCandidates::DragStep step = m_pressCandidates->dragStep(event->position(), dragDistance);
        // Until it is clear whether this is a click or a drag, the base view gets no movement and
        // so starts no selection.
        if (step.kind == Kind::waiting)
            return;
        // If the bridge cannot start the drag, the movement goes on to the base view like any
        // other.
        if (step.kind == Kind::start && m_pasteboardBridge->startAttachmentDrag(step.characterIndex))
            return;
    }
    // While the left button is down the base view extends the selection; the ruler and the cursor
    // shape are left as they are.
    if (event->buttons() & Qt::LeftButton) {
        MirroredTextView::mouseMoveEvent(event);
        return;
    }
    // An open popover belongs to a certain paragraph, so the ruler handle stays put under it.
    if (!paragraphInfoPopover && rulerHandleUpdater) {
        lastRulerViewEventLocation = event->position();
        rulerHandleUpdater(event->position());
    }
    if (!dragging)
        viewport()->setCursor(cursorShape(event->position()));
}

void SectionTextView::mouseReleaseEvent(QMouseEvent *event) {
    // Taken before anything else, so that the handlers below work from this press alone.
    const PointerPressCandidates::Release released = m_pressCandidates->release();
    if (released.attachmentClick && event->button() == Qt::LeftButton) {
        // A check box ticked by the click is an edit of its own, undone as
        // one; a file card's click changes no text and leaves no step.
        const UndoableEdit edit(*this, QStringLiteral("toggleCheckedItems"));
        // With the controller's handler a check box toggles during this call and so inside the
        // undoable edit. What a file card does comes after a delay, when that edit is long over.
        if (attachmentClickHandler)
            attachmentClickHandler(*released.attachmentClick, KeyBindings::isExactly(event->modifiers(), Qt::AltModifier));
        // The base view was never given the press of this click, so it is not given the release
        // either.
        event->accept();
        return;
    }
    MirroredTextView::mouseReleaseEvent(event);
    // The link under the release must equal the one pressed. Away from links the lookup is empty,
    // which compares unequal, so letting go elsewhere opens nothing. The base view handles the
    // release first, so its state is settled before the opener runs.
    if (released.linkClick && event->button() == Qt::LeftButton && link(event->position()) == *released.linkClick)
        openLink(*released.linkClick);
}

void SectionTextView::mouseDoubleClickEvent(QMouseEvent *event) {
    // Other buttons become -1, which is no attachment, and go on to the base view.
    const qsizetype index = event->button() == Qt::LeftButton ? characterUnder(event->position()) : -1;
    if (isAttachmentCharacter(index) && attachmentDoubleClickHandler) {
        attachmentDoubleClickHandler(index);
        event->accept();
        return;
    }
    MirroredTextView::mouseDoubleClickEvent(event);
}

// Accepts any index, including -1 and the text's length, so callers need no range check of their
// own.
bool SectionTextView::isAttachmentCharacter(qsizetype index) const {
    return index >= 0 && index < textStorage()->length() &&
           textStorage()->attribute(platform::TextAttributeName::attachment, index).isValid();
}

std::optional<QUrl> SectionTextView::link(QPointF atViewLocation) const {
    return linkOfCharacter(characterUnder(atViewLocation));
}

// Turns a caret position into the glyph really under the pointer, or -1. On the right half of
// character 4 the caret is 5; the box of 5 does not hold the point, that of 4 does, and 4 is
// returned. In the blank space after a line's end neither box matches.
qsizetype SectionTextView::characterUnder(QPointF atViewLocation) const {
    // The exact hit is a caret position: on a glyph's right half it is the
    // position after that glyph.
    const qsizetype caret = characterIndex(atViewLocation, true);
    if (caret < 0)
        return -1;
    // Glyph boxes are in text container coordinates, so the origin is taken off before comparing.
    const QPointF inContainer = atViewLocation - textContainerOrigin();
    for (const qsizetype candidate : {caret, caret - 1})
        if (candidate >= 0 && candidate < textStorage()->length() && mirror().boundingRect(candidate).contains(inContainer))
            return candidate;
    return -1;
}

std::optional<QUrl> SectionTextView::linkOfCharacter(qsizetype index) const {
    if (index < 0 || index >= textStorage()->length())
        return std::nullopt;
    const QVariant value = textStorage()->attribute(platform::TextAttributeName::link, index);
    if (!value.isValid())
        return std::nullopt;
    // The attribute may hold a QUrl or plain text; both are accepted, and an empty address counts
    // as no link.
    const QUrl url = value.metaType().id() == QMetaType::QUrl ? value.toUrl() : QUrl(value.toString());
    return url.isEmpty() ? std::nullopt : std::optional<QUrl>(url);
}

// Both insertions go before the same old first action, which puts the link item on top, then the
// separator, then the rest. In an empty menu that action is null and both are appended. The menu
// owns the new action, and the address is captured by value because the menu outlives this call.
void SectionTextView::addLinkItems(QMenu &menu, const QUrl &url) {
    QAction *first = menu.actions().isEmpty() ? nullptr : menu.actions().constFirst();
    auto *open = new QAction(localizedText(QStringLiteral("textEditor.openLinkMenuTitle"), QStringLiteral("Open Link")), &menu);
    open->setObjectName(QStringLiteral("openLinkMenuItem"));
    connect(open, &QAction::triggered, &menu, [url] { openLink(url); });
    menu.insertAction(first, open);
    menu.insertSeparator(first);
}

void SectionTextView::leaveEvent(QEvent *event) {
    MirroredTextView::leaveEvent(event);
    // The leave event carries no position, so it is read from the cursor. The point can lie
    // outside the viewport, and the ruler's updater has to cope with that.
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
    // A drop sends no leave event, so the flag has to be lowered here as well, or the cursor shape
    // would stay frozen.
    dragging = false;
    MirroredTextView::dropEvent(event);
}

// The order of the tests decides: an unfocused view shows the arrow even over a link, and a
// character that is both a link and a list marker gets the pointing hand.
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

// Gives the start of the first run that carries none of the decorative keys, or nothing when every
// run has one or the text is empty. If characters 0 to 2 are decorative and plain text follows,
// the answer is 3.
std::optional<qsizetype> SectionTextView::firstNonDecorativeLocation() const {
    QSet<QString> decorative;
    for (const InlineMetadata::AttributeKey key : InlineMetadata::decorativeKeys())
        decorative.insert(rawValue(key));
    std::optional<qsizetype> found;
    const auto text = textStorage();
    // Runs may come in smaller pieces than necessary; that does no harm, as only the start of the
    // first match counts.
    text->enumerateAttributes(text->wholeRange(), platform::AttributedString::EnumerationOption::longestEffectiveRangeNotRequired,
                              [&](const platform::Attributes &attributes, Range run, bool &stop) {
                                  for (auto it = attributes.cbegin(); it != attributes.cend(); ++it) {
                                      // Leaves the callback for this run only, and the enumeration
                                      // goes on with the next; setting stop is what ends it.
                                      if (decorative.contains(it.key()))
                                          return;
                                  }
                                  found = run.location;
                                  stop = true;
                              });
    return found;
}

} // namespace ondrix
