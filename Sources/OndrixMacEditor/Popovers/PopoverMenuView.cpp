/*
 * Shows the deepest open level of a menu controller as a widget, and wraps that widget in a popup
 * window with an arrow. State flows one way: refresh() copies size, texts, scroll range and focus
 * from the controller, and painting reads the level again. Pointer, key and search input goes to
 * the level, whose changes come back through the controller's callbacks and cause another refresh.
 * Both classes install callbacks that capture themselves in the shared controller, so each clears
 * its own when destroyed.
 */
#include "OndrixMacEditor/Popovers/PopoverMenuView.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include "OndrixMacEditor/Popovers/CompositingManager.h"
#include "OndrixMacEditor/Popovers/MenuItem.h"
#include "OndrixMacEditor/Popovers/PopoverMenuController.h"
#include "OndrixMacEditor/Popovers/PopoverMenuRowLayout.h"
#include "OndrixMacEditor/SearchField.h"
#include "OndrixMacEditor/Themes/MacTheme.h"
#include "OndrixMacEditor/Themes/ThemeManager.h"
#include "OndrixMacEditor/ThemedDrawing.h"

namespace ondrix {

namespace {

constexpr double popoverMenuViewRowMargin = 6;  // the table's inset on both sides

// Turns a Qt key into the character string the controller's key handler receives. Arrow keys carry
// no text in Qt, so they get private-use code points. Return and Enter stay distinct, as do
// Backspace and Delete; other keys pass their own text.
QString popoverMenuKeyCharacters(const QKeyEvent &event) {
    switch (event.key()) {
    case Qt::Key_Up: return QString(QChar(0xF700));
    case Qt::Key_Down: return QString(QChar(0xF701));
    case Qt::Key_Left: return QString(QChar(0xF702));
    case Qt::Key_Right: return QString(QChar(0xF703));
    case Qt::Key_Return: return QStringLiteral("\r");
    case Qt::Key_Enter: return QString(QChar(3));
    case Qt::Key_Tab: return QStringLiteral("\t");
    case Qt::Key_Backspace: return QString(QChar(8));
    case Qt::Key_Delete: return QString(QChar(0x7F));
    case Qt::Key_Escape: return QString(QChar(0x1B));
    default: return event.text();
    }
}

struct PopoverMenuRowColors {
    QColor title;
    QColor message;
    std::optional<QColor> background;
    std::optional<Color> imageTint;
};

// Picks a row's colours from its state. A row counts as active only if it is enabled, highlighted
// and has an action or children, so highlighting an inert row changes none of these colours. A
// disabled row looks different only when dimDisabled is set; otherwise it gets the normal text
// colours.
PopoverMenuRowColors popoverMenuRowColors(const MenuItem &item, bool highlighted, bool dimDisabled, const MacTheme &theme) {
    const bool enabled = !item.state.testFlag(MenuItem::StateFlag::disabled);
    const bool selected = item.state.testFlag(MenuItem::StateFlag::selected);
    const bool hasAction = item.action || item.childItemProvider || item.storedChildItems();
    const bool active = enabled && highlighted && hasAction;
    PopoverMenuRowColors colors;
    if (!enabled && dimDisabled)
        colors.title = toQColor(theme.menuItemLabelColor());
    else if (active)
        colors.title = toQColor(theme.accentColor());
    else
        colors.title = toQColor(theme.menuItemTextColor());
    if (!enabled && dimDisabled)
        colors.message = toQColor(theme.menuItemDisabledColor());
    else if (active)
        colors.message = toQColor(theme.menuItemTextColor());
    else
        colors.message = toQColor(theme.menuItemLabelColor());
    // Selection is tested first, so a selected row keeps its selected background while the pointer
    // is over it.
    if (enabled && selected)
        colors.background = toQColor(theme.menuItemSelectedBackgroundColor());
    else if (active)
        colors.background = toQColor(theme.menuItemHighlightColor());
    // An item with its own highlighted image is not tinted, since that image already carries the
    // changed look.
    if (active && !item.highlightedImage)
        colors.imageTint = theme.accentColor();
    else if (!enabled && dimDisabled && !item.highlightedImage)
        colors.imageTint = theme.menuItemLabelColor();
    return colors;
}

} // namespace

PopoverMenuView::PopoverMenuView(std::shared_ptr<PopoverMenuController> controller, QWidget *parent)
    : QWidget(parent), m_controller(std::move(controller)) {
    // Without tracking, Qt sends move events only while a button is held, and hovering would not
    // highlight rows.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // Qt no longer clears the widget before painting, so paintEvent has to fill the whole
    // rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_backButton = new QToolButton(this);
    m_backButton->setAutoRaise(true);
    // The bar's buttons refuse focus so that a click on them leaves the keyboard with the rows or
    // the search field.
    m_backButton->setFocusPolicy(Qt::NoFocus);
    m_backButton->setGeometry(6, 4, 24, 24);
    connect(m_backButton, &QToolButton::clicked, this, [this] {
        // The level is looked up at each click, not captured, because the deepest level changes as
        // submenus open and close. A replacement without an action still falls through to going
        // back.
        const auto level = m_controller->deepestController();
        if (level->backButtonReplacement && level->backButtonReplacement->action)
            level->backButtonReplacement->action();
        else
            level->back();
    });
    m_accessoryButton = new QPushButton(this);
    m_accessoryButton->setFocusPolicy(Qt::NoFocus);
    m_accessoryButton->setFlat(true);
    connect(m_accessoryButton, &QPushButton::clicked, this, [this] {
        const auto level = m_controller->deepestController();
        if (level->accessoryButton && level->accessoryButton->action)
            level->accessoryButton->action();
    });
    m_titleLabel = new QLabel(this);
    m_titleLabel->setAlignment(Qt::AlignCenter);
    // The title spans the bar between the buttons and may reach under the
    // accessory button: clicks go through it, and the buttons lie above it.
    m_titleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_titleLabel->lower();
    m_searchField = new SearchField(this);
    m_searchField->setAccessibleName(tr("Search"));
    // The filter sees the field's keys first, which lets eventFilter steer the menu while the user
    // types.
    m_searchField->installEventFilter(this);
    m_searchField->setCancelHandler([this] { m_controller->deepestController()->cancelSearch(); });
    // textEdited reports only edits by the user, so the setText call in refresh() does not come
    // back as a new search.
    connect(m_searchField, &QLineEdit::textEdited, this,
            [this](const QString &text) { m_controller->deepestController()->setSearchText(text); });
    m_scrollBar = new QScrollBar(Qt::Vertical, this);
    connect(m_scrollBar, &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
    // The guard stops recursion: a change the controller reports while refresh() is running must
    // not start a second refresh.
    m_controller->changed = [this] {
        if (!m_refreshing)
            refresh();
    };
    m_controller->scrollRowToVisible = [this](int row) { scrollToRow(row); };
    connect(&ThemeManager::shared(), &ThemeManager::themeChange, this, [this] { refresh(); });
    refresh();
}

// The controller is shared and may outlive the view. Its callbacks capture this view, so leaving
// them set would let the controller call into a destroyed object.
PopoverMenuView::~PopoverMenuView() {
    m_controller->changed = nullptr;
    m_controller->scrollRowToVisible = nullptr;
}

// Rows start below the navigation bar, or at the very top when the level shows none.
double PopoverMenuView::tableTop() const {
    return m_controller->deepestController()->isNavigationBarVisible() ? PopoverMenuController::navigationBarHeight : 0;
}

// Adds up the heights of the rows above and takes off the scroll offset. With no bar, rows 26 high
// and a scroll value of 10, row 2 starts at 0 - 10 + 52 = 42. The result may lie outside the view
// when the row is scrolled away.
QRectF PopoverMenuView::rowRect(int row) const {
    const auto level = m_controller->deepestController();
    double y = tableTop() - m_scrollBar->value();
    for (int index = 0; index < row; ++index)
        y += level->rowHeight(index);
    const double width = level->metrics.preferredWidth - 2 * popoverMenuViewRowMargin;
    return QRectF(popoverMenuViewRowMargin, y, width, level->rowHeight(row));
}

// The list has one entry per displayed item in the same order, which lets callers use one index
// for both.
QList<QRectF> PopoverMenuView::rowRects() const {
    const auto level = m_controller->deepestController();
    const int count = int(level->displayedItems().size());
    const double width = level->metrics.preferredWidth - 2 * popoverMenuViewRowMargin;
    QList<QRectF> rects;
    rects.reserve(count);
    double y = tableTop() - m_scrollBar->value();
    for (int row = 0; row < count; ++row) {
        const double height = level->rowHeight(row);
        rects.append(QRectF(popoverMenuViewRowMargin, y, width, height));
        y += height;
    }
    return rects;
}

int PopoverMenuView::rowAt(const QPointF &point) const {
    // Rows scrolled up still have rectangles behind the navigation bar, so a point in the bar must
    // be turned away before the search.
    if (point.y() < tableTop())
        return -1;
    const auto level = m_controller->deepestController();
    const int count = int(level->displayedItems().size());
    const double width = level->metrics.preferredWidth - 2 * popoverMenuViewRowMargin;
    double y = tableTop() - m_scrollBar->value();
    // Rows only go down: none after one that starts below the point holds it.
    for (int row = 0; row < count && y <= point.y(); ++row) {
        const double height = level->rowHeight(row);
        // QRectF counts its edges as inside, so a point exactly on the border of two rows goes to
        // the upper one.
        if (QRectF(popoverMenuViewRowMargin, y, width, height).contains(point))
            return row;
        y += height;
    }
    return -1;
}

// Copies the controller's state into the child widgets. The width comes from the deepest level,
// while the height is asked of the controller the view was given. The steps depend on each other:
// the scroll range must be set before the accessory views are placed, because row positions
// include the scroll value. Any exit added here must also reset m_refreshing, or later changes
// would be ignored.
void PopoverMenuView::refresh() {
    m_refreshing = true;
    const auto level = m_controller->deepestController();
    const auto theme = ThemeManager::shared().theme();
    const int width = int(std::ceil(level->metrics.preferredWidth));
    setFixedSize(width, int(std::ceil(m_controller->height())));
    const bool barVisible = level->isNavigationBarVisible();
    const auto &replacement = level->backButtonReplacement;
    // Without a parent level there is nothing to go back to, so the button shows only if there is
    // a parent or a replacement for it.
    m_backButton->setVisible(barVisible && (level->parentController() || replacement));
    const ImagePtr backImage = replacement && replacement->image
                                   ? replacement->image
                                   : theme->image(StyleKitImage::sidebarIconLeftArrow, false, theme->secondaryTextColor(), QSizeF(16, 16));
    m_backButton->setIcon(QIcon(QPixmap::fromImage(backImage->render(devicePixelRatioF()))));
    m_backButton->setAccessibleName(replacement ? replacement->accessibilityLabel : tr("Back"));
    m_backButton->setAccessibleDescription(replacement ? replacement->accessibilityHelp : QString());
    m_accessoryButton->setVisible(barVisible && level->accessoryButton);
    if (level->accessoryButton) {
        m_accessoryButton->setText(level->accessoryButton->title);
        m_accessoryButton->setAccessibleName(level->accessoryButton->accessibilityLabel);
        QFont buttonFont = m_accessoryButton->font();
        buttonFont.setPointSizeF(12);
        m_accessoryButton->setFont(buttonFont);
        // The button is its text plus 20, and its right edge stays 17 from the view's. For a width
        // of 267 and a text of 40, it is 60 wide and starts at 267 - 17 - 60 = 190.
        const int buttonWidth = QFontMetrics(buttonFont).horizontalAdvance(level->accessoryButton->title) + 20;
        m_accessoryButton->setGeometry(width - 17 - buttonWidth, 10, buttonWidth, 20);
        QPalette buttonColors = m_accessoryButton->palette();
        buttonColors.setColor(QPalette::ButtonText, toQColor(theme->accentColor()));
        m_accessoryButton->setPalette(buttonColors);
    }
    m_titleLabel->setVisible(barVisible);
    // Equal margins of 36 keep the title centred in the view whether or not the buttons show; a
    // width of 267 leaves it 195.
    m_titleLabel->setGeometry(36, 4, width - 72, 24);
    m_titleLabel->setText(level->titleText());
    QPalette titlePalette = m_titleLabel->palette();
    titlePalette.setColor(QPalette::WindowText, toQColor(theme->secondaryTextColor()));
    m_titleLabel->setPalette(titlePalette);
    // The empty box says what it is for, in the theme's quieter text colour.
    m_searchField->setPlaceholderColor(theme->secondaryTextColor());
    m_searchField->setVisible(barVisible && level->isSearchBoxVisible());
    m_searchField->setGeometry(10, 32, width - 20, 24);
    // Setting the text moves the cursor to the end and drops the undo history, so it is done only
    // when the texts differ, not after each typed letter.
    if (m_searchField->text() != level->searchText())
        m_searchField->setText(level->searchText());
    // Rows beyond the shown ones scroll.
    double contentHeight = 0;
    for (const QRectF &cell : rowRects())
        contentHeight += cell.height();
    const double visibleHeight = m_controller->height() - tableTop();
    m_scrollBar->setVisible(level->isScrollingEnabled());
    // Content 500 high in a visible area of 300 gives a range of 0 to 200. When scrolling is off,
    // the range 0 to 0 also forces the value back to 0, which clears an offset left by another
    // level.
    m_scrollBar->setRange(0, level->isScrollingEnabled() ? int(std::ceil(contentHeight - visibleHeight)) : 0);
    m_scrollBar->setPageStep(int(visibleHeight));
    m_scrollBar->setGeometry(width - 10, int(tableTop()), 10, int(visibleHeight));
    // isVisible() is false until the window itself is shown, so a refresh before that does not
    // move focus to the field.
    if (level->focus() == PopoverMenuFocus::searchField && m_searchField->isVisible()) {
        m_searchField->setFocus();
        // Puts the cursor at the end without selecting, so further typing adds to the search text.
        m_searchField->end(false);
    } else if (level->focus() == PopoverMenuFocus::table) {
        setFocus();
    }
    placeAccessoryViews();
    m_refreshing = false;
    update();
}

// Moves the items' own widgets onto the rows that hold them. Those placed last time are hidden
// first, because their items may no longer be displayed; the guarded pointers turn null if a
// widget was deleted meanwhile.
void PopoverMenuView::placeAccessoryViews() {
    for (const auto &view : m_placedAccessories)
        if (view)
            view->hide();
    m_placedAccessories.clear();
    const auto level = m_controller->deepestController();
    const auto items = level->displayedItems();
    const QList<QRectF> cells = rowRects();
    for (int row = 0; row < items.size(); ++row) {
        QWidget *accessory = items.at(row)->accessoryView;
        if (!accessory)
            continue;
        const QRectF &cell = cells.at(row);
        // Reparenting hides a widget, so its visibility is set again below, after the move.
        accessory->setParent(this);
        // Aligned to the right inset and centred in the row. With default metrics the cell ends at
        // 261, so a widget 30 wide starts at 261 - 15 - 30 = 216.
        accessory->move(int(cell.right() - level->metrics.cellRightInset - accessory->width()),
                        int(cell.center().y() - accessory->height() / 2.0));
        // Child widgets are not held back by the painter's clip, so an accessory shows only when
        // its whole row is in the table area. The extra 1 allows for fractional row positions.
        accessory->setVisible(cell.top() >= tableTop() && cell.bottom() <= height() + 1);
        m_placedAccessories.append(accessory);
    }
}

// Scrolls just far enough to show the row and leaves the value alone if it is already in view. The
// row is compared in unscrolled coordinates: in a view 260 high at value 0, a row ending at 286
// sets the value to 26. A row above the visible part is brought right under the bar.
void PopoverMenuView::scrollToRow(int row) {
    const QRectF cell = rowRect(row).translated(0, m_scrollBar->value());
    const double visibleTop = tableTop() + m_scrollBar->value();
    const double visibleBottom = visibleTop + (height() - tableTop());
    if (cell.top() < visibleTop)
        m_scrollBar->setValue(int(cell.top() - tableTop()));
    else if (cell.bottom() > visibleBottom)
        m_scrollBar->setValue(int(std::ceil(cell.bottom() - height())));
}

void PopoverMenuView::paintEvent(QPaintEvent *) {
    const auto level = m_controller->deepestController();
    const auto theme = ThemeManager::shared().theme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor background = level->backgroundColor ? toQColor(*level->backgroundColor) : toQColor(theme->backgroundColor());
    painter.fillRect(rect(), background);
    painter.save();
    // The clip keeps partly scrolled rows from painting over the navigation bar.
    painter.setClipRect(QRectF(0, tableTop(), width(), height() - tableTop()));
    const auto items = level->displayedItems();
    const QList<QRectF> cells = rowRects();
    for (int row = 0; row < items.size(); ++row) {
        const QRectF &cell = cells.at(row);
        // Rows wholly outside the table area are skipped before any text is laid out.
        if (cell.bottom() < tableTop() || cell.top() > height())
            continue;
        paintRow(painter, *items.at(row), row, cell);
    }
    painter.restore();
    // Drawn after the clip is lifted, because the line lies half a pixel above the table and would
    // be cut off.
    if (level->isNavigationBarVisible()) {
        painter.setPen(QPen(toQColor(theme->popoverSeparatorColor()), 1));
        painter.drawLine(QPointF(0, tableTop() - 0.5), QPointF(width(), tableTop() - 0.5));
    }
}

// Paints from back to front: background, image, title, message, then the line below. A separator
// item draws at most its line and returns before any of that.
void PopoverMenuView::paintRow(QPainter &painter, MenuItem &item, int row, const QRectF &cell) {
    const auto level = m_controller->deepestController();
    const auto theme = ThemeManager::shared().theme();
    if (item.isSeparator) {
        if (item.drawSeparatorLine) {
            painter.setPen(QPen(toQColor(theme->popoverSeparatorColor()), 1));
            const double y = std::floor(cell.center().y()) + 0.5;
            painter.drawLine(QPointF(cell.left() + level->metrics.cellLeftInset, y),
                             QPointF(cell.right() - level->metrics.cellRightInset + 3, y));
        }
        return;
    }
    const bool highlighted = level->highlightedRowIndex() == row;
    const auto colors = popoverMenuRowColors(item, highlighted, level->dimDisabledItems, *theme);
    if (colors.background) {
        QPainterPath path;
        path.addRoundedRect(cell, 5, 5);
        painter.fillPath(path, *colors.background);
    }
    // The accessory's width goes into the layout so that the title and message wrap before
    // reaching it.
    const double accessoryWidth = item.accessoryView ? item.accessoryView->width() : 0;
    const PopoverMenuRowLayout layout(item, level->metrics, accessoryWidth);
    // Disabled items use the highlighted image too, if they have one; otherwise the normal image
    // is drawn, with the tint chosen above.
    const ImagePtr image = (highlighted || item.state.testFlag(MenuItem::StateFlag::disabled)) && item.highlightedImage
                               ? item.highlightedImage
                               : item.image;
    if (image) {
        // Images are limited to 24 on each side, and smaller ones keep their size.
        const QSizeF size = image->size().boundedTo(QSizeF(24, 24));
        const QRectF target(cell.left() + layout.imageLeft(), cell.center().y() - size.height() / 2, size.width(), size.height());
        drawImage(painter, image, target, colors.imageTint);
    }
    const QRectF titleRect = layout.titleRect(cell);
    painter.setFont(layout.titleFont());
    painter.setPen(colors.title);
    // Word wrap has to match the flag used when the row was measured, or the text could need more
    // lines than its rectangle has room for.
    painter.drawText(titleRect, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, layout.titleText());
    if (!layout.messageText().isEmpty()) {
        painter.setFont(layout.messageFont());
        painter.setPen(colors.message);
        painter.drawText(layout.messageRect(cell), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, layout.messageText());
    }
    if (!level->hidesSeparatorLine(row)) {
        painter.setPen(QPen(toQColor(theme->popoverSeparatorColor()), 1));
        // Half a pixel above the floored bottom keeps the line inside its own row: a bottom of 52
        // puts it at 51.5.
        const double y = std::floor(cell.bottom()) - 0.5;
        painter.drawLine(QPointF(cell.left() + layout.textLeft() - 2, y), QPointF(cell.right() - level->metrics.cellRightInset + 3, y));
    }
}

// Moves within one row do nothing. On a change the old row loses its highlight before the new one
// gains it; row -1 stands for no row and is passed to neither call.
void PopoverMenuView::mouseMoveEvent(QMouseEvent *event) {
    const int row = rowAt(event->position());
    if (row == m_hoveredRow)
        return;
    const auto level = m_controller->deepestController();
    if (m_hoveredRow >= 0)
        level->unhighlightRow(m_hoveredRow);
    m_hoveredRow = row;
    if (row >= 0)
        level->highlightRow(row);
}

void PopoverMenuView::leaveEvent(QEvent *) {
    if (m_hoveredRow >= 0)
        m_controller->deepestController()->unhighlightRow(m_hoveredRow);
    // Forgetting the row matters: otherwise, entering again over the same row would look like no
    // change and it would not be highlighted.
    m_hoveredRow = -1;
}

// A row is chosen when the left button is released over it, wherever the press began, and only if
// the level lets that row be highlighted.
void PopoverMenuView::mouseReleaseEvent(QMouseEvent *event) {
    const int row = rowAt(event->position());
    if (row < 0 || event->button() != Qt::LeftButton)
        return;
    const auto level = m_controller->deepestController();
    if (level->canHighlightRow(row))
        level->chooseRow(row);
}

void PopoverMenuView::wheelEvent(QWheelEvent *event) {
    // A common wheel notch reports 120, which scrolls by 30. Turning the wheel up gives a positive
    // delta and so lowers the value.
    if (m_scrollBar->isVisible())
        m_scrollBar->setValue(m_scrollBar->value() - event->angleDelta().y() / 4);
}

// A true result from handleKeyDown means the key still needs handling here: Escape cancels the
// level, and other keys go on to the base class. On false nothing more is done.
void PopoverMenuView::keyPressEvent(QKeyEvent *event) {
    const auto level = m_controller->deepestController();
    const bool isEscape = event->key() == Qt::Key_Escape;
    if (level->handleKeyDown({popoverMenuKeyCharacters(*event), isEscape})) {
        if (isEscape)
            level->cancelOperation();
        else
            QWidget::keyPressEvent(event);
    }
}

// While the search field has focus, Return, Enter, Up and Down become named commands for the
// level. Returning true keeps the key from the field, so a command the level turns down still
// reaches it as normal input. Other keys go the usual way.
bool PopoverMenuView::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_searchField && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const auto level = m_controller->deepestController();
        const char *command = nullptr;
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter: command = "insertNewline:"; break;
        case Qt::Key_Up: command = "moveUp:"; break;
        case Qt::Key_Down: command = "moveDown:"; break;
        default: break;
        }
        if (command)
            return level->doCommandBy(QLatin1String(command));
    }
    return QWidget::eventFilter(watched, event);
}

PopoverMenuPopup::PopoverMenuPopup(std::shared_ptr<PopoverMenuController> controller, QWidget *parent)
    : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint) {
    // close() also deletes the popup, so nobody may keep using a plain pointer to it after the
    // menu is dismissed.
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_TranslucentBackground);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, arrowHeight + 2, 2, 2);
    m_view = new PopoverMenuView(controller, this);
    layout->addWidget(m_view);
    // Ties the window to the layout's size, so it grows or shrinks whenever the view sets a new
    // fixed size for another level.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    controller->dismissHandler = [this] { close(); };
}

// The view is a child widget and is destroyed only later by the base class, so it can still be
// asked for its controller here.
PopoverMenuPopup::~PopoverMenuPopup() { m_view->controller()->dismissHandler = nullptr; }

// Places the popup and shows it. The controller is told first, so that whatever it changes is in
// place before the size is taken; the margins, which reserve room for the arrow on the side facing
// the anchor, must also precede adjustSize().
void PopoverMenuPopup::present(QWidget *anchor, const QRect &anchorRect, bool above) {
    m_view->controller()->viewWillAppear();
    m_arrowOnTop = !above;
    layout()->setContentsMargins(2, above ? 2 : arrowHeight + 2, 2, above ? arrowHeight + 2 : 2);
    adjustSize();
    const QPoint bottomLeft = anchor->mapToGlobal(anchorRect.bottomLeft());
    const QPoint topLeft = anchor->mapToGlobal(anchorRect.topLeft());
    // Centres the popup on the anchor. An anchor at 100 that is 40 wide and a popup 271 wide give
    // 100 - 115 = -15, which becomes 0 on a screen starting at 0.
    int x = bottomLeft.x() + (anchorRect.width() - width()) / 2;
    // Keep the popup on the anchor's screen; the arrow still points at the anchor.
    if (const QScreen *screen = anchor->screen()) {
        const QRect available = screen->availableGeometry();
        x = std::clamp(x, available.left(), std::max(available.left(), available.right() - width()));
    }
    // The arrow is placed relative to the shifted popup: in that example 100 + 20 - 0 = 120. The
    // limits, here 15 and 256, keep it off the rounded corners, and the inner maximum keeps the
    // lower limit from exceeding the upper, which std::clamp requires.
    m_arrowX = std::clamp(bottomLeft.x() + anchorRect.width() / 2 - x, arrowHeight + 6, std::max(arrowHeight + 6, width() - arrowHeight - 6));
    // QRect's bottom is its last row of pixels, so adding 1 places the popup directly below the
    // anchor.
    move(above ? QPoint(x, topLeft.y() - height()) : QPoint(x, bottomLeft.y() + 1));
    // Has to be known before the shape is updated, since both the shape and the edge smoothing
    // depend on it.
    m_composited = CompositingManager::isRunning();
    updateShape();
    show();
    m_view->setFocus();
}

QPainterPath PopoverMenuPopup::outline() const {
    // The half-pixel inset keeps the border line, 1 wide and centred on the path, within the
    // window. The side with the arrow gives up a further 9.
    const QRectF body = QRectF(rect()).adjusted(0.5, m_arrowOnTop ? arrowHeight + 0.5 : 0.5, -0.5, m_arrowOnTop ? -0.5 : -arrowHeight - 0.5);
    QPainterPath outline;
    outline.addRoundedRect(body, 6, 6);
    QPainterPath arrow;
    const double tipY = m_arrowOnTop ? 0.5 : height() - 0.5;
    // The arrow's base reaches 1 into the body so that the two overlap and unite into one outline
    // without a line between them.
    const double baseY = m_arrowOnTop ? body.top() + 1 : body.bottom() - 1;
    arrow.moveTo(m_arrowX - arrowHeight, baseY);
    arrow.lineTo(m_arrowX, tipY);
    arrow.lineTo(m_arrowX + arrowHeight, baseY);
    arrow.closeSubpath();
    return outline.united(arrow);
}

void PopoverMenuPopup::updateShape() {
    CompositingManager::shapeToOutline(*this, outline(), m_composited);
}

// The outline is built from the current size, so the shape must follow every resize, such as when
// a level of another height opens.
void PopoverMenuPopup::resizeEvent(QResizeEvent *event) {
    QFrame::resizeEvent(event);
    updateShape();
}

void PopoverMenuPopup::paintEvent(QPaintEvent *) {
    const auto controller = m_view->controller();
    const auto theme = ThemeManager::shared().theme();
    // The colour comes from the controller the view was given, not from the deepest level, so the
    // frame keeps it while submenus open.
    const QColor fill = controller->backgroundColor ? toQColor(*controller->backgroundColor) : toQColor(theme->backgroundColor());
    QPainter painter(this);
    // Cut to a shape, smoothed edge pixels would be half black: drawn
    // unsmoothed, the outline covers exactly the pixels the shape keeps.
    painter.setRenderHint(QPainter::Antialiasing, m_composited);
    painter.setPen(QPen(toQColor(theme->popoverSeparatorColor()), 1));
    painter.setBrush(fill);
    painter.drawPath(outline());
}

void PopoverMenuPopup::hideEvent(QHideEvent *event) {
    QFrame::hideEvent(event);
    // A click elsewhere closes the popup without a choice: the menu closes too.
    const auto controller = m_view->controller();
    // Still being presented means that the popup was hidden without the menu having closed. The
    // dismiss handler is cleared first, so that closing the menu does not call close() on a window
    // that is already hiding.
    if (controller->isPresented()) {
        controller->dismissHandler = nullptr;
        controller->closeMenu();
    }
}

} // namespace ondrix
