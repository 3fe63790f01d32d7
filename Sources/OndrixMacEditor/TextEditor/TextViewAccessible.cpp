/*
 * Lets assistive technology read, select, edit and locate the text of a MirroredTextView through
 * Qt's accessibility interfaces. The factory wraps a text view when Qt asks for its interface;
 * offsets count characters of the text storage, while line and glyph geometry comes from the
 * mirror at the same offsets. Edits first set the view's selection and then run its typing
 * commands. Described attachments become child objects held in Qt's interface cache and matched
 * against the text whenever children are asked for. Changes travel the other way through the
 * announcer, which compares the view with what it last saw and sends events.
 */
#include "OndrixMacEditor/TextEditor/TextViewAccessible.h"
#include <QAbstractTextDocumentLayout>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <memory>
#include "OndrixMacEditor/TextEditor/FileAttachmentCell.h"
#include "OndrixMacEditor/TextEditor/MirroredTextView.h"
#include "OndrixMacEditor/TextEditor/TextAttachmentCell.h"
#include "OndrixMacEditor/TextEditor/TextDocumentMirror.h"
#include "Platform/TextStyles/TextAttachment.h"
#include "Platform/TextStyles/TextAttributeName.h"
#include "Platform/Values/AttributedString.h"

namespace ondrix {

using platform::Range;

namespace {

constexpr QChar textViewAccessibleObjectCharacter(0xFFFC);

/// The label of an attachment whose cell describes itself; empty otherwise.
/// Only file attachment cards do: the pictures of the style sheet and the
/// caps of tokens are part of the text they decorate.
QString textViewAccessibleAttachmentLabel(const platform::TextAttachment &attachment) {
    // The cell may be of another class: the cast then yields null, and the empty label keeps the
    // attachment out of the child list.
    if (std::dynamic_pointer_cast<FileAttachmentCell>(attachmentCell(attachment)))
        return FileAttachmentCell::accessibilityLabel();
    return {};
}

/// Calls `visit` with the offset and attachment (possibly none) of each
/// object character of the text, in order, until it answers false.
template <typename Visit>
void textViewAccessibleEachObject(const platform::AttributedString &text, Visit visit) {
    const QString string = text.string();
    for (qsizetype index = string.indexOf(textViewAccessibleObjectCharacter); index >= 0;
         index = string.indexOf(textViewAccessibleObjectCharacter, index + 1)) {
        if (!visit(index, platform::textAttachment(text.attribute(platform::TextAttributeName::attachment, index))))
            return;
    }
}

/// Where an attachment is in the view's text; -1 once it is gone.
qsizetype textViewAccessibleAttachmentOffset(const MirroredTextView &view, const platform::TextAttachment *attachment) {
    qsizetype found = -1;
    textViewAccessibleEachObject(*view.textStorage(), [&](qsizetype index, const auto &candidate) {
        if (candidate.get() != attachment)
            return true;
        // Answering false ends the scan, so an attachment that stands in the text twice is found
        // at its first offset.
        found = index;
        return false;
    });
    return found;
}

/// A rectangle of the view's text container on the screen.
QRect textViewAccessibleScreenRect(const MirroredTextView &view, const QRectF &inContainer) {
    // Goes from container to viewport to screen, the reverse of the path in offsetAtPoint().
    // Aligning outwards keeps the area covered: x 10.4 with width 5.2 ends at 15.6 and becomes 10
    // to 16.
    const QRectF inViewport = inContainer.translated(view.textContainerOrigin());
    const QPoint topLeft = view.viewport()->mapToGlobal(QPoint(0, 0));
    return inViewport.translated(topLeft).toAlignedRect();
}

/// An attachment shown as a picture in the text: a leaf of role Graphic.
class TextViewAttachmentAccessible final : public QAccessibleInterface {
public:
    TextViewAttachmentAccessible(MirroredTextView *view, const std::shared_ptr<platform::TextAttachment> &attachment,
                                 QString label)
        : m_view(view), m_attachment(attachment), m_label(std::move(label)) {}

    // Compares through the weak pointer, not a stored address: once the attachment is freed lock()
    // gives null, so a new attachment at the same address does not match.
    [[nodiscard]] bool holds(const platform::TextAttachment *attachment) const {
        return m_attachment.lock().get() == attachment;
    }
    // Searched afresh on each call because edits move the attachment. The answer is -1 when the
    // view is going away, the attachment is freed or it has left the text.
    [[nodiscard]] qsizetype offset() const {
        const auto attachment = m_attachment.lock();
        const MirroredTextView *view = liveView();
        return view && attachment ? textViewAccessibleAttachmentOffset(*view, attachment.get()) : -1;
    }

    bool isValid() const override { return offset() >= 0; }
    // No QObject stands behind this child, so Qt cannot look it up by object; attachmentChildren()
    // registers it by hand and finds it again by id.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QAccessibleInterface *focusChild() const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override {
        return liveView() ? QAccessible::queryAccessibleInterface(m_view.data()) : nullptr;
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text type) const override { return type == QAccessible::Name ? m_label : QString(); }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override {
        const qsizetype at = offset();
        if (at < 0)
            return {};
        // An offset of 0 or more implies that liveView() is not null, so it can be dereferenced.
        const MirroredTextView &view = *liveView();
        return textViewAccessibleScreenRect(view, view.mirror().objectRect(at));
    }
    QAccessible::Role role() const override { return QAccessible::Graphic; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.invisible = !m_view || !m_view->isVisible();
        return state;
    }

private:
    /// The view, unless it is gone or being destroyed (its text with it).
    [[nodiscard]] MirroredTextView *liveView() const { return qobject_cast<MirroredTextView *>(m_view.data()); }

    // Still set while the view's base classes are being destroyed; liveView() casts it and gets
    // null once the MirroredTextView part is gone.
    QPointer<QWidget> m_view;
    // Weak, so that a child still in Qt's cache does not keep a removed attachment alive.
    std::weak_ptr<platform::TextAttachment> m_attachment;
    QString m_label;
};

void (*textViewAccessibleObserver)(QAccessibleEvent *) = nullptr;

void textViewAccessibleSend(QAccessibleEvent *event) {
    // The event lives on the stack of announce(), so an observer must not keep the pointer after
    // it returns.
    if (textViewAccessibleObserver)
        textViewAccessibleObserver(event);
    QAccessible::updateAccessibility(event);
}

QAccessibleInterface *textViewAccessibleFactory(const QString &, QObject *object) {
    // The cast decides, not the class name, so subclasses are covered too; null leaves other
    // objects to the remaining factories.
    if (auto *view = qobject_cast<MirroredTextView *>(object))
        return new TextViewAccessible(view);
    return nullptr;
}

} // namespace

TextViewAccessible::TextViewAccessible(MirroredTextView *view) : QAccessibleWidget(view, QAccessible::EditableText) {}

TextViewAccessible::~TextViewAccessible() {
    // The attachment children belong to Qt's interface cache and have no QObject whose destruction
    // would remove them, so they are deleted by id here.
    for (const QAccessible::Id id : std::as_const(m_attachmentChildren))
        QAccessible::deleteAccessibleInterface(id);
}

void TextViewAccessible::installFactory() {
    // A function-local static runs its initializer once, so later calls do not add the factory
    // again.
    static const bool installed = [] {
        QAccessible::installFactory(textViewAccessibleFactory);
        return true;
    }();
    (void)installed;
}

MirroredTextView *TextViewAccessible::textView() const {
    // None while the view is being destroyed: its text is gone already.
    return qobject_cast<MirroredTextView *>(widget());
}

bool TextViewAccessible::isValid() const {
    // The base check looks at the widget alone; textView() also fails while the view is being torn
    // down. The selection, text and geometry methods use textView() without checking it, so they
    // may be called only while this answers true.
    return QAccessibleWidget::isValid() && textView();
}

// The result is a void pointer, so the casts matter: the two text interfaces are separate base
// classes at their own addresses, and a plain `this` would hand out the wrong one.
void *TextViewAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    if (type == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State TextViewAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    if (!textView())
        return state;
    const bool editable = textView()->isEditable();
    state.editable = editable;
    state.readOnly = !editable;
    state.multiLine = !textView()->isSingleLine();
    state.selectableText = true;
    state.focusable = textView()->focusPolicy() != Qt::NoFocus;
    state.focused = textView()->hasFocus();
    return state;
}

QString TextViewAccessible::text(QAccessible::Text type) const {
    // The value is the whole model string, object characters included; the name and the other
    // texts stay with the base class.
    if (type == QAccessible::Value)
        return textView() ? textView()->string() : QString();
    return QAccessibleWidget::text(type);
}

// Children: the described attachments, then the view's own child widgets.

QList<QAccessibleInterface *> TextViewAccessible::attachmentChildren() const {
    // Builds the list from the text on each call but reuses the children made before, so an
    // attachment that merely moved keeps its object and id. A returned pointer stays good until a
    // later call finds its attachment gone.
    MirroredTextView *view = textView();
    if (!view)
        return {};
    QList<QAccessibleInterface *> children;
    QHash<const platform::TextAttachment *, QAccessible::Id> kept;
    textViewAccessibleEachObject(*view->textStorage(), [&](qsizetype, const auto &attachment) {
        // An attachment that stands in the text twice gets one child, listed at its first place.
        if (!attachment || kept.contains(attachment.get()))
            return true;
        const QString label = textViewAccessibleAttachmentLabel(*attachment);
        if (label.isEmpty())
            return true;
        QAccessibleInterface *child = nullptr;
        // A child that still matches is taken out of the old table, while a stale one stays in it.
        // What remains after the scan therefore belongs to no attachment in the text and is
        // deleted below.
        const auto found = m_attachmentChildren.constFind(attachment.get());
        if (found != m_attachmentChildren.cend()) {
            // A freed attachment's address may come back as another one.
            child = QAccessible::accessibleInterface(found.value());
            auto *attachmentChild = dynamic_cast<TextViewAttachmentAccessible *>(child);
            if (!attachmentChild || !attachmentChild->holds(attachment.get()))
                child = nullptr;
            else
                m_attachmentChildren.erase(found);
        }
        if (!child) {
            child = new TextViewAttachmentAccessible(view, attachment, label);
            // Registering hands ownership to Qt's cache and gives the child its id. The table
            // stores that id rather than the pointer.
            QAccessible::registerAccessibleInterface(child);
        }
        kept.insert(attachment.get(), QAccessible::uniqueId(child));
        children.append(child);
        return true;
    });
    for (const QAccessible::Id id : std::as_const(m_attachmentChildren))
        QAccessible::deleteAccessibleInterface(id);
    m_attachmentChildren = kept;
    return children;
}

int TextViewAccessible::childCount() const {
    return int(attachmentChildren().size()) + QAccessibleWidget::childCount();
}

QAccessibleInterface *TextViewAccessible::child(int index) const {
    if (index < 0)
        return nullptr;
    const QList<QAccessibleInterface *> attachments = attachmentChildren();
    if (index < attachments.size())
        return attachments.at(index);
    // With two described attachments, index 1 is the second of them and index 2 is child 0 of the
    // base class.
    return QAccessibleWidget::child(index - int(attachments.size()));
}

int TextViewAccessible::indexOfChild(const QAccessibleInterface *child) const {
    const QList<QAccessibleInterface *> attachments = attachmentChildren();
    // The cast only fits the list's element type; the pointer is compared, not written through.
    const qsizetype found = attachments.indexOf(const_cast<QAccessibleInterface *>(child));
    if (found >= 0)
        return int(found);
    const int index = QAccessibleWidget::indexOfChild(child);
    // The base's -1 must pass unshifted: with two attachments it would otherwise become 1, a valid
    // index.
    return index < 0 ? -1 : index + int(attachments.size());
}

QAccessibleInterface *TextViewAccessible::childAt(int x, int y) const {
    const QList<QAccessibleInterface *> attachments = attachmentChildren();
    // Both x and y are screen coordinates, as rect() answers in. The base class knows child
    // widgets but not pictures drawn in the text, so these are tried first.
    for (QAccessibleInterface *attachment : attachments)
        if (attachment->rect().contains(x, y))
            return attachment;
    return QAccessibleWidget::childAt(x, y);
}

// Selection and caret, through the view's own selection.

void TextViewAccessible::selection(int selectionIndex, int *startOffset, int *endOffset) const {
    const Range selected = textView()->selectedTextRange();
    // A bare caret counts as no selection, as in selectionCount(); cursorPosition() reports it.
    if (selectionIndex != 0 || selected.length == 0) {
        *startOffset = *endOffset = 0;
        return;
    }
    *startOffset = int(selected.location);
    *endOffset = int(selected.end());
}

int TextViewAccessible::selectionCount() const {
    return textView()->selectedTextRange().length > 0 ? 1 : 0;
}

void TextViewAccessible::selectAsUser(int startOffset, int endOffset) {
    textView()->changeSelectionByUser(startOffset, endOffset);
}

void TextViewAccessible::addSelection(int startOffset, int endOffset) {
    // The view holds one selection: a new one replaces it.
    selectAsUser(startOffset, endOffset);
}

void TextViewAccessible::removeSelection(int selectionIndex) {
    if (selectionIndex != 0)
        return;
    // Collapsing onto the caret drops the selection without moving the insertion point.
    const qsizetype caret = textView()->caretPosition();
    selectAsUser(int(caret), int(caret));
}

void TextViewAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
    if (selectionIndex == 0)
        selectAsUser(startOffset, endOffset);
}

int TextViewAccessible::cursorPosition() const {
    return int(textView()->caretPosition());
}

void TextViewAccessible::setCursorPosition(int position) {
    selectAsUser(position, position);
}

// Text.

QString TextViewAccessible::text(int startOffset, int endOffset) const {
    const QString string = textView()->string();
    // In "hello", offsets 2 and 99 give "llo"; offsets 4 and 2 give an empty string, because the
    // end is not allowed below the start.
    const qsizetype start = std::clamp<qsizetype>(startOffset, 0, string.size());
    // -1 as the end means the end of the text.
    const qsizetype end = endOffset < 0 ? string.size() : std::clamp<qsizetype>(endOffset, start, string.size());
    return string.mid(start, end - start);
}

int TextViewAccessible::characterCount() const {
    return int(textView()->textStorage()->length());
}

Range TextViewAccessible::lineRange(qsizetype offset) const {
    const qsizetype length = textView()->textStorage()->length();
    // An offset equal to the length is accepted: the caret stands there at the end of the text.
    if (offset < 0 || offset > length)
        return Range(0, 0);
    const QTextDocument &document = textView()->mirror().document();
    const QTextBlock block = document.findBlock(int(offset));
    if (!block.isValid())
        return Range(0, 0);
    // A long text is laid out in slices: its block is laid out first.
    (void)document.documentLayout()->blockBoundingRect(block);
    const QTextLayout *layout = block.layout();
    const QTextLine line = layout ? layout->lineForTextPosition(int(offset - block.position())) : QTextLine();
    // Without a laid-out line the whole paragraph stands in for it, cut to the model's length.
    if (!line.isValid()) {
        const qsizetype start = std::min<qsizetype>(block.position(), length);
        return Range(start, std::min<qsizetype>(block.length(), length - start));
    }
    qsizetype start = block.position() + line.textStart();
    qsizetype end = start + line.textLength();
    // The line's paragraph separator belongs to it, as a screen reader expects.
    if (line.lineNumber() == layout->lineCount() - 1)
        end = block.position() + block.length();
    // The document's last block counts a closing separator that the model does not have. In
    // "ab\ncd", offset 4 gives start 3 and end 6, cut to 5, so the range is 3 to 5; offset 1 gives
    // 0 to 3, newline included.
    start = std::min(start, length);
    end = std::clamp(end, start, length);
    return Range(start, end - start);
}

QString TextViewAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                                         int *endOffset) const {
    // Qt's default makes no distinction between lines and paragraphs, so it would miss where a
    // long paragraph wraps. Line queries go through lineRange() instead.
    if (boundaryType != QAccessible::LineBoundary)
        return QAccessibleTextInterface::textAtOffset(offset, boundaryType, startOffset, endOffset);
    const Range line = lineRange(offset);
    *startOffset = int(line.location);
    *endOffset = int(line.end());
    return text(*startOffset, *endOffset);
}

QString TextViewAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                                             int *endOffset) const {
    if (boundaryType != QAccessible::LineBoundary)
        return QAccessibleTextInterface::textBeforeOffset(offset, boundaryType, startOffset, endOffset);
    const Range current = lineRange(offset);
    if (current.location == 0) {
        *startOffset = *endOffset = 0;
        return {};
    }
    // The character before this line belongs to the previous one. In "ab\ncd", offset 4 is on the
    // line starting at 3, so position 2, the newline, is looked up and gives "ab\n".
    return textAtOffset(int(current.location - 1), boundaryType, startOffset, endOffset);
}

QString TextViewAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                                            int *endOffset) const {
    if (boundaryType != QAccessible::LineBoundary)
        return QAccessibleTextInterface::textAfterOffset(offset, boundaryType, startOffset, endOffset);
    const Range current = lineRange(offset);
    const qsizetype length = textView()->textStorage()->length();
    // The empty range needs its own test: an offset outside the text gives 0 to 0, whose end would
    // otherwise lead to the first line.
    if (current.end() >= length || current.length == 0) {
        *startOffset = *endOffset = int(length);
        return {};
    }
    return textAtOffset(int(current.end()), boundaryType, startOffset, endOffset);
}

// Geometry.

QRect TextViewAccessible::characterRect(int offset) const {
    const MirroredTextView &view = *textView();
    if (offset < 0 || offset > view.textStorage()->length())
        return {};
    return textViewAccessibleScreenRect(view, view.mirror().boundingRect(offset));
}

int TextViewAccessible::offsetAtPoint(const QPoint &point) const {
    const MirroredTextView &view = *textView();
    const QPointF inViewport = view.viewport()->mapFromGlobal(QPointF(point));
    if (view.characterIndex(inViewport, true) < 0)
        return -1;
    // The hit test answers the nearest caret position; the glyph under the
    // point is what is asked for.
    return int(view.mirror().glyphCharacterIndex(inViewport - view.textContainerOrigin()));
}

void TextViewAccessible::scrollToSubstring(int startIndex, int endIndex) {
    MirroredTextView &view = *textView();
    const qsizetype length = view.textStorage()->length();
    const qsizetype start = std::clamp<qsizetype>(startIndex, 0, length);
    const qsizetype end = std::clamp<qsizetype>(endIndex, start, length);
    // Both rectangles are relative to the viewport's top, so a negative top lies above the visible
    // part.
    const QRectF first = view.mirror().boundingRect(start).translated(view.textContainerOrigin());
    const QRectF last = view.mirror().boundingRect(end).translated(view.textContainerOrigin());
    const int height = view.viewport()->height();
    QScrollBar *bar = view.verticalScrollBar();
    // A range already in view causes no scrolling. Scrolling down goes no further than
    // first.top(), so the start stays visible when the range is taller than the view: height 100,
    // top 150 and bottom 300 scroll by 150, not 200. With top 120 and bottom 130 the distance is
    // 30. Upwards, a top of -12.5 scrolls by -13.
    if (first.top() < 0)
        bar->setValue(bar->value() + int(std::floor(first.top())));
    else if (last.bottom() > height)
        bar->setValue(bar->value() + int(std::ceil(std::min(last.bottom() - height, first.top()))));
}

QString TextViewAccessible::attributes(int offset, int *startOffset, int *endOffset) const {
    // No text attributes are told: one run over the whole text.
    (void)offset;
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
}

// Editing, through the same commands as typing.

void TextViewAccessible::deleteText(int startOffset, int endOffset) {
    MirroredTextView &view = *textView();
    if (!view.isEditable() || endOffset <= startOffset)
        return;
    selectAsUser(startOffset, endOffset);
    // The view's selection rules may have changed the range asked for. If they left a bare caret,
    // deleteBackward would remove the character before it, so nothing is done.
    if (view.selectedTextRange().length > 0)
        view.doCommand(QStringLiteral("deleteBackward"));
}

void TextViewAccessible::insertText(int offset, const QString &text) {
    MirroredTextView &view = *textView();
    if (!view.isEditable() || text.isEmpty())
        return;
    // A collapsed selection makes the typing insert at the offset instead of replacing what the
    // user had selected.
    selectAsUser(offset, offset);
    typeText(text);
}

void TextViewAccessible::replaceText(int startOffset, int endOffset, const QString &text) {
    MirroredTextView &view = *textView();
    if (!view.isEditable())
        return;
    // typeText() does nothing with an empty text and would leave the range merely selected, so
    // this case is a deletion.
    if (text.isEmpty()) {
        deleteText(startOffset, endOffset);
        return;
    }
    // A reversed range becomes an insertion at its start: 5 and 3 select 5 to 5.
    selectAsUser(startOffset, std::max(startOffset, endOffset));
    typeText(text);
}

void TextViewAccessible::typeText(const QString &text) {
    // Paragraph and line breaks are commands of their own when typed (a new
    // paragraph takes its own identity and style): they go the same way.
    MirroredTextView &view = *textView();
    // Plain stretches between breaks are inserted whole. For "ab\r\ncd" the run "ab" goes in at
    // index 2, the pair sends one insertNewline and moves runStart to 4, and "cd" follows after
    // the loop.
    qsizetype runStart = 0;
    const auto typeRun = [&](qsizetype end) {
        if (end > runStart) {
            const QString run = text.mid(runStart, end - runStart);
            view.withCurrentEvent({}, false, [&] { view.insertText(run, Range::notFoundRange()); });
        }
    };
    for (qsizetype index = 0; index < text.size(); ++index) {
        const QChar character = text.at(index);
        const bool paragraphBreak = character == u'\n' || character == u'\r' || character == QChar(0x2029);
        if (!paragraphBreak && character != QChar(0x2028))
            continue;
        // The text before the break has to go in first, or the break would land ahead of it.
        typeRun(index);
        runStart = index + 1;
        // "\r\n" is one break.
        if (character == u'\r' && index + 1 < text.size() && text.at(index + 1) == u'\n')
            runStart = ++index + 1;
        view.doCommand(paragraphBreak ? QStringLiteral("insertNewline") : QStringLiteral("insertLineBreak"));
    }
    // Inserts what follows the last break, or the whole text when it has none.
    typeRun(text.size());
}

// Announcements.

void TextViewAccessibleAnnouncer::setObserver(void (*observer)(QAccessibleEvent *)) {
    textViewAccessibleObserver = observer;
}

void TextViewAccessibleAnnouncer::announce(MirroredTextView &view) {
    const QString text = view.string();
    const Range selection = view.selectedTextRange();
    const qsizetype caret = view.caretPosition();
    // Selection and caret are still recorded while nobody listens, so that movements made in that
    // time are not announced once someone does.
    if (!QAccessible::isActive() && !textViewAccessibleObserver) {
        m_text.reset();
        m_selection = selection;
        m_caret = caret;
        return;
    }
    if (!m_text) {
        // Listening starts here: the text as it is now is what later
        // changes are told against.
        m_text = text;
    } else if (text != *m_text) {
        // The changed stretch lies between the common head and tail.
        const QString &before = *m_text;
        // Turning "hello" into "hxlo" gives head 1 and tail 2, so "el" is removed and "x"
        // inserted, both at offset 1.
        const qsizetype shorter = std::min(text.size(), before.size());
        qsizetype head = 0;
        while (head < shorter && text.at(head) == before.at(head))
            ++head;
        // The tail may not reach into the head. From "aa" to "aaa" the head is 2 and the tail must
        // stay 0, which leaves one "a" inserted at 2; an unlimited tail of 2 would make the
        // lengths negative.
        qsizetype tail = 0;
        while (tail < shorter - head && text.at(text.size() - 1 - tail) == before.at(before.size() - 1 - tail))
            ++tail;
        const QString removed = before.mid(head, before.size() - head - tail);
        const QString inserted = text.mid(head, text.size() - head - tail);
        // Both stretches are cut before this line because `before` refers to the string inside
        // m_text. Storing the new text ahead of the events keeps a nested announce() from telling
        // the same change again.
        m_text = text;
        // Removal comes before insertion: both use the offset `head`, which fits the inserted text
        // once the old stretch is out.
        if (!removed.isEmpty()) {
            QAccessibleTextRemoveEvent event(&view, int(head), removed);
            textViewAccessibleSend(&event);
        }
        if (!inserted.isEmpty()) {
            QAccessibleTextInsertEvent event(&view, int(head), inserted);
            textViewAccessibleSend(&event);
        }
    }
    if (selection != m_selection) {
        m_selection = selection;
        QAccessibleTextSelectionEvent event(&view, int(selection.location), int(selection.end()));
        // The range alone does not tell at which end the caret stands, so the event carries it as
        // well.
        event.setCursorPosition(int(caret));
        textViewAccessibleSend(&event);
    }
    if (caret != m_caret) {
        m_caret = caret;
        QAccessibleTextCursorEvent event(&view, int(caret));
        textViewAccessibleSend(&event);
    }
}

} // namespace ondrix
