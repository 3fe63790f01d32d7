/*
 * Puts a note table on screen with Qt: a content view holds the row and column buttons, their
 * menus and one transparent strip per row for the cells' text views. A button click first goes to
 * the base class and then opens its menu, whose items carry action strings that validateMenuItem
 * checks and performAction runs. Nothing is laid out until attachNativeView supplies a parent;
 * after that, changes request a deferred layoutNativeContent, which fits the strips to their rows
 * and then places the text views inside them. The pointers to Qt objects can turn null when a Qt
 * parent deletes its children, so methods test them before use.
 */
#include "OndrixMacEditor/TextEditor/Tables/MacTableWidget.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <QTimer>
#include <QToolButton>
#include <QTransform>
#include "OndrixMacEditor/EditorTexts.h"
#include "OndrixMacEditor/TextEditor/Tables/MacTableCellTextView.h"
#include "OndrixMacEditor/TextEditor/Tables/MacTableWidgetView.h"
#include "OndrixMacEditor/TextEditor/Tables/TableCellEditorView.h"
#include "Platform/Pasteboard/Pasteboard.h"
#include "Platform/Resources/LocalizedFormat.h"
#include "StyleKit/StyleKitImage.h"
#include "Tables/CopiedCells/CopiedCells.h"
#include "Tables/TableWidgetFactory.h"
#include "Tables/Views/TableGrid.h"
#include "Tables/Views/TableGridCell.h"
#include "Tables/Views/TableGridLayout.h"
#include "TextTransformation/StyleSheets/SectionStyleSheet.h"

namespace ondrix {

namespace {

/// The dots image at the button size in a colour, turned a quarter for rows.
QIcon macTableWidgetDotsIcon(qreal length, const platform::Color &color, bool rotated) {
    const ImagePtr image = StyleKitImage(StyleKitImage::dots)
                               .image(QSizeF(length, length),
                                      Color(color.red(), color.green(), color.blue(), color.alpha()),
                                      ResizingBehavior::aspectFit);
    // The ratio used for rendering is set again on the pixmap, so Qt reads the extra pixels as
    // density and not as size: a pixmap 40 pixels wide at ratio 2 draws 20 wide. Without a running
    // application the ratio is 1.
    const qreal scale = qApp ? qApp->devicePixelRatio() : 1.0;
    QImage rendered = image->render(scale);
    if (rotated)
        rendered = rendered.transformed(QTransform().rotate(90));
    QPixmap pixmap = QPixmap::fromImage(rendered);
    pixmap.setDevicePixelRatio(scale);
    return QIcon(pixmap);
}

/// The light grey of the buttons before any colour applies.
constexpr platform::Color macTableWidgetInitialButtonColor = platform::Color::withWhite(2.0 / 3.0);

} // namespace

// These strings link menu items to code: makeMenu stores one in each item's data, and
// validateMenuItem and performAction compare against it. A new action needs a branch in
// performAction, or choosing its item does nothing.
const QString MacTableWidget::addRowBeforeAction = QStringLiteral("addTableRowBeforeCellSelection:");
const QString MacTableWidget::addRowAfterAction = QStringLiteral("addTableRowAfterCellSelection:");
const QString MacTableWidget::deleteRowsAction = QStringLiteral("deleteTableRows:");
const QString MacTableWidget::addColumnBeforeAction = QStringLiteral("addTableColumnBeforeCellSelection:");
const QString MacTableWidget::addColumnAfterAction = QStringLiteral("addTableColumnAfterCellSelection:");
const QString MacTableWidget::deleteColumnsAction = QStringLiteral("deleteTableColumns:");
const QString MacTableWidget::alignLeftAction = QStringLiteral("alignColumnLeft:");
const QString MacTableWidget::alignCenterAction = QStringLiteral("alignColumnCenter:");
const QString MacTableWidget::alignRightAction = QStringLiteral("alignColumnRight:");
const QString MacTableWidget::copyAction = QStringLiteral("copy:");
const QString MacTableWidget::cutAction = QStringLiteral("cut:");
const QString MacTableWidget::pasteAction = QStringLiteral("paste:");

// Buttons.

MacTableWidgetButton::MacTableWidgetButton(QToolButton *button) : m_button(button) {}

// Leaves the QToolButton alone: it is a child of the content view, which deletes it.
MacTableWidgetButton::~MacTableWidgetButton() = default;

QToolButton *MacTableWidgetButton::button() const {
    return m_button.data();
}

// In the coordinates of the content view, the button's parent; an empty rectangle once the button
// is gone.
QRectF MacTableWidgetButton::frame() const {
    return m_button ? QRectF(m_button->geometry()) : QRectF();
}

// The rectangle is widened to whole pixels, so a frame at (10.4, 3.7) puts the button at (10, 3).
// makeButton has fixed the button's size, so Qt keeps that size and only the position takes
// effect.
void MacTableWidgetButton::setFrame(const QRectF &frame) {
    if (m_button)
        m_button->setGeometry(frame.toAlignedRect());
}

// The view comes first because the buttons and menus are made as its children. It is also the
// context of each connection here, so the lambdas that capture this are disconnected when the view
// is deleted. The view stays hidden until attachNativeView shows it.
MacTableWidget::MacTableWidget(const QVariantMap &withAttributes)
    : TableWidget(withAttributes), m_view(new MacTableWidgetView(this)) {
    m_view->hide();
    m_rowButton = std::make_unique<MacTableWidgetButton>(makeButton(true));
    QObject::connect(m_rowButton->button(), &QToolButton::clicked, m_view, [this] { handleRowButtonTap(); });
    m_rowMenu = makeMenu({{QStringLiteral("tableWidget.addRowAboveMenuItemTitle"), addRowBeforeAction},
                          {QStringLiteral("tableWidget.addRowBelowMenuItemTitle"), addRowAfterAction},
                          {QStringLiteral("tableWidget.deleteRowMenuItemTitle"), deleteRowsAction}},
                         false);
    m_columnButton = std::make_unique<MacTableWidgetButton>(makeButton(false));
    QObject::connect(m_columnButton->button(), &QToolButton::clicked, m_view, [this] { handleColumnButtonTap(); });
    m_columnMenu = makeMenu({{QStringLiteral("tableWidget.addColumnBeforeMenuItemTitle"), addColumnBeforeAction},
                             {QStringLiteral("tableWidget.addColumnAfterMenuItemTitle"), addColumnAfterAction},
                             {QStringLiteral("tableWidget.deleteColumnMenuItemTitle"), deleteColumnsAction},
                             {QStringLiteral("tableWidget.alignColumnLeftMenuItemTitle"), alignLeftAction},
                             {QStringLiteral("tableWidget.alignColumnCenterMenuItemTitle"), alignCenterAction},
                             {QStringLiteral("tableWidget.alignColumnRightMenuItemTitle"), alignRightAction}},
                            true);
    // A click on a button must leave the keyboard focus where it is, as a
    // button that never takes the focus does: Qt gives a click's focus to
    // the nearest ancestor that takes it (the note text) unless the
    // clicked widget's focus proxy holds the focus already.
    QObject::connect(qApp, &QApplication::focusChanged, m_view, [this](QWidget *, QWidget *now) {
        // The proxy is set only while the focus lies in the content view or below it. When the
        // focus goes elsewhere the holder is null, which clears the proxy so that no button keeps
        // pointing at an earlier cell.
        QWidget *holder = now && m_view && (now == m_view || m_view->isAncestorOf(now)) ? now : nullptr;
        for (QToolButton *button : {highlightedCellRowButton(), highlightedCellColumnButton()})
            if (button)
                button->setFocusProxy(holder);
    });
    // Comes last, since updateButtonAppearance returns at once until both buttons exist.
    updateButtons();
}

// If the view was already deleted along with its native parent, the pointer is null and nothing is
// left to do. Otherwise deleting it here also deletes its children: the buttons, the menus and the
// row strips.
MacTableWidget::~MacTableWidget() {
    // The cell text views go with the grid; their views must not outlive
    // the content view's deletion unowned.
    if (m_view) {
        // Comes before the calls below because hiding and reparenting can send the view hide and
        // focus events while this widget is being destroyed.
        m_view->detachOwner();
        m_view->hide();
        m_view->setParent(nullptr);
        delete m_view.data();
    }
}

QToolButton *MacTableWidget::makeButton(bool rotated) {
    auto *button = new QToolButton(m_view);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; padding: 0; }"));
    button->setIconSize(QSize(int(m_buttonImageLength), int(m_buttonImageLength)));
    button->setIcon(macTableWidgetDotsIcon(m_buttonImageLength, macTableWidgetInitialButtonColor, rotated));
    // The size hint depends on the style sheet, the icon size and the icon, so the size is fixed
    // only after these are set.
    button->setFixedSize(button->sizeHint());
    // Hidden until updateButtonAppearance finds a highlighted cell or a matching selection.
    button->hide();
    return button;
}

// Builds a menu from pairs of a text key and an action, in the order given. The separator flag
// matters only for a list that contains the align-left action, as the separator goes directly
// before that item.
QMenu *MacTableWidget::makeMenu(const QList<std::pair<QString, QString>> &items, bool separatorBeforeAlignment) {
    // English texts by key, built on the first call and shared by later ones. A key without an
    // entry here gives localizedText an empty English text, so a new item needs its line in this
    // table.
    static const QHash<QString, QString> english{
        {QStringLiteral("tableWidget.addRowAboveMenuItemTitle"), QStringLiteral("Add Row Above")},
        {QStringLiteral("tableWidget.addRowBelowMenuItemTitle"), QStringLiteral("Add Row Below")},
        {QStringLiteral("tableWidget.deleteRowMenuItemTitle"), QStringLiteral("Delete Row")},
        {QStringLiteral("tableWidget.addColumnBeforeMenuItemTitle"), QStringLiteral("Add Column Before")},
        {QStringLiteral("tableWidget.addColumnAfterMenuItemTitle"), QStringLiteral("Add Column After")},
        {QStringLiteral("tableWidget.deleteColumnMenuItemTitle"), QStringLiteral("Delete Column")},
        {QStringLiteral("tableWidget.alignColumnLeftMenuItemTitle"), QStringLiteral("Align Left")},
        {QStringLiteral("tableWidget.alignColumnCenterMenuItemTitle"), QStringLiteral("Align Center")},
        {QStringLiteral("tableWidget.alignColumnRightMenuItemTitle"), QStringLiteral("Align Right")},
    };
    auto *menu = new QMenu(m_view);
    for (const auto &[key, action] : items) {
        if (separatorBeforeAlignment && action == alignLeftAction)
            menu->addSeparator();
        QAction *item = menu->addAction(localizedText(key, english.value(key)));
        item->setData(action);
        // The lambda needs a copy of its own: the list of items is a temporary of the constructor
        // and is gone long before an item is chosen.
        const QString name = action;
        QObject::connect(item, &QAction::triggered, m_view, [this, name] { performAction(name); });
    }
    // Runs each time the menu is about to open, so the enabled states and the counts in the delete
    // titles match the selection of that moment and need no updating in between.
    QObject::connect(menu, &QMenu::aboutToShow, m_view, [this, menu] {
        for (QAction *item : menu->actions())
            if (!item->isSeparator())
                item->setEnabled(validateMenuItem(item));
    });
    return menu;
}

// Null while the constructor has not made the button yet, and again after Qt has deleted it;
// callers must test the result.
QToolButton *MacTableWidget::highlightedCellRowButton() const {
    return m_rowButton ? m_rowButton->button() : nullptr;
}

QToolButton *MacTableWidget::highlightedCellColumnButton() const {
    return m_columnButton ? m_columnButton->button() : nullptr;
}

QMenu *MacTableWidget::rowMenu() const {
    return m_rowMenu.data();
}

QMenu *MacTableWidget::columnMenu() const {
    return m_columnMenu.data();
}

QWidget *MacTableWidget::contentView() const {
    return m_view.data();
}

TableWidgetButton *MacTableWidget::rowButton() const {
    return m_rowButton.get();
}

TableWidgetButton *MacTableWidget::columnButton() const {
    return m_columnButton.get();
}

// Redraws both icons only when the colour differs from the last one. The stored colour starts out
// empty, so the first call draws even if it is given the grey the buttons were made with.
void MacTableWidget::setButtonImages(const platform::Color &color) {
    if (m_buttonImageColor == color)
        return;
    m_buttonImageColor = color;
    if (QToolButton *row = highlightedCellRowButton())
        row->setIcon(macTableWidgetDotsIcon(m_buttonImageLength, color, true));
    if (QToolButton *column = highlightedCellColumnButton())
        column->setIcon(macTableWidgetDotsIcon(m_buttonImageLength, color, false));
}

// A highlighted cell takes precedence over a selection and shows both buttons. Without one, a row
// selection shows just the row button and a column selection just the column button; in other
// cases both are hidden.
void MacTableWidget::updateButtonAppearance() {
    if (!m_rowButton || !m_columnButton)
        return; // still being made
    bool showsRow = false;
    bool showsColumn = false;
    std::optional<platform::Color> color;
    if (highlightedCellLocation()) {
        color = sectionStyleSheet()->tableButtonForegroundColorForHighlightedCell();
        showsRow = showsColumn = true;
    } else if (const auto &selection = currentSelection()) {
        if (selection->kind == Selection::Kind::row) {
            color = sectionStyleSheet()->tableButtonForegroundColorForTraversingSelection();
            showsRow = true;
        } else if (selection->kind == Selection::Kind::column) {
            color = sectionStyleSheet()->tableButtonForegroundColorForTraversingSelection();
            showsColumn = true;
        }
    }
    // With no button to show, no colour was chosen, and the hidden buttons keep their last images.
    if (color)
        setButtonImages(*color);
    if (QToolButton *row = highlightedCellRowButton())
        row->setHidden(!showsRow);
    if (QToolButton *column = highlightedCellColumnButton())
        column->setHidden(!showsColumn);
}

// The base class handles the tap before the menu opens, so the items are validated against the
// state it leaves behind. The menu opens at the button's top right corner, and popup returns
// without waiting for a choice.
void MacTableWidget::handleRowButtonTap() {
    TableWidget::handleRowButtonTap();
    QToolButton *button = highlightedCellRowButton();
    if (m_rowMenu && button)
        m_rowMenu->popup(button->mapToGlobal(QPoint(button->width(), 0)));
}

void MacTableWidget::handleColumnButtonTap() {
    TableWidget::handleColumnButtonTap();
    QToolButton *button = highlightedCellColumnButton();
    // Opens 5 pixels below the button's bottom edge, left aligned: a button 26 high puts the menu
    // 31 below the button's top.
    if (m_columnMenu && button)
        m_columnMenu->popup(button->mapToGlobal(QPoint(0, button->height() + 5)));
}

namespace {

// A strings table may give the count's wording; the English of our own
// falls back to the singular for one.
QString macTableWidgetDeletionTitle(const QString &key, const QString &englishOne, const QString &englishMany, qint64 count) {
    // Zero takes the plural like any count other than one: the English titles read "Delete 0
    // Rows", "Delete 1 Row" and "Delete 3 Rows".
    const QString english = count == 1 ? englishOne : englishMany;
    return platform::formatLocalized(localizedText(key, english), {count});
}

} // namespace

// Returns whether the item is to be enabled; the caller applies the result. For the two delete
// actions it also rewrites the item's text, so the titles given in makeMenu are replaced the first
// time the menu opens.
bool MacTableWidget::validateMenuItem(QAction *item) {
    const QString action = item->data().toString();
    if (action == deleteRowsAction) {
        // The second value of the pair is the number of rows; no value counts as zero in the
        // title. Whether the item is enabled is asked separately below.
        const auto rows = rowsForDeletion();
        item->setText(macTableWidgetDeletionTitle(QStringLiteral("tableWidget.deleteRowsMenuItemTitle"),
                                                  QStringLiteral("Delete %ld Row"), QStringLiteral("Delete %ld Rows"),
                                                  rows ? rows->second : 0));
        return canDeleteTableRows();
    }
    if (action == deleteColumnsAction) {
        const auto columns = columnsForDeletion();
        item->setText(macTableWidgetDeletionTitle(QStringLiteral("tableWidget.deleteColumnsMenuItemTitle"),
                                                  QStringLiteral("Delete %ld Column"), QStringLiteral("Delete %ld Columns"),
                                                  columns ? columns->second : 0));
        return canDeleteTableColumns();
    }
    if (action == alignLeftAction || action == alignCenterAction || action == alignRightAction)
        return canAlignColumn();
    if (action == copyAction || action == cutAction)
        return !selectedCellLocations().isEmpty();
    // Selected cells alone are not enough: the pasteboard must also hold the type used for copied
    // cells.
    if (action == pasteAction)
        return !selectedCellLocations().isEmpty() && pasteboard().hasType(CopiedCells::pasteboardType());
    // The four actions that add a row or a column end here and stay enabled, as does an action
    // string not named above.
    return true;
}

// Does not check whether the action is allowed. Qt triggers only enabled menu items; another
// caller has to ask validateMenuItem first. An unknown string is ignored.
void MacTableWidget::performAction(const QString &action) {
    if (action == addRowBeforeAction)
        addTableRowBeforeCellSelection();
    else if (action == addRowAfterAction)
        addTableRowAfterCellSelection();
    else if (action == deleteRowsAction)
        deleteTableRows();
    else if (action == addColumnBeforeAction)
        addTableColumnBeforeCellSelection();
    else if (action == addColumnAfterAction)
        addTableColumnAfterCellSelection();
    else if (action == deleteColumnsAction)
        deleteTableColumns();
    else if (action == alignLeftAction)
        alignColumnLeft();
    else if (action == alignCenterAction)
        alignColumnCenter();
    else if (action == alignRightAction)
        alignColumnRight();
    else if (action == copyAction)
        copy();
    else if (action == cutAction)
        cut();
    else if (action == pasteAction)
        paste();
}

// The doppelganger: a still copy of a cell's text while cells are dragged over.

void MacTableWidget::prepareToHandleOngoingMultipleCellPan(TableGridCell &cell, TableCellTextView &textView) {
    // A copy already exists while a pan goes on, so repeated calls change nothing until
    // prepareToEndPan drops it.
    if (m_doppelgangerTextView)
        return;
    const auto factory = TableWidgetFactory::shared();
    if (!factory)
        return;
    m_doppelgangerTextView = factory->makeTableCellTextView(textView.frame());
    m_doppelgangerTextView->textStorage().setAttributedString(textView.textStorage());
    m_doppelgangerTextView->textStorageDidChange();
    auto *doppelganger = dynamic_cast<MacTableCellTextView *>(m_doppelgangerTextView.get());
    auto *original = dynamic_cast<MacTableCellTextView *>(&textView);
    if (doppelganger && m_view) {
        // The copy goes straight into the content view and not into a row strip, so the cell's
        // origin is its position as it stands, with no strip offset taken away.
        doppelganger->viewWillMoveToWindow(m_view);
        doppelganger->placeView(cellOrigin(cell));
        if (TableCellEditorView *view = doppelganger->editorView()) {
            // The copy is for looking at only: it neither takes the focus nor accepts edits.
            view->setFocusPolicy(Qt::NoFocus);
            view->setEditable(false);
            if (original && original->editorView())
                view->stackUnder(original->editorView());
            // The row strips are children of the same content view; raising the copy puts it above
            // them.
            view->raise();
        }
    }
    if (original)
        original->setHidden(true);
}

// Undoes prepareToHandleOngoingMultipleCellPan and does nothing if no copy was made. It must get
// the same text view that was passed there, since that is the one left hidden.
void MacTableWidget::prepareToEndPan(TableCellTextView &textView) {
    if (!m_doppelgangerTextView)
        return;
    // The copy's view is taken out of the content view while its text view still exists; the reset
    // below gives up the widget's hold on it.
    if (auto *doppelganger = dynamic_cast<MacTableCellTextView *>(m_doppelgangerTextView.get()))
        doppelganger->viewWillMoveToWindow(nullptr);
    m_doppelgangerTextView.reset();
    if (auto *original = dynamic_cast<MacTableCellTextView *>(&textView))
        original->setHidden(false);
    // An empty range at the end of the text: a cell of 5 characters gets location 5, length 0. The
    // focus then goes to the content view and not to the cell.
    textView.setCellSelectedTextRange(platform::Range(textView.textStorage().length(), 0));
    makeFirstResponderInWindow();
}

// Focus and stacking.

void MacTableWidget::makeFirstResponderInWindow() {
    // Without a parent the content view is not on screen within a note, so there is nothing to
    // focus.
    if (!m_view || !m_view->parentWidget())
        return;
    m_view->setFocus(Qt::OtherFocusReason);
}

void MacTableWidget::contentViewDidTakeFocus() {
    becomeFirstResponder();
}

void MacTableWidget::contentViewDidLoseFocus() {
    resignFirstResponder();
}

void MacTableWidget::bringToFront() {
    // Raises the native view because the content view is its child, and raising a child changes
    // the order only among that parent's own children.
    if (m_nativeView)
        m_nativeView->raise();
}

// The native view.

void MacTableWidget::attachNativeView(QWidget *view) {
    m_nativeView = view;
    if (!m_view)
        return;
    // Qt hides a widget when its parent changes, hence the show below. A null view leaves the
    // content view hidden and without a parent, and the layout methods then return early.
    m_view->setParent(view);
    if (!view)
        return;
    m_view->setGeometry(view->rect());
    m_view->show();
    m_placesEveryCellView = true;
    // Cells made before the native view existed were turned away by adoptCellTextView, so they are
    // taken in here.
    for (const auto &[location, cell] : grid().cellViews())
        if (auto *textView = dynamic_cast<MacTableCellTextView *>(&cell->textView()))
            adoptCellTextView(*textView, location.row);
    // Lays out at once instead of waiting for the layout that adopting the cells scheduled; that
    // one still runs later and returns early if nothing has changed.
    layoutNativeContent();
}

QWidget *MacTableWidget::rowStrip(qint64 row) {
    if (!m_view || !m_nativeView || row < 0)
        return nullptr;
    // The index is the row number, and slots may be empty: asking for row 3 when one slot exists
    // grows the list to four and fills only the last. A new strip has no proper geometry until
    // placeRowStrips runs.
    if (std::size_t(row) >= m_rowStrips.size())
        m_rowStrips.resize(std::size_t(row) + 1);
    QPointer<QWidget> &strip = m_rowStrips[std::size_t(row)];
    if (!strip) {
        // Transparent and without a look of its own: the grid draws behind
        // the cells as before, and presses outside a cell's text reach the
        // content view and the note view as before.
        strip = new QWidget(m_view);
        strip->setFocusPolicy(Qt::NoFocus);
        strip->setAutoFillBackground(false);
        strip->setAttribute(Qt::WA_NoSystemBackground);
        strip->show();
    }
    return strip.data();
}

// Only gives the view its parent; its position comes from the scheduled layout. Before the native
// view is attached this does nothing, and attachNativeView makes up for it.
void MacTableWidget::adoptCellTextView(MacTableCellTextView &textView, qint64 row) {
    if (!m_view || !m_nativeView)
        return;
    if (QWidget *strip = rowStrip(row))
        textView.viewWillMoveToWindow(strip);
    m_placesEveryCellView = true;
    scheduleContentLayout();
}

// Cell frames are relative to the grid, so the grid's own position is added: a grid at (10, 20)
// with a cell at (50, 30) gives (60, 50).
QPointF MacTableWidget::cellOrigin(const TableGridCell &cell) {
    return grid().frame().topLeft() + cell.frame().topLeft();
}

std::vector<bool> MacTableWidget::placeRowStrips() {
    const TableGrid &shown = grid();
    const auto &cells = shown.cellViews();
    const qint64 rows = std::max<qint64>(shown.model().tableDimensions().numberOfRows, 0);
    std::vector<bool> resized(std::size_t(rows), false);
    // Each strip is the smallest rectangle around its row's cell views: the
    // row and column buttons beside the table stay uncovered. The views of
    // a row share its top and height and stand in column order, so the
    // first and the last one bound it.
    const auto bounds = [&](qint64 row) {
        QRect rect;
        // Both lookups rely on the cells being sorted by row and then by column: the range runs
        // from the row's first cell up to the first cell of the next row. A row without cells
        // gives an empty rectangle.
        const auto first = cells.lower_bound(TableCellLocation{row, 0});
        const auto end = cells.lower_bound(TableCellLocation{row + 1, 0});
        if (first == end)
            return rect;
        for (const auto &it : {first, std::prev(end)})
            if (auto *textView = dynamic_cast<MacTableCellTextView *>(&it->second->textView()))
                rect |= textView->geometryInParent(cellOrigin(*it->second));
        return rect;
    };
    // Rows below a growing row move down: placed from the bottom up, each
    // strip moves into room the one below has left.
    for (qint64 row = rows - 1; row >= 0; --row) {
        // Asked before rowStrip, which would fill the slot. A new strip has to count as resized
        // even if its default size happens to fit, because its views have not been placed in it
        // yet.
        const bool made = std::size_t(row) >= m_rowStrips.size() || !m_rowStrips[std::size_t(row)];
        QWidget *strip = rowStrip(row);
        if (!strip)
            continue;
        const QRect rect = bounds(row);
        // If row 1 of four grows from 20 to 36, strips 2 and 3 only move down by 16 and stay
        // false; only the entry for row 1 becomes true.
        resized[std::size_t(row)] = made || strip->size() != rect.size();
        if (strip->geometry() != rect)
            strip->setGeometry(rect);
    }
    // The strips of rows that went hold no cell views any more (a cell
    // leaving the grid takes its view out); anything left in one is put
    // back into the content view before the strip goes.
    while (m_rowStrips.size() > std::size_t(rows)) {
        if (QWidget *strip = m_rowStrips.back().data()) {
            // Deleting a strip deletes its children too, so they are moved out first. findChildren
            // returns a list of its own, which reparenting does not disturb.
            for (QWidget *child : strip->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
                child->hide();
                child->setParent(m_view);
            }
            strip->hide();
            strip->deleteLater();
        }
        m_rowStrips.pop_back();
    }
    return resized;
}

void MacTableWidget::layoutNativeContent() {
    // Cleared first, so that a change reported during this layout can schedule another one.
    m_contentLayoutScheduled = false;
    if (!m_view || !m_nativeView)
        return;
    if (m_view->geometry() != m_nativeView->rect())
        m_view->setGeometry(m_nativeView->rect());
    TableGrid &shown = grid();
    std::vector<TableGridCell *> placed;
    if (shown.needsLayout())
        placed = shown.layout();
    // Each keystroke lays the widget out: nothing moves unless the grid
    // placed cells again, moved, or views came in.
    const QPointF origin = shown.frame().topLeft();
    if (!m_placesEveryCellView && origin == m_placedGridOrigin && placed.empty())
        return;
    // A view stands on its cell in its row's strip. While the grid and its
    // columns stay where they are, a view's place in its strip changes only
    // with its row's size: a row that grows moves the strips below it and
    // places again only its own views.
    const QList<qreal> &columns = shown.cellLayout().columnWidths();
    // Compared before the three members below take their new values; the other way round, a moved
    // grid or a changed column would go unnoticed. Changed column widths shift cells inside strips
    // whose size may stay the same.
    const bool everyCell = m_placesEveryCellView || origin != m_placedGridOrigin || columns != m_placedColumnWidths;
    m_placesEveryCellView = false;
    m_placedGridOrigin = origin;
    m_placedColumnWidths = columns;
    // Must come before the loop, because each view's position is worked out from its strip's final
    // position.
    const std::vector<bool> resized = placeRowStrips();
    for (const auto &[location, cell] : shown.cellViews()) {
        // The list has one entry per row of the model, so a cell view with a row outside that
        // range is left where it is.
        if (location.row < 0 || std::size_t(location.row) >= resized.size())
            continue;
        if (!everyCell && !resized[std::size_t(location.row)])
            continue;
        auto *textView = dynamic_cast<MacTableCellTextView *>(&cell->textView());
        QWidget *strip = textView ? rowStrip(location.row) : nullptr;
        if (!strip)
            continue;
        // Covers a text view that has no editor view yet and one that still sits in another
        // parent, such as the strip of a different row.
        if (!textView->editorView() || textView->editorView()->parentWidget() != strip)
            textView->viewWillMoveToWindow(strip);
        // Turns the widget's coordinates into the strip's: a cell at (60, 50) in a strip at (58,
        // 48) is placed at (2, 2).
        textView->placeView(cellOrigin(*cell) - QPointF(strip->pos()));
    }
}

// Gathers many requests into one layout: the zero timer fires once control is back in the event
// loop, so adopting twelve cells in a row leads to a single run. With the view as context, the
// timer does nothing if the view is deleted first.
void MacTableWidget::scheduleContentLayout() {
    if (m_contentLayoutScheduled || !m_view)
        return;
    m_contentLayoutScheduled = true;
    QTimer::singleShot(0, m_view, [this] { layoutNativeContent(); });
}

// A redraw may follow from a change in the grid, so a layout is requested as well;
// layoutNativeContent returns early when no view has to move.
void MacTableWidget::needsDisplayWasSet() {
    if (m_nativeView) {
        m_nativeView->update();
        scheduleContentLayout();
    }
}

} // namespace ondrix
