/*
 * Joins a table cell's text storage to the editor view that shows it, and carries events both
 * ways. Both work on one storage, so the view is refreshed after a change before its lines are
 * measured or read. Focus and edits that the view reports go on to the delegate as the beginning,
 * change and end of editing. A held press starts a timer that feeds pan stages to the table widget
 * until the release. Pasteboard commands work through an ordered list of types, each read or
 * written by its own path.
 */
#include "OndrixMacEditor/TextEditor/Tables/MacTableCellTextView.h"

#include <QMouseEvent>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <chrono>
#include "Models/InlineMetadata.h"
#include "Models/Section.h"
#include "NSItemProvider/PasteboardType.h"
#include "OndrixMacEditor/TextEditor/SectionTextPasteboardPayload.h"
#include "OndrixMacEditor/TextEditor/Tables/TableCellEditorView.h"
#include "OndrixMacEditor/TextEditor/TextDocumentMirror.h"
#include "OndrixMacEditor/Themes/ThemeManager.h"
#include "OndrixMacEditor/Themes/MacTheme.h"
#include "OndrixMacEditor/ThemedDrawing.h"
#include "OrvexFoundation/Concurrency/QueueTimers.h"
#include "OrvexFoundation/Text/AttributedStringUtilities.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Pasteboard/Qt/QtPasteboard.h"
#include "Platform/TextStyles/RichTextReader.h"
#include "Platform/TextStyles/Color.h"
#include "Platform/TextStyles/RichTextWriter.h"
#include "Platform/TextStyles/TextAttributeName.h"
#include "Platform/Values/AttributedString.h"
#include "Tables/Views/TableGrid.h"
#include "Tables/Views/TableGridCell.h"
#include "Tables/Views/TableWidget.h"
#include "TextTransformation/Sections/SectionTransformer.h"

namespace ondrix {

namespace {

namespace Standard = platform::StandardPasteboardType;

/// The text system's own readers and writers, after the note-text payload.
const QStringList &macTableCellBaseReadableTypes() {
    static const QStringList types{Standard::rtf, Standard::rtfAlternative, Standard::string, Standard::plainText};
    return types;
}

const QStringList &macTableCellBaseWritableTypes() {
    static const QStringList types{Standard::rtf, Standard::string};
    return types;
}

// Null when the cell has no cell view or its cell view has no grid; panning and taking focus then
// do nothing.
TableWidget *macTableCellWidget(const TableCellTextView &view) {
    TableGridCell *cell = view.cellView();
    if (!cell || !cell->grid())
        return nullptr;
    return cell->grid()->tableWidget();
}

} // namespace

const QString MacTableCellTextView::selectionTrackingTimerName =
    QStringLiteral("TableCellTextView_selectionTrackingTimer");

MacTableCellTextView::MacTableCellTextView(const QRectF &frame)
    : TableCellTextView(frame), m_view(new TableCellEditorView(this, sharedTextStorage())) {
    // A widget without a parent would show as a window of its own, so the view stays hidden until
    // `viewWillMoveToWindow` gives it a place.
    m_view->hide();
}

MacTableCellTextView::~MacTableCellTextView() {
    // The timer's name is shared by all cells, so it is cancelled only if this cell is the one
    // tracking a press; otherwise another cell's tracking would end.
    if (m_isDraggingSelection)
        orvex::cancelTimer(platform::DispatchQueue::main(), selectionTrackingTimerName, false);
    if (m_view) {
        // `deleteLater` leaves the view alive until the event loop comes round, so its link to
        // this object is cut first: no later event may reach an owner that is gone.
        m_view->detachOwner();
        m_view->hide();
        m_view->setParent(nullptr);
        m_view->deleteLater();
    }
}

void MacTableCellTextView::setHidden(bool hidden) {
    m_hidden = hidden;
    // Outside a parent only the flag is kept; `viewWillMoveToWindow` applies it once the view is
    // put in place.
    if (m_view && m_view->parentWidget())
        m_view->setVisible(!hidden);
}

// The framework's cell text view.

platform::Range MacTableCellTextView::cellSelectedTextRange() const {
    return m_view ? m_view->selectedTextRange() : platform::Range::notFoundRange();
}

void MacTableCellTextView::setCellSelectedTextRange(platform::Range range) {
    if (m_view)
        m_view->setSelectedTextRange(range);
}

void MacTableCellTextView::makeTextCellTextViewFirstResponder() {
    if (!m_view || !m_view->parentWidget())
        return;
    m_view->setFocus(Qt::OtherFocusReason);
    // A window that is not active takes the focus widget without telling
    // it; the view is its window's first responder all the same.
    if (!m_isFirstResponder && m_view->window()->focusWidget() == m_view)
        editorDidTakeFocus();
}

bool MacTableCellTextView::platformBecomeFirstResponder() {
    m_isFirstResponder = true;
    // Each new focus starts a new round of editing, so the first edit after it is reported as a
    // beginning again.
    m_editingBegan = false;
    return true;
}

bool MacTableCellTextView::platformResignFirstResponder() {
    m_isFirstResponder = false;
    return true;
}

// Walks the range character by character and adds a line's rectangle when it differs from the last
// one added. If characters 0 to 5 stand in one line and 6 to 9 in the next, the range 0 to 10
// gives two rectangles. An empty range gives none, and the part of a range past the end of the
// text is ignored.
QList<QRectF> MacTableCellTextView::lineRects(platform::Range forCharacterRange) const {
    QList<QRectF> lines;
    if (!m_view)
        return lines;
    // The lines are read from the mirror's document, which follows the storage only once it is
    // refreshed.
    m_view->refreshIfModelChanged();
    const QTextDocument &document = m_view->mirror().document();
    const qsizetype length = textStorage().length();
    for (qsizetype at = forCharacterRange.location; at < forCharacterRange.end() && at < length; ++at) {
        const QTextBlock block = document.findBlock(int(at));
        if (!block.isValid() || !block.layout())
            continue;
        // A layout counts from the start of its block: character 12 in a block that starts at 10
        // is position 2. The line's rectangle is relative to the layout too, hence the translation
        // below.
        const QTextLine line = block.layout()->lineForTextPosition(int(at - block.position()));
        if (!line.isValid())
            continue;
        const QRectF rect = line.rect().translated(block.layout()->position());
        if (lines.isEmpty() || lines.last() != rect)
            lines.append(rect);
    }
    return lines;
}

void MacTableCellTextView::setTypingAttributes(const QVariantMap &attributes) {
    if (m_view)
        m_view->setCurrentTypingAttributes(attributes);
}

void MacTableCellTextView::selectAll() {
    if (m_view)
        m_view->selectAll();
}

void MacTableCellTextView::textStorageDidChange() {
    if (m_view)
        m_view->refreshIfModelChanged();
}

// Measuring.

QSizeF MacTableCellTextView::sizeThatFits(QSizeF proposed) const {
    if (!m_view)
        return frame().size();
    const qreal width = proposed.width();
    // The view breaks its lines at the width it is measured at: the grid
    // measures a cell at one width for as long as the table keeps its
    // width, and the view's frame only rounds that out to whole pixels. So
    // the view lays out only what an edit touched, and measuring reads the
    // height of the lines it shows.
    if (m_view->lineBreakingWidth() != width)
        m_view->setLineBreakingWidth(width);
    // During the hand-over the storage may carry the selection marks; they are forgotten before
    // the refresh so that measuring does not lay the text out for them.
    if (m_handingOverToGrid)
        m_view->forgetHandOverMarks();
    m_view->refreshIfModelChanged();
    // Empty text has a height of 0 without asking the mirror.
    return QSizeF(width, textStorage().isEmpty() ? 0 : m_view->mirror().usedHeight());
}

void MacTableCellTextView::informGridOfChange(bool reloadNeeded) {
    // The edit itself is shown first. The hand-over then marks the selection
    // in the text and removes the marks again: attributes nothing shows, so
    // the view does not lay the text out for them, unless the host reloads
    // the cell's text while it has it.
    if (m_view)
        m_view->refreshIfModelChanged();
    // Up only for the call below, in which `sizeThatFits` may be asked for this cell's height.
    // With a reload it stays down, so changes made to the text during the call are laid out like
    // any others.
    m_handingOverToGrid = !reloadNeeded;
    TableCellTextView::informGridOfChange(reloadNeeded);
    m_handingOverToGrid = false;
    // The marks are removed by now; forgetting them once more keeps the next refresh from taking
    // their removal for an edit.
    if (m_view && !reloadNeeded)
        m_view->forgetHandOverMarks();
}

// The look and the place on screen.

void MacTableCellTextView::viewWillMoveToWindow(QWidget *parent) {
    if (!m_view)
        return;
    // Qt hides a widget when its parent is set, which is why visibility is applied again at the
    // end, from the flag that `setHidden` keeps.
    if (m_view->parentWidget() != parent)
        m_view->setParent(parent);
    if (!parent) {
        m_view->hide();
        return;
    }
    // The grid draws behind the text; links take the theme's colour.
    m_view->setAutoFillBackground(false);
    m_view->viewport()->setAutoFillBackground(false);
    if (const auto theme = ThemeManager::shared().theme())
        m_view->setLinkTextAttributes(
            {{platform::TextAttributeName::foregroundColor, QVariant::fromValue(toPlatformColor(theme->linkColor()))}});
    m_view->setVisible(!m_hidden);
}

QRect MacTableCellTextView::geometryInParent(QPointF cellOriginInParent) const {
    // Rounds outwards so that no part of the text is cut off: a frame of 100 by 20.4 at the
    // origin, placed at (10.5, 5), covers x 10 to 111 and y 5 to 26, a rectangle of 101 by 21
    // pixels.
    return frame().translated(cellOriginInParent).toAlignedRect();
}

void MacTableCellTextView::placeView(QPointF cellOriginInParent) {
    if (!m_view)
        return;
    const QRect geometry = geometryInParent(cellOriginInParent);
    if (m_view->geometry() != geometry)
        m_view->setGeometry(geometry);
    // `isHidden` tells the view's own state, not that of its ancestors, so a hidden window does
    // not cause a `setVisible` at every placement.
    if (m_view->parentWidget() && m_view->isHidden() != m_hidden)
        m_view->setVisible(!m_hidden);
}

// Selection across cells.

QPointF MacTableCellTextView::mouseLocationInCell() const {
    if (!m_view)
        return {};
    // From the screen to the view, then to the cell by adding the frame's origin: 4 to the right
    // of the view's left edge, in a frame at x 8, is 12 in the cell.
    return m_view->mapFromGlobal(m_view->lastMouseLocation()) + frame().topLeft();
}

void MacTableCellTextView::panStage(int stage, QPointF inCell) {
    TableWidget *widget = macTableCellWidget(*this);
    if (!widget || !cellView())
        return;
    widget->handlePan(*cellView(), inCell, *this, TableWidget::PanStage(stage));
}

void MacTableCellTextView::mouseDown(QMouseEvent *event) {
    if (!m_view)
        return;
    // The event's position is relative to the view, while the pan is followed in the cell's
    // coordinates.
    panStage(int(TableWidget::PanStage::beginning), event->position() + frame().topLeft());
    // The timer holds the view weakly: a cell that goes ends its tracking.
    const QPointer<TableCellEditorView> view = m_view;
    // At each tick the pan is told the pointer's last known location, whether or not it has moved
    // since the tick before.
    orvex::scheduleRepeatingTimer(
        platform::DispatchQueue::main(), selectionTrackingTimerName,
        std::chrono::milliseconds(selectionTrackingIntervalMilliseconds), std::nullopt, true, [view] {
            MacTableCellTextView *self = view ? view->owner() : nullptr;
            if (!self) {
                // The cell went while its press was held: nothing to follow.
                orvex::cancelTimer(platform::DispatchQueue::main(), selectionTrackingTimerName, false);
                return;
            }
            if (self->m_isDraggingSelection)
                self->panStage(int(TableWidget::PanStage::ongoing), self->mouseLocationInCell());
        });
    // Raised before the view handles the press, because `mouseUp` and the timer both do nothing
    // while it is down.
    m_isDraggingSelection = true;
    // The text system's own tracking; the release ends it (`mouseUp`).
    m_view->runBaseMousePress(event);
}

void MacTableCellTextView::mouseUp() {
    // A release without a tracked press, or a second one for the same press, is ignored, so a
    // press is ended once.
    if (!m_isDraggingSelection)
        return;
    m_isDraggingSelection = false;
    orvex::cancelTimer(platform::DispatchQueue::main(), selectionTrackingTimerName, false);
    panStage(int(TableWidget::PanStage::ending), mouseLocationInCell());
}

// Focus and edits, as the view reports them.

void MacTableCellTextView::editorDidTakeFocus() {
    // `makeTextCellTextViewFirstResponder` may call this after the view has already reported its
    // focus, so a cell that is first responder is left alone.
    if (m_isFirstResponder || !macTableCellWidget(*this))
        return;
    becomeFirstResponder();
}

void MacTableCellTextView::editorDidLoseFocus() {
    if (!m_isFirstResponder)
        return;
    resignFirstResponder();
    // Lowered here whatever the call above did, so that the next focus counts as a new one.
    m_isFirstResponder = false;
    // Sent even if nothing was typed, so the delegate can hear an end without a beginning.
    if (m_delegate)
        m_delegate->textDidEndEditing(*this);
}

void MacTableCellTextView::editorDidChangeText() {
    // A paste changes the text through the view as well, but `readSelection` refreshes the view
    // and informs the grid itself, so the report is dropped here.
    if (m_readingPasteboard || !m_delegate || !cellView())
        return;
    // Editing begins with the first change, not with the focus, and is reported before that
    // change.
    if (!m_editingBegan) {
        m_editingBegan = true;
        m_delegate->textDidBeginEditing(*this);
    }
    m_delegate->textDidChange(*this);
    textStorageDidChange();
}

void MacTableCellTextView::unscript() {
    removeInSelection(InlineStyle::subscriptStyle);
    removeInSelection(InlineStyle::superscript);
}

// The pasteboard.

QStringList MacTableCellTextView::readablePasteboardTypes() const {
    // The order is the preference when pasting. The loop adds just the types not yet listed, at
    // most the alternative rich text and plain text ones, at the end.
    QStringList types{PasteboardType::sectionText(), Standard::rtf, Standard::string};
    for (const QString &type : macTableCellBaseReadableTypes())
        if (!types.contains(type))
            types.append(type);
    return types;
}

QStringList MacTableCellTextView::writablePasteboardTypes() const {
    QStringList types{PasteboardType::sectionText()};
    types.append(macTableCellBaseWritableTypes());
    return types;
}

bool MacTableCellTextView::writeSelection(platform::Pasteboard &to, const QString &type) {
    if (type != PasteboardType::sectionText())
        return writeStandard(to, type);
    const platform::Range selection = cellSelectedTextRange();
    // An empty selection passes here, unlike in `writeStandard`; copy and cut return before they
    // get this far with one.
    if (selection.isNotFound() || selection.end() > textStorage().length())
        return false;
    // A new note of default values that holds only the selected paragraphs,
    // read with the cell's own transformer.
    Section section;
    section.setParagraphs(paragraphs(textStorage(), selection, *sectionTransformer()));
    const std::optional<QVariant> payload = SectionTextPasteboardPayload::propertyList(section.propertyDictionary());
    return payload && to.setPropertyList(*payload, type);
}

bool MacTableCellTextView::writeStandard(platform::Pasteboard &to, const QString &type) {
    const platform::Range selection = cellSelectedTextRange();
    if (selection.isNotFound() || selection.length == 0 || selection.end() > textStorage().length())
        return false;
    const platform::AttributedString selected = textStorage().attributedSubstring(selection);
    if (type == Standard::rtf) {
        const QByteArray data = platform::richTextDocument(selected);
        if (data.isEmpty())
            return false;
        to.setData(data, type);
        return true;
    }
    if (type == Standard::string) {
        to.setString(orvex::pasteboardString(selected), type);
        return true;
    }
    return false;
}

bool MacTableCellTextView::readSelection(platform::Pasteboard &from, const QString &type) {
    if (type == PasteboardType::sectionText()) {
        const std::optional<QVariant> propertyList = from.propertyList(type);
        if (!propertyList)
            return false;
        const std::optional<Section> section = SectionTextPasteboardPayload::section(*propertyList);
        if (!section)
            return false;
        // The payload path ends with `replaceSelection`; the steps below serve the standard types
        // only.
        replaceSelection(*section);
        return true;
    }
    const bool read = readStandard(from, type);
    // Pasted text never claims another paragraph's identity.
    textStorage().removeAttribute(rawValue(InlineMetadata::AttributeKey::paragraphIdentifier),
                                  textStorage().wholeRange());
    // The storage was changed directly, so the view catches up first; the grid is then told to
    // reload, as the delegate heard nothing of the paste.
    textStorageDidChange();
    if (cellView())
        informGridOfChange(true);
    return read;
}

bool MacTableCellTextView::readStandard(platform::Pasteboard &from, const QString &type) {
    if (!m_view)
        return false;
    std::optional<platform::AttributedString> text;
    if (type == Standard::rtf || type == Standard::rtfAlternative) {
        if (const std::optional<QByteArray> data = from.data(type))
            text = platform::attributedStringOfRichTextDocument(*data);
    } else if (type == Standard::string || type == Standard::plainText) {
        // A plain string has no look of its own and takes the current typing attributes, while
        // rich text brings its own.
        if (const std::optional<QString> string = from.string(type))
            text = platform::AttributedString(*string, m_view->currentTypingAttributes());
    }
    if (!text)
        return false;
    // Must enclose just the replacement: left up, it would silence the report of every later edit.
    m_readingPasteboard = true;
    m_view->replaceCharactersWithAttributedText(m_view->selectedTextRange(), *text);
    m_readingPasteboard = false;
    return true;
}

bool MacTableCellTextView::runPasteboardCommand(const QString &command) {
    static const std::shared_ptr<platform::QtPasteboard> general = platform::QtPasteboard::general();
    return runPasteboardCommand(command, *general);
}

bool MacTableCellTextView::runPasteboardCommand(const QString &command, platform::Pasteboard &board) {
    if (!m_view)
        return false;
    const platform::Range selection = cellSelectedTextRange();
    if (command == QLatin1String("copy") || command == QLatin1String("cut")) {
        // Still true, since the command was recognised; the board keeps what it held because it is
        // cleared only below.
        if (selection.isNotFound() || selection.length == 0)
            return true;
        board.clearContents();
        for (const QString &type : writablePasteboardTypes())
            writeSelection(board, type);
        // The text goes only after every type was written, as the writers read it from the storage
        // through the live selection.
        if (command == QLatin1String("cut"))
            m_view->replaceCharactersWithAttributedText(selection, platform::AttributedString());
        return true;
    }
    if (command == QLatin1String("paste")) {
        if (const std::optional<QString> type = board.availableType(readablePasteboardTypes()))
            readSelection(board, *type);
        return true;
    }
    if (command == QLatin1String("pasteAsPlainText")) {
        // Only the plain types are asked for, so a payload or rich text on the board is passed
        // over and the text comes in with the typing attributes.
        if (const std::optional<QString> type = board.availableType({Standard::string, Standard::plainText}))
            readSelection(board, *type);
        return true;
    }
    return false;
}

} // namespace ondrix
