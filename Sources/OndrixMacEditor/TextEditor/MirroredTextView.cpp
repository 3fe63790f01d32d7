/*
 * Shows and edits an attributed string that other code may share and change, using a mirrored
 * QTextDocument for layout, hit testing, caret moves and painting. Keys, mouse and input methods
 * end either in changeSelectionByUser or in replaceCharactersWithAttributedText. An edit changes
 * the string first, then replays it into the mirror, and only then asks for geometry, since the
 * mirror's positions are valid only once it matches the string. Edits made elsewhere arrive
 * through a queued handler that takes the same refresh path. The anchor and caret are indexes into
 * the string and are clamped when read as a range, because the string can shrink without the view
 * being told first.
 */
#include "OndrixMacEditor/TextEditor/MirroredTextView.h"
#include <QAbstractTextDocumentLayout>
#include <QDropEvent>
#include <QApplication>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include "OndrixMacEditor/TextEditor/BlockOffsetDocumentLayout.h"
#include "OndrixMacEditor/TextEditor/KeyBindings.h"
#include <QWindow>
#include "OndrixMacEditor/TextEditor/TextDocumentMirror.h"
#include "OndrixMacEditor/TextEditor/TextViewAccessible.h"
#include "OndrixMacEditor/TextEditor/TextViewUndo.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "Platform/Values/AttributedString.h"

namespace ondrix {

using platform::Range;

/// What the view's undo reads and does through the view.
class MirroredTextView::UndoHost : public TextViewUndo::Host {
public:
    explicit UndoHost(MirroredTextView &view) : m_view(view) {}
    [[nodiscard]] const platform::AttributedString &undoableText() const override { return *m_view.m_text; }
    [[nodiscard]] Range undoableSelection() const override { return m_view.selectedTextRange(); }
    // Undo goes through the view's ordinary edit path, so the mirror, the scroll position and
    // textDidChange follow it as they follow typing.
    void applyUndoChange(Range range, const platform::AttributedString &text) override {
        m_view.applyUndoChange(range, text);
    }
    void didApplyUndoStep(Range selection) override { m_view.didApplyUndoStep(selection); }

private:
    // The view owns this host through m_undoHost, so the reference outlasts the host's use.
    MirroredTextView &m_view;
};

MirroredTextView::MirroredTextView(QWidget *parent)
    : MirroredTextView(std::make_shared<platform::MutableAttributedString>(), parent) {}

// The mirror is built from m_text and the undo from m_undoHost, so each must be declared before
// the member that uses it: C++ initialises members in declaration order, whatever order is written
// here. The storage stays shared with the caller, whose later edits show in the view.
MirroredTextView::MirroredTextView(std::shared_ptr<platform::MutableAttributedString> textStorage, QWidget *parent)
    : QAbstractScrollArea(parent), m_text(std::move(textStorage)),
      m_mirror(std::make_unique<TextDocumentMirror>(m_text)),
      m_accessibleAnnouncer(std::make_unique<TextViewAccessibleAnnouncer>()),
      m_undoHost(std::make_unique<UndoHost>(*this)), m_undo(std::make_unique<TextViewUndo>(*m_undoHost)) {
    TextViewAccessible::installFactory();
#ifndef NDEBUG
    // With this set, textStorageDidChange compares the mirror with the string after its sync, then
    // counts and logs a difference.
    m_verifiesMirror = true;
#endif
    setAttribute(Qt::WA_InputMethodEnabled);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setAutoFillBackground(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_mirror->setDefaultFont(font());
    m_mirror->setTextWidth(viewport()->width());
    // Whoever edits the text (the editor, its controller, a table cell),
    // what changed is replayed and painted once the edit is over, even when
    // nothing else would refresh the view, and even when a paint replayed
    // it first (painting consumes the replay but paints only what was
    // already marked).
    m_mirror->setModelEditedHandler([this] {
        // The queued call runs from the event loop, after the edit that triggered the handler has
        // returned. Passing the view as context makes Qt drop the call if the view is destroyed
        // first.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_mirror->sync() || m_mirror->hasUntakenReplay())
                    textStorageDidChange();
            },
            Qt::QueuedConnection);
    });
    // A long text is laid out in slices after it is shown: each slice
    // makes the height surer, and the scroll bar follows it.
    connect(m_mirror->document().documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] { updateScrollBars(); });
    // When the text shown was laid out ahead of the text above it (a long
    // note opened at its end), the slices above move it down or up as their
    // real heights come in: the view follows, so it stays where it is on
    // the screen.
    if (const auto *offsets = qobject_cast<const BlockOffsetDocumentLayout *>(m_mirror->document().documentLayout()))
        connect(offsets, &BlockOffsetDocumentLayout::blocksMoved, this, [this](qreal from, qreal by) {
            // The bar's value less the inset is the top of the visible area in document
            // coordinates. With a value of 500 and an inset of 10 that is 490, so a move starting
            // at 600 pushes only text below the top edge and needs no scroll.
            QScrollBar *bar = verticalScrollBar();
            if (from > bar->value() - m_inset.height())
                return;
            // Blocks move by fractions but the bar takes whole pixels, so the rest is carried
            // over. Three moves of 0.4 give steps of 0, 1 and 0 and leave 0.2, where rounding each
            // one alone would lose all 1.2.
            m_followedRemainder += by;
            const int step = int(std::round(m_followedRemainder));
            m_followedRemainder -= step;
            // The range follows the new height first; neither it nor the
            // step moves the pixels shown.
            const int wanted = bar->value() + step;
            // While this is set, scrollContentsBy leaves the pixels alone. The target was worked
            // out beforehand, because the new range may clamp the bar's value.
            m_followingMovedText = true;
            updateScrollBars();
            bar->setValue(wanted);
            m_followingMovedText = false;
            // The bar stops short when the target lies outside its range. The text then no longer
            // stands where its pixels are, so everything is painted again.
            if (bar->value() != wanted)
                viewport()->update();
        });
    m_mirror->setCellContextProvider([this] {
        TextAttachmentCellContext context;
        context.inTextView = true;
        context.selectedRange = selectedTextRange();
        // A window without a native handle has no screen scale to report yet, and the cells get 0
        // instead.
        context.windowBackingScale = window()->windowHandle() ? devicePixelRatioF() : 0;
        return context;
    });
}

MirroredTextView::~MirroredTextView() = default;

// Undo.

MirroredTextView::UndoableEdit::UndoableEdit(MirroredTextView &view, const QString &kind) : m_view(&view) {
    // An edit joins the open step only when the kinds are equal and the kind is one that runs on.
    // Typing after typing continues the step; typing after a deletion, or a second insertNewline,
    // starts another.
    view.m_undo->beginEdit(kind, view.m_undo->openStepKind() == kind && view.undoableEditContinuesStep(kind),
                           undoKindIsNavigation(kind));
}

// The bracket lasts as long as the object, so an early return inside the scope still ends the
// edit.
MirroredTextView::UndoableEdit::~UndoableEdit() {
    if (m_view)
        m_view->m_undo->endEdit();
}

// Both single-character deletions share one kind, so Backspace followed by Delete can form one
// undo step. Other commands keep their own names and, by undoableEditContinuesStep, start a step
// each time.
QString MirroredTextView::undoKindOfCommand(const QString &command) {
    if (command == QLatin1String("deleteBackward") || command == QLatin1String("deleteForward"))
        return QStringLiteral("deletion");
    return command;
}

bool MirroredTextView::undoKindIsNavigation(const QString &kind) {
    // Moving the caret, selecting, scrolling, copying and clicking change no
    // text of their own; moving paragraphs does.
    if (kind.startsWith(QLatin1String("moveSelectedParagraphs")))
        return false;
    // The exception above has to be tested first, since its name starts with "move" too. A prefix
    // covers a whole family: "move" takes in moveLeft and moveWordRightAndModifySelection, while
    // "paste", "cut" and "typing" match none of these.
    static const QLatin1String prefixes[] = {QLatin1String("move"), QLatin1String("select"), QLatin1String("scroll"),
                                             QLatin1String("page"), QLatin1String("setMark"), QLatin1String("copy"),
                                             QLatin1String("click")};
    return std::any_of(std::begin(prefixes), std::end(prefixes),
                       [&](QLatin1String prefix) { return kind.startsWith(prefix); });
}

bool MirroredTextView::undoableEditContinuesStep(const QString &kind) const {
    return kind == QLatin1String("typing") || kind == QLatin1String("deletion");
}

// A read-only view reports nothing to undo but keeps its steps, which count again once it is
// editable.
bool MirroredTextView::canUndo() const {
    return m_editable && m_undo->canUndo();
}

bool MirroredTextView::canRedo() const {
    return m_editable && m_undo->canRedo();
}

void MirroredTextView::undo() {
    if (m_editable)
        m_undo->undo();
}

void MirroredTextView::redo() {
    if (m_editable)
        m_undo->redo();
}

void MirroredTextView::removeAllUndoActions() {
    m_undo->removeAllActions();
}

void MirroredTextView::applyUndoChange(Range range, const platform::AttributedString &text) {
    replaceCharactersWithAttributedText(range, text);
}

// The selection is restored after the text, because setSelectedTextRange clamps to the current
// length, and each replayed change has left the caret at the end of what it put in.
void MirroredTextView::didApplyUndoStep(Range selection) {
    setSelectedTextRange(selection);
    scrollCaretToVisible();
}

bool MirroredTextView::viewportEvent(QEvent *event) {
    // A click ends the typing before it (an edit a click makes, a check box
    // ticked, brackets itself); a drop is an edit of its own.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Drop: {
        // The base class calls the mouse and drop handlers from inside viewportEvent, so they run
        // while this bracket is open. "click" counts as navigation and "drop" does not.
        UndoableEdit edit(*this, event->type() == QEvent::Drop ? QStringLiteral("drop") : QStringLiteral("click"));
        return QAbstractScrollArea::viewportEvent(event);
    }
    default:
        return QAbstractScrollArea::viewportEvent(event);
    }
}

QString MirroredTextView::string() const {
    return m_text->string();
}

// Plain-text views store no attributes at all; rich ones give the whole string the typing
// attributes.
void MirroredTextView::setString(const QString &string) {
    setAttributedString(platform::AttributedString(string, m_richText ? m_typingAttributes : QVariantMap()));
}

// Replaces everything and puts the caret at the end. Unlike replaceCharactersWithAttributedText,
// it calls none of the editing hooks and does not emit textDidChange, so a caller that sets the
// text does not hear its own change back as an edit.
void MirroredTextView::setAttributedString(const platform::AttributedString &string) {
    m_text->setAttributedString(string);
    m_anchor = m_position = m_text->length();
    textStorageDidChange();
}

// The anchor is the end that stays put and m_position is the caret, so either may come first. With
// an anchor of 9, a caret of 4 and a text cut to 7 characters, the anchor counts as 7 and the
// range is 3 characters from 4.
Range MirroredTextView::selectedTextRange() const {
    const qsizetype length = m_text->length();
    const qsizetype a = std::clamp<qsizetype>(m_anchor, 0, length);
    const qsizetype b = std::clamp<qsizetype>(m_position, 0, length);
    return Range(std::min(a, b), std::abs(a - b));
}

// Sets the selection from code: it is clamped but not passed through filteredSelection, and
// nothing is scrolled. The caret goes to the range's end. A not-found range leaves the selection
// as it is.
void MirroredTextView::setSelectedTextRange(Range range) {
    if (range.isNotFound())
        return;
    // Pending edits are replayed first, so that the repaint and the accessibility announcement
    // below work from a mirror that matches the string.
    refreshIfModelChanged();
    const qsizetype length = m_text->length();
    m_anchor = std::clamp<qsizetype>(range.location, 0, length);
    m_position = std::clamp<qsizetype>(range.end(), 0, length);
    viewport()->update();
    announceAccessibleChanges();
    emit selectionDidChange();
}

void MirroredTextView::setTextContainerInset(QSizeF inset) {
    m_inset = inset;
    updateTextWidth();
    updateScrollBars();
    viewport()->update();
}

void MirroredTextView::setLineBreakingWidth(const std::optional<qreal> &width) {
    if (width == m_lineBreakingWidth)
        return;
    m_lineBreakingWidth = width;
    updateTextWidth();
    updateScrollBars();
    viewport()->update();
}

// Without a fixed width the text wraps at the viewport less both side insets: 300 wide with an
// inset of 5 gives 290. A view narrower than its insets gets 0, not a negative width.
void MirroredTextView::updateTextWidth() {
    if (!m_lineBreakingWidth) {
        m_mirror->setTextWidth(std::max<qreal>(0, viewport()->width() - 2 * m_inset.width()));
        return;
    }
    // A view that keeps its measured lines is laid out again only when that
    // width changes, not at each move or resize of its frame.
    const qreal width = std::max<qreal>(0, *m_lineBreakingWidth);
    if (width != m_mirror->textWidth())
        m_mirror->setTextWidth(width);
}

// setViewportMargins replaces all the margins at once, so both setters must add the two parts: a
// left inset of 6 and a leading margin of 20 make 26. Passing only one would drop the other.
void MirroredTextView::setContentInsets(const QMargins &insets) {
    m_contentInsets = insets;
    setViewportMargins(m_contentInsets + QMargins(m_leadingMargin, 0, 0, 0));
}

void MirroredTextView::setLeadingMargin(int margin) {
    m_leadingMargin = margin;
    setViewportMargins(m_contentInsets + QMargins(m_leadingMargin, 0, 0, 0));
}

// Edits still waiting are replayed before the rectangle changes the layout, and the refresh
// afterwards brings the scroll range and the hosted views into line with the new line breaks.
void MirroredTextView::setTextContainerExclusionRect(const std::optional<QRectF> &rect) {
    refreshIfModelChanged();
    m_mirror->setExclusionRect(rect);
    textStorageDidChange();
}

std::optional<QRectF> MirroredTextView::textContainerExclusionRect() const {
    return m_mirror->exclusionRect();
}

// Where the document's origin lies in the viewport. With an inset height of 10, scrolled by 250, y
// is -240. Add it to go from document to viewport coordinates and subtract it to go back.
QPointF MirroredTextView::textContainerOrigin() const {
    return QPointF(m_inset.width() - horizontalScrollBar()->value(), m_inset.height() - verticalScrollBar()->value());
}

// Only a fully opaque colour is kept; a translucent one counts as none. WA_OpaquePaintEvent
// promises Qt that paintEvent covers every pixel, and scrollContentsBy moves drawn pixels on the
// same ground, so both depend on the colour having no transparency.
void MirroredTextView::setBackgroundColor(const QColor &color) {
    const QColor opaque = color.isValid() && color.alpha() == 255 ? color : QColor();
    if (opaque == m_backgroundColor)
        return;
    m_backgroundColor = opaque;
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent, m_backgroundColor.isValid());
    viewport()->update();
}

void MirroredTextView::setLinkTextAttributes(const QVariantMap &attributes) {
    m_mirror->setLinkAttributes(attributes);
    textStorageDidChange();
}

// The widget's font and the mirror's are set separately: input methods are told the widget's font,
// while the text is laid out with the mirror's.
void MirroredTextView::setDefaultTextFont(const QFont &font) {
    setFont(font);
    m_mirror->setDefaultFont(font);
    textStorageDidChange();
}

// Makes the modifiers and the key-down flag readable to whatever runs inside body. The old values
// are kept on the stack, so a nested call sees its own and the outer one gets its values back.
void MirroredTextView::withCurrentEvent(Qt::KeyboardModifiers modifiers, bool keyDown,
                                        const std::function<void()> &body) {
    const Qt::KeyboardModifiers savedModifiers = m_currentModifiers;
    const bool savedKeyDown = m_currentEventIsKeyDown;
    m_currentModifiers = modifiers;
    m_currentEventIsKeyDown = keyDown;
    body();
    m_currentModifiers = savedModifiers;
    m_currentEventIsKeyDown = savedKeyDown;
}

// The model edit every command ends in.

void MirroredTextView::replaceCharacters(Range range, const QString &text) {
    replaceCharactersWithAttributedText(
        range, platform::AttributedString(text, m_richText ? m_typingAttributes : QVariantMap()));
}

// The range is clamped to the text before anything uses it. In a text of 10 characters, 5
// characters from 8 become 2 from 8, and putting in 3 leaves the caret at 11. There is no check
// for an editable view here, so callers such as insertText make it themselves.
void MirroredTextView::replaceCharactersWithAttributedText(Range range, const platform::AttributedString &text) {
    const qsizetype length = m_text->length();
    range.location = std::clamp<qsizetype>(range.location, 0, length);
    range.length = std::clamp<qsizetype>(range.length, 0, length - range.location);
    // This hook sees the old text and the range about to go; its counterpart below gets the range
    // of the new text in the changed string.
    textStorageWillProcessEditing(range);
    m_text->replaceCharacters(range, text);
    m_anchor = m_position = range.location + text.length();
    textStorageDidProcessEditing(Range(range.location, text.length()));
    // The mirror must be in step before scrollCaretToVisible, which asks it for a caret position
    // that may not have existed there until now. The hook and the signal come last, when text,
    // layout and scroll position agree.
    textStorageDidChange();
    scrollCaretToVisible();
    didChangeText();
    emit textDidChange();
}

// Brings all that depends on the text into step: mirror, scroll range, hosted views, painted area
// and accessibility. The sync comes first because the height and the replayed area are read from
// the mirror.
void MirroredTextView::textStorageDidChange() {
    m_mirror->sync();
    if (m_verifiesMirror && !m_mirror->matchesModel()) {
        ++m_mirrorMismatches;
        ORVEX_LOG_ERROR(QStringLiteral("The text view's layout copy differs from its text"));
    }
    updateScrollBars();
    layoutHostedViews();
    // While the text keeps its height only the replayed paragraphs change;
    // when it grows or shrinks, the text below them moves as well, but what
    // lies above stays where it was.
    const qreal height = m_mirror->usedHeight();
    // The area is in document coordinates, and taking it clears it, so it must be used now.
    // Without an area, or with a negative painted height, there is nothing to compare against and
    // the whole viewport is painted.
    const std::optional<QRectF> area = m_mirror->takeReplayedArea();
    if (area && m_paintedHeight >= 0) {
        if (height == m_paintedHeight) {
            viewport()->update(area->translated(textContainerOrigin()).toAlignedRect().adjusted(-2, -2, 2, 2));
        } else {
            // Everything from the changed area down is painted, with 2 pixels to spare above. An
            // area top of 100.5 with the origin at -40 gives 60.5, then 60, and starts at 58.
            const int top = std::max(0, int(std::floor(area->top() + textContainerOrigin().y())) - 2);
            viewport()->update(QRect(0, top, viewport()->width(), std::max(0, viewport()->height() - top)));
        }
        // The caret was drawn where the text stood before: a paragraph that
        // moved (a new style's spacing) takes it away from the area above.
        if (!m_paintedCaret.isEmpty())
            viewport()->update(m_paintedCaret);
    } else {
        viewport()->update();
    }
    m_paintedHeight = height;
    announceAccessibleChanges();
}

void MirroredTextView::announceAccessibleChanges() {
    m_accessibleAnnouncer->announce(*this);
}

bool MirroredTextView::forgetUnshownAttributeEdits(platform::Range range) {
    return m_mirror->forgetUnshownAttributeEdits(range);
}

// For code about to rely on the layout: it runs the full refresh only if the sync had something to
// replay.
void MirroredTextView::refreshIfModelChanged() {
    if (m_mirror->sync())
        textStorageDidChange();
}

// Every selection made by keys or mouse comes through here, so filteredSelection can change or
// refuse it. A not-found answer refuses, and the old selection stays with no signal sent.
void MirroredTextView::changeSelectionByUser(qsizetype anchor, qsizetype position) {
    const qsizetype length = m_text->length();
    anchor = std::clamp<qsizetype>(anchor, 0, length);
    position = std::clamp<qsizetype>(position, 0, length);
    const Range from = selectedTextRange();
    const Range to(std::min(anchor, position), std::abs(anchor - position));
    const Range accepted = filteredSelection(from, to);
    if (accepted.isNotFound())
        return;
    // An accepted selection keeps its direction: with an anchor of 8 and a caret of 3, the caret
    // stays at the front. A range the filter altered carries no direction, so 6 characters from 2
    // put the anchor at 2 and the caret at 8.
    if (accepted == to) {
        m_anchor = anchor;
        m_position = position;
    } else {
        m_anchor = accepted.location;
        m_position = accepted.end();
    }
    scrollCaretToVisible();
    viewport()->update();
    announceAccessibleChanges();
    didChangeSelection();
    // The editor may have set the text again on a move (to show or hide
    // what depends on where the caret is): a long text still laid out in
    // slices then stands where new estimates put it.
    scrollCaretToVisible();
    emit selectionDidChange();
}

// Commands.

bool MirroredTextView::doCommand(const QString &name) {
    using Op = QTextCursor::MoveOperation;
    // Each entry gives a cursor operation and whether the anchor stays. Moves listed here go
    // straight to move(); those with a method of their own are in the second table. The return
    // value says whether the name is known, so a command that a read-only view ignores still
    // counts as handled.
    static const QHash<QString, std::pair<int, bool>> moves{
        {QStringLiteral("moveLeft"), {Op::Left, false}},
        {QStringLiteral("moveRight"), {Op::Right, false}},
        {QStringLiteral("moveWordLeft"), {Op::WordLeft, false}},
        {QStringLiteral("moveWordRight"), {Op::WordRight, false}},
        {QStringLiteral("moveToBeginningOfLine"), {Op::StartOfLine, false}},
        {QStringLiteral("moveToEndOfLine"), {Op::EndOfLine, false}},
        {QStringLiteral("moveUpAndModifySelection"), {Op::Up, true}},
        {QStringLiteral("moveDownAndModifySelection"), {Op::Down, true}},
        {QStringLiteral("moveLeftAndModifySelection"), {Op::Left, true}},
        {QStringLiteral("moveRightAndModifySelection"), {Op::Right, true}},
        {QStringLiteral("moveWordLeftAndModifySelection"), {Op::WordLeft, true}},
        {QStringLiteral("moveWordRightAndModifySelection"), {Op::WordRight, true}},
        {QStringLiteral("moveToBeginningOfLineAndModifySelection"), {Op::StartOfLine, true}},
        {QStringLiteral("moveToEndOfLineAndModifySelection"), {Op::EndOfLine, true}},
        {QStringLiteral("moveToBeginningOfDocumentAndModifySelection"), {Op::Start, true}},
        {QStringLiteral("moveToEndOfDocumentAndModifySelection"), {Op::End, true}},
    };
    const auto found = moves.constFind(name);
    if (found != moves.cend()) {
        move(found->first, found->second);
        return true;
    }
    static const QHash<QString, void (MirroredTextView::*)()> commands{
        {QStringLiteral("insertNewline"), &MirroredTextView::insertNewline},
        {QStringLiteral("insertLineBreak"), &MirroredTextView::insertLineBreak},
        {QStringLiteral("insertTab"), &MirroredTextView::insertTab},
        {QStringLiteral("insertBacktab"), &MirroredTextView::insertBacktab},
        {QStringLiteral("insertTabIgnoringFieldEditor"), &MirroredTextView::insertTabIgnoringFieldEditor},
        {QStringLiteral("deleteBackward"), &MirroredTextView::deleteBackward},
        {QStringLiteral("deleteForward"), &MirroredTextView::deleteForward},
        {QStringLiteral("deleteWordBackward"), &MirroredTextView::deleteWordBackward},
        {QStringLiteral("deleteWordForward"), &MirroredTextView::deleteWordForward},
        {QStringLiteral("deleteToBeginningOfLine"), &MirroredTextView::deleteToBeginningOfLine},
        {QStringLiteral("deleteToEndOfLine"), &MirroredTextView::deleteToEndOfLine},
        {QStringLiteral("deleteToMark"), &MirroredTextView::deleteToMark},
        {QStringLiteral("deleteToBeginningOfParagraph"), &MirroredTextView::deleteToBeginningOfParagraph},
        {QStringLiteral("deleteToEndOfParagraph"), &MirroredTextView::deleteToEndOfParagraph},
        {QStringLiteral("moveUp"), &MirroredTextView::moveUp},
        {QStringLiteral("moveDown"), &MirroredTextView::moveDown},
        {QStringLiteral("moveToBeginningOfDocument"), &MirroredTextView::moveToBeginningOfDocument},
        {QStringLiteral("moveToEndOfDocument"), &MirroredTextView::moveToEndOfDocument},
        {QStringLiteral("setMark"), &MirroredTextView::setMark},
        {QStringLiteral("selectAll"), &MirroredTextView::selectAll},
    };
    const auto command = commands.constFind(name);
    if (command != commands.cend()) {
        (this->*command.value())();
        return true;
    }
    if (name == QLatin1String("undo")) {
        undo();
        return true;
    }
    if (name == QLatin1String("redo")) {
        redo();
        return true;
    }
    // Puts in the newline directly instead of calling insertNewline, so whatever insertNewline is
    // made to do is bypassed.
    if (name == QLatin1String("insertNewlineIgnoringFieldEditor")) {
        insertText(QStringLiteral("\n"), Range::notFoundRange());
        return true;
    }
    if (name == QLatin1String("copy") || name == QLatin1String("cut") || name == QLatin1String("paste") ||
        name == QLatin1String("pasteAsPlainText")) {
        // The clipboard work belongs to the handler, and the follow-up runs only if it reports
        // success. The command counts as handled either way, so the key is not passed on to the
        // base class.
        if (m_pasteboardHandler && m_pasteboardHandler(name))
            didRunPasteboardCommand(name);
        return true;
    }
    return false;
}

// A not-found range stands for the current selection, which is how typing replaces what is
// selected. This is the read-only check for typed characters, tabs, newlines and committed input.
void MirroredTextView::insertText(const QString &text, Range replacementRange) {
    if (!m_editable)
        return;
    replaceCharacters(replacementRange.isNotFound() ? selectedTextRange() : replacementRange, text);
}

void MirroredTextView::insertNewline() {
    insertText(QStringLiteral("\n"), Range::notFoundRange());
}

// U+2028 is Unicode's line separator: it breaks the line but stays in the same paragraph, where
// "\n" would start a new one.
void MirroredTextView::insertLineBreak() {
    insertText(QString(QChar(0x2028)), Range::notFoundRange());
}

void MirroredTextView::insertTab() {
    insertText(QStringLiteral("\t"), Range::notFoundRange());
}

void MirroredTextView::insertBacktab() {
    // Moves the focus back, as in any text field.
    passFocusMoveOn(false);
}

void MirroredTextView::insertTabIgnoringFieldEditor() {
    insertText(QStringLiteral("\t"), Range::notFoundRange());
}

// The mirror knows where words and laid-out lines end, so a cursor on it does the moving. Start
// and result are both held within the string's length, because the result is used as an index into
// the string.
qsizetype MirroredTextView::movedPosition(int operation, qsizetype from) const {
    QTextCursor cursor(&m_mirror->document());
    cursor.setPosition(int(std::clamp<qsizetype>(from, 0, m_text->length())));
    cursor.movePosition(QTextCursor::MoveOperation(operation));
    return std::min<qsizetype>(cursor.position(), m_text->length());
}

void MirroredTextView::move(int operation, bool extendSelection) {
    const Range selection = selectedTextRange();
    // Left and Right without Shift collapse a selection to its edge instead of stepping past it.
    // With 4 characters selected from 3, Left goes to 3 and Right to 7. Other moves start from the
    // caret.
    if (!extendSelection && selection.length > 0 &&
        (operation == QTextCursor::Left || operation == QTextCursor::Right)) {
        const qsizetype to = operation == QTextCursor::Left ? selection.location : selection.end();
        changeSelectionByUser(to, to);
        return;
    }
    QTextCursor cursor(&m_mirror->document());
    cursor.setPosition(int(m_position));
    cursor.movePosition(QTextCursor::MoveOperation(operation));
    const qsizetype to = std::min<qsizetype>(cursor.position(), m_text->length());
    changeSelectionByUser(extendSelection ? m_anchor : to, to);
}

// A selection is deleted as it is, whatever the operation; only a bare caret uses the move to find
// the range. forwardWhenEmpty covers a caret already at the end: in "hello\nworld" at 5, the move
// to the paragraph's end goes nowhere, so the newline is deleted and the paragraphs join.
void MirroredTextView::deleteByMove(int operation, bool forwardWhenEmpty) {
    if (!m_editable)
        return;
    Range range = selectedTextRange();
    if (range.length == 0) {
        const qsizetype to = movedPosition(operation, m_position);
        range = Range(std::min(to, m_position), std::abs(to - m_position));
        if (range.length == 0 && forwardWhenEmpty && m_position < m_text->length())
            range = Range(m_position, movedPosition(QTextCursor::NextCharacter, m_position) - m_position);
    }
    if (range.length > 0)
        replaceCharacters(range, QString());
}

void MirroredTextView::deleteBackward() {
    deleteByMove(QTextCursor::PreviousCharacter, false);
}

void MirroredTextView::deleteForward() {
    deleteByMove(QTextCursor::NextCharacter, false);
}

void MirroredTextView::deleteWordBackward() {
    deleteByMove(QTextCursor::PreviousWord, false);
}

void MirroredTextView::deleteWordForward() {
    // EndOfWord does not move a caret that already stands at a word's end, so NextWord takes over.
    // In "one two" a caret at 0 deletes "one", and a caret at 3 deletes the space up to 4.
    if (selectedTextRange().length == 0 && movedPosition(QTextCursor::EndOfWord, m_position) == m_position) {
        deleteByMove(QTextCursor::NextWord, false);
        return;
    }
    deleteByMove(QTextCursor::EndOfWord, false);
}

// A line is one laid-out row, so in a wrapped paragraph this stops at the wrap, while the
// paragraph version goes back to the block's start.
void MirroredTextView::deleteToBeginningOfLine() {
    deleteByMove(QTextCursor::StartOfLine, false);
}

void MirroredTextView::deleteToEndOfLine() {
    deleteByMove(QTextCursor::EndOfLine, true);
}

void MirroredTextView::deleteToBeginningOfParagraph() {
    deleteByMove(QTextCursor::StartOfBlock, false);
}

void MirroredTextView::deleteToEndOfParagraph() {
    deleteByMove(QTextCursor::EndOfBlock, true);
}

void MirroredTextView::setMark() {
    m_mark = m_position;
}

// Deletes between the mark and the caret, whichever comes first, and does nothing if no mark was
// set. The mark is clamped because the text may have become shorter since. With the mark at 2 and
// the caret at 6, 4 characters go and both end up at 2.
void MirroredTextView::deleteToMark() {
    if (!m_mark || !m_editable)
        return;
    const qsizetype mark = std::clamp<qsizetype>(*m_mark, 0, m_text->length());
    const Range range(std::min(mark, m_position), std::abs(mark - m_position));
    if (range.length > 0)
        replaceCharacters(range, QString());
    m_mark = m_position;
}

void MirroredTextView::moveUp() {
    move(QTextCursor::Up, false);
}

void MirroredTextView::moveDown() {
    move(QTextCursor::Down, false);
}

void MirroredTextView::moveToBeginningOfDocument() {
    changeSelectionByUser(0, 0);
}

void MirroredTextView::moveToEndOfDocument() {
    changeSelectionByUser(m_text->length(), m_text->length());
}

void MirroredTextView::selectAll() {
    changeSelectionByUser(0, m_text->length());
}

// Geometry and painting.

qsizetype MirroredTextView::characterIndex(QPointF inView, bool exact) const {
    // The point comes in viewport coordinates and is moved into the document's. The mouse handlers
    // take a negative index as no character hit.
    return m_mirror->characterIndex(inView - textContainerOrigin(), exact);
}

QRectF MirroredTextView::caretRect() const {
    QRectF rect = m_mirror->boundingRect(m_position);
    rect.setWidth(1);
    return rect.translated(textContainerOrigin());
}

void MirroredTextView::scrollCaretToVisible() {
    // A viewport without height has nothing to scroll into view, and any caret would count as
    // below it.
    const int height = viewport()->height();
    if (height <= 0)
        return;
    // A long text still laid out in slices lays out what will be shown
    // around the caret first, not everything above it.
    m_mirror->layOutAround(m_position, height, height);
    // The real heights laid out there make the text's height surer.
    updateScrollBars();
    // Read only now, since the layout and the new scroll range above can both move the caret.
    // Rounding goes outwards so that the caret shows whole: in a viewport 400 high, a caret bottom
    // of 415.2 scrolls by 16, and a top of -3.4 scrolls by -4.
    const QRectF caret = caretRect();
    QScrollBar *bar = verticalScrollBar();
    if (caret.top() < 0)
        bar->setValue(bar->value() + int(std::floor(caret.top())));
    else if (caret.bottom() > height)
        bar->setValue(bar->value() + int(std::ceil(caret.bottom() - height)));
}

QSize MirroredTextView::sizeHint() const {
    return QSize(400, int(std::ceil(m_mirror->usedHeight() + 2 * m_inset.height())));
}

// updateGeometry makes the surrounding layout ask for sizeHint again. The counter includes only
// the requests that were not suppressed.
void MirroredTextView::invalidateIntrinsicContentSize() {
    if (suppressIntrinsicContentSizeInvalidation)
        return;
    ++m_intrinsicSizeInvalidations;
    updateGeometry();
}

// Takes a width of the view, insets included, and measures at what remains for the text. Unlike
// sizeHint, it adds no inset height to the result.
qreal MirroredTextView::usedHeight(qreal atWidth) const {
    return m_mirror->usedHeightAtWidth(std::max<qreal>(0, atWidth - 2 * m_inset.width()));
}

// The range is what does not fit: 1000 of content in a viewport of 400 scrolls from 0 to 600, and
// a short text does not scroll. The height is rounded up so that a last fraction of a pixel can
// still be reached. Setting the range may clamp the value and so scroll the view.
void MirroredTextView::updateScrollBars() {
    const int content = int(std::ceil(m_mirror->usedHeight() + 2 * m_inset.height()));
    verticalScrollBar()->setRange(0, std::max(0, content - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(20);
}

void MirroredTextView::resizeEvent(QResizeEvent *event) {
    QAbstractScrollArea::resizeEvent(event);
    // The width comes first because it decides the line breaks, and so the height that the scroll
    // range is made from.
    updateTextWidth();
    updateScrollBars();
    layoutHostedViews();
}

void MirroredTextView::scrollContentsBy(int dx, int dy) {
    // Set by the blocksMoved handler around its scroll. Moving the pixels here would shift text
    // that already stands in the right place.
    if (m_followingMovedText) {
        // The text moved as much as the scroll: what is shown is unchanged.
    } else if (m_backgroundColor.isValid()) {
        // The drawn pixels, what is still to be drawn and the hosted views
        // move with the text; only the uncovered band is painted. The caret
        // drawn moved with them.
        viewport()->scroll(dx, dy);
        m_paintedCaret.translate(dx, dy);
    } else {
        // Pixels over a background the view does not paint cannot be moved.
        viewport()->update();
    }
    layoutHostedViews();
}

// Draws nothing itself. paintEvent calls it after the background fill and before the text, with
// the painter already in document coordinates.
void MirroredTextView::drawViewBackground(QPainter &, const QRectF &) {}

void MirroredTextView::paintEvent(QPaintEvent *event) {
    QPainter painter(viewport());
    if (m_backgroundColor.isValid())
        painter.fillRect(event->rect(), m_backgroundColor);
    const QPointF origin = textContainerOrigin();
    // The painter is moved to the document's origin, so the area to paint must be moved the
    // opposite way to match. It serves as the clip of the document's drawing.
    const QRectF dirty = QRectF(event->rect()).translated(-origin);
    painter.translate(origin);
    drawViewBackground(painter, dirty);

    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = dirty;
    context.palette = palette();
    // What this paint covers is drawn afresh, a caret inside it included.
    m_paintedCaret -= event->region();
    if (hasFocus() && m_editable) {
        // Text being composed is in the block's layout but not in the document, so the caret is
        // pushed behind it: at position 5 with 3 composed characters it is drawn at 8.
        context.cursorPosition = int(m_position) + (m_preedit.isEmpty() ? 0 : int(m_preedit.size()));
        QRectF caret = m_mirror->boundingRect(context.cursorPosition);
        caret.setWidth(1);
        // Remembers, in viewport coordinates, where caret pixels now are, so that
        // textStorageDidChange can have them painted over. Only the part inside the region being
        // painted counts, as the rest is not drawn now.
        m_paintedCaret += event->region().intersected(caret.translated(origin).toAlignedRect().adjusted(-1, -1, 1, 1));
    }
    const Range selection = selectedTextRange();
    if (selection.length > 0) {
        QAbstractTextDocumentLayout::Selection painted;
        QTextCursor cursor(&m_mirror->document());
        cursor.setPosition(int(selection.location));
        cursor.setPosition(int(selection.end()), QTextCursor::KeepAnchor);
        painted.cursor = cursor;
        const QColor color = m_selectionColor.isValid() ? m_selectionColor : palette().color(QPalette::Highlight);
        painted.format.setBackground(color);
        // A selection colour set on the view keeps the text's own colours. Only the palette's
        // highlight comes with a matching text colour.
        if (!m_selectionColor.isValid())
            painted.format.setForeground(palette().color(QPalette::HighlightedText));
        context.selections.append(painted);
    }
    m_mirror->document().documentLayout()->draw(&painter, context);
}

// Keys and input methods.

void MirroredTextView::keyPressEvent(QKeyEvent *event) {
    // A key is tried first as a bound command, then as Alt-Space, then as text to type. What none
    // of them handles goes to the base class.
    const QString command = KeyBindings::command(*event);
    bool handled = false;
    const bool savedArrowKey = m_currentEventIsArrowKey;
    m_currentEventIsArrowKey = event->key() == Qt::Key_Left || event->key() == Qt::Key_Right ||
                               event->key() == Qt::Key_Up || event->key() == Qt::Key_Down;
    withCurrentEvent(event->modifiers(), true, [&] {
        // Undo and redo run without an UndoableEdit, which would open a step around the very
        // change that walks through the steps.
        if (command == QLatin1String("undo") || command == QLatin1String("redo")) {
            handled = doCommand(command);
            return;
        }
        if (!command.isEmpty()) {
            UndoableEdit edit(*this, undoKindOfCommand(command));
            handled = doCommand(command);
            return;
        }
        if (event->key() == Qt::Key_Space && KeyBindings::isExactly(event->modifiers(), Qt::AltModifier)) {
            // Alt-Space types the no-break space (the key the chooser listens for).
            UndoableEdit edit(*this, QStringLiteral("typing"));
            if (m_editable)
                insertText(QString(QChar(0x00A0)), Range::notFoundRange());
            handled = m_editable;
            return;
        }
        const QString text = event->text();
        // Keys such as Return carry a control character as their text, which is not printable and
        // is dropped here. Control and Meta mean a shortcut, but Alt is let through because it can
        // compose characters.
        const bool typed = !text.isEmpty() && !text.at(0).isNull() &&
                           std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isPrint() || c == QChar(0x00A0); }) &&
                           !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
        if (typed && m_editable) {
            UndoableEdit edit(*this, QStringLiteral("typing"));
            insertText(text, Range::notFoundRange());
            handled = true;
        }
    });
    m_currentEventIsArrowKey = savedArrowKey;
    if (handled)
        event->accept();
    else
        QAbstractScrollArea::keyPressEvent(event);
}

// The focus chain is a ring that also holds hidden, disabled and unrelated widgets, so those are
// stepped over. The walk ends with null when it comes back to this view.
MirroredTextView *MirroredTextView::neighbourTextView(bool previous) const {
    QWidget *candidate = previous ? previousInFocusChain() : nextInFocusChain();
    while (candidate && candidate != this) {
        auto *textView = qobject_cast<MirroredTextView *>(candidate);
        if (textView && textView->isVisible() && textView->isEnabled() && textView->focusPolicy() != Qt::NoFocus)
            return textView;
        candidate = previous ? candidate->previousInFocusChain() : candidate->nextInFocusChain();
    }
    return nullptr;
}

bool MirroredTextView::focusNextPrevChild(bool next) {
    // Tab and Shift-Tab typed here are the text system's commands
    // (insertTab, insertBacktab), not the widget's focus moves: they reach
    // the key bindings, and a command that does not take them passes them
    // on. A view inside this one asking moves the focus as usual.
    if (hasFocus())
        return false;
    return QAbstractScrollArea::focusNextPrevChild(next);
}

// Calls the base class directly, because this class's own focusNextPrevChild refuses to move while
// the view has the focus, which is just when a Tab command needs it.
bool MirroredTextView::passFocusMoveOn(bool next) {
    return QAbstractScrollArea::focusNextPrevChild(next);
}

// Shows the composed text in the layout of the caret's block only. Neither the string nor the
// mirrored document contains it, so it creates no edit until it is committed. The old block is
// cleared first, since the caret may have moved to another one and the text would then show twice.
void MirroredTextView::updatePreedit() {
    if (m_preeditBlock >= 0) {
        const QTextBlock old = m_mirror->document().findBlockByNumber(m_preeditBlock);
        if (old.isValid() && old.layout())
            old.layout()->setPreeditArea(-1, QString());
        m_preeditBlock = -1;
    }
    if (m_preedit.isEmpty())
        return;
    const QTextBlock block = m_mirror->document().findBlock(int(m_position));
    if (!block.isValid() || !block.layout())
        return;
    // The layout counts from the block's start: a caret at 12 in a block that starts at 10 is 2.
    // Marking the block dirty makes the document lay it out again with the composed text, and its
    // number is kept so the next call can clear it.
    block.layout()->setPreeditArea(int(m_position - block.position()), m_preedit);
    m_mirror->document().markContentsDirty(block.position(), block.length());
    m_preeditBlock = block.blockNumber();
}

void MirroredTextView::inputMethodEvent(QInputMethodEvent *event) {
    if (!m_editable) {
        event->ignore();
        return;
    }
    withCurrentEvent({}, false, [&] {
        UndoableEdit edit(*this, QStringLiteral("typing"));
        const bool hadPreedit = !m_preedit.isEmpty();
        // An empty commit with a replacement length still counts, as it asks for characters to be
        // deleted.
        const bool commits = !event->commitString().isEmpty() || event->replacementLength() > 0;
        Range replacement = Range::notFoundRange();
        // The start is relative to the caret: at 10, a start of -3 with a length of 3 replaces 3
        // characters from 7. With both at zero the range stays not-found, and the selection is
        // replaced.
        if (event->replacementLength() > 0 || event->replacementStart() != 0)
            replacement = Range(std::max<qsizetype>(0, m_position + event->replacementStart()), event->replacementLength());
        // A composition that ends, or is replaced by committed text, is unmarked first.
        if (hadPreedit && (commits || event->preeditString().isEmpty()))
            unmarkText();
        if (commits)
            insertText(event->commitString(), replacement);
        // New composed text goes in after the commit, so it is placed at the caret the commit has
        // left.
        if (!event->preeditString().isEmpty())
            setMarkedText(event->preeditString(), commits ? Range::notFoundRange() : replacement);
    });
    viewport()->update();
    event->accept();
}

void MirroredTextView::setMarkedText(const QString &text, Range) {
    m_preedit = text;
    updatePreedit();
}

void MirroredTextView::unmarkText() {
    m_preedit.clear();
    updatePreedit();
}

QVariant MirroredTextView::inputMethodQuery(Qt::InputMethodQuery query) const {
    const Range selection = selectedTextRange();
    switch (query) {
    case Qt::ImEnabled:
        return m_editable;
    case Qt::ImCursorRectangle:
        // caretRect is in viewport coordinates, and the margins set the viewport off from the
        // widget's corner, so its position is added.
        return caretRect().translated(viewport()->pos());
    case Qt::ImFont:
        return font();
    case Qt::ImCursorPosition: {
        const QTextBlock block = m_mirror->document().findBlock(int(m_position));
        return int(m_position - block.position());
    }
    case Qt::ImAnchorPosition: {
        const QTextBlock block = m_mirror->document().findBlock(int(m_position));
        // Surrounding text is given as one block, so cursor and anchor must count within it. An
        // anchor in another block is held at the nearer end: for a block at 20 of length 11, an
        // anchor at 5 gives 0 and one at 40 gives 10. The length includes the block's separator,
        // hence the minus one.
        return int(std::clamp<qsizetype>(m_anchor - block.position(), 0, block.length() - 1));
    }
    case Qt::ImSurroundingText:
        return m_mirror->document().findBlock(int(m_position)).text();
    case Qt::ImCurrentSelection:
        return m_text->string().mid(selection.location, selection.length);
    case Qt::ImAbsolutePosition:
        return int(m_position);
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

// The mouse.

void MirroredTextView::baseMousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton)
        return;
    const qsizetype index = characterIndex(event->position(), false);
    if (index < 0)
        return;
    const bool extend = event->modifiers().testFlag(Qt::ShiftModifier);
    const Range selection = selectedTextRange();
    // A plain press inside the selection may begin a drag, so the selection is left alone and the
    // point kept. mouseMoveEvent or mouseReleaseEvent then settles what it was. The end is
    // exclusive: 3 characters from 4 cover 4, 5 and 6.
    if (m_dragStartHandler && !extend && selection.length > 0 && index >= selection.location && index < selection.end()) {
        m_dragCandidate = event->position();
        return;
    }
    changeSelectionByUser(extend ? m_anchor : index, index);
    m_selectingWithMouse = true;
}

void MirroredTextView::mousePressEvent(QMouseEvent *event) {
    setFocus(Qt::MouseFocusReason);
    // The modifiers are published with the key-down flag off, so code reacting to the selection
    // change can tell a click from a key.
    withCurrentEvent(event->modifiers(), false, [&] { baseMousePressEvent(event); });
}

void MirroredTextView::mouseMoveEvent(QMouseEvent *event) {
    if (m_dragCandidate && (event->buttons() & Qt::LeftButton) &&
        (event->position() - *m_dragCandidate).manhattanLength() >= QApplication::startDragDistance()) {
        const QPointF pressed = *m_dragCandidate;
        // Cleared before the handler runs, so events arriving during a drag do not find the press
        // still waiting. If the handler takes the drag, no selecting starts.
        m_dragCandidate.reset();
        if (m_dragStartHandler(selectedTextRange(), event->modifiers()))
            return;
        // Declined: the press selects from where it happened.
        const qsizetype from = characterIndex(pressed, false);
        changeSelectionByUser(from, from);
        m_selectingWithMouse = true;
    }
    if (!m_selectingWithMouse || !(event->buttons() & Qt::LeftButton))
        return;
    const qsizetype index = characterIndex(event->position(), false);
    // Moves within the same character are skipped, as each call would scroll, announce and signal
    // again.
    if (index >= 0 && index != m_position)
        changeSelectionByUser(m_anchor, index);
}

void MirroredTextView::mouseReleaseEvent(QMouseEvent *event) {
    if (m_dragCandidate) {
        // A click inside the selection that never became a drag places the caret.
        const qsizetype index = characterIndex(*m_dragCandidate, false);
        m_dragCandidate.reset();
        if (index >= 0)
            changeSelectionByUser(index, index);
    }
    (void)event;
    m_selectingWithMouse = false;
}

// Selects the word with the anchor at its start. m_selectingWithMouse is not set here, so this
// press does not itself start a selection by dragging.
void MirroredTextView::mouseDoubleClickEvent(QMouseEvent *event) {
    const qsizetype index = characterIndex(event->position(), false);
    if (index < 0)
        return;
    QTextCursor cursor(&m_mirror->document());
    cursor.setPosition(int(index));
    cursor.select(QTextCursor::WordUnderCursor);
    changeSelectionByUser(cursor.selectionStart(), std::min<qsizetype>(cursor.selectionEnd(), m_text->length()));
}

// The view accepts drops only while it has a handler; an empty function turns them off again.
void MirroredTextView::setDropHandler(std::function<void(QDropEvent *)> handler) {
    m_dropHandler = std::move(handler);
    setAcceptDrops(bool(m_dropHandler));
}

// Enter, move and drop events all go to the same handler, which must tell them apart by type and
// accept them itself. Leaving is not passed to it.
void MirroredTextView::dragEnterEvent(QDragEnterEvent *event) {
    if (m_dropHandler)
        m_dropHandler(event);
    else
        event->ignore();
}

void MirroredTextView::dragLeaveEvent(QDragLeaveEvent *event) {
    QAbstractScrollArea::dragLeaveEvent(event);
}

void MirroredTextView::dragMoveEvent(QDragMoveEvent *event) {
    if (m_dropHandler)
        m_dropHandler(event);
    else
        event->ignore();
}

void MirroredTextView::dropEvent(QDropEvent *event) {
    if (m_dropHandler)
        m_dropHandler(event);
    else
        event->ignore();
}

// The caret is drawn only with the focus, so gaining it needs a repaint to show the caret and
// losing it needs one to remove it.
void MirroredTextView::focusInEvent(QFocusEvent *event) {
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void MirroredTextView::focusOutEvent(QFocusEvent *event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

} // namespace ondrix
