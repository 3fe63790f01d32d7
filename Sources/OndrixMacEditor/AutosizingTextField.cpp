/*
 * A line edit that acts as a label until editing starts, sizes itself to its text and changes
 * colours under the mouse. Mouse presses are counted first, then either go on to QLineEdit or,
 * where takesClicks says so, drive the single-click action and the start of editing. Mouse, click
 * and focus changes all end in refreshAppearance, which picks the colours from the editing state
 * and the highlight and writes them into the palette that painting reads.
 */
#include "OndrixMacEditor/AutosizingTextField.h"

#include <QEnterEvent>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QApplication>
#include <QDateTime>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleHints>
#include <QPainter>
#include <QStyleOptionFrame>
#include <cmath>
#include <limits>

namespace ondrix {

namespace {

constexpr int autosizingTextFieldMargin = 2;  // the text's inset on each side

} // namespace

AutosizingTextField::AutosizingTextField(QWidget *parent) : QLineEdit(parent) {
    setFrame(false);
    setReadOnly(true);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setTextMargins(0, 0, 0, 0);
    // The size follows what is typed, not the value editing began with.
    connect(this, &QLineEdit::textChanged, this, [this] { updateGeometry(); });
    applyColors();
}

AutosizingTextField::~AutosizingTextField() = default;

void AutosizingTextField::setResizingDirection(ResizingDirection direction) {
    m_resizingDirection = direction;
    updateGeometry();
}

void AutosizingTextField::setLineBreakMode(LineBreakMode mode) {
    m_lineBreakMode = mode;
    updateGeometry();
}

bool AutosizingTextField::isTruncating() const {
    return m_lineBreakMode == LineBreakMode::truncatingHead || m_lineBreakMode == LineBreakMode::truncatingTail ||
           m_lineBreakMode == LineBreakMode::truncatingMiddle;
}

bool AutosizingTextField::isEditing() const { return isEditable() && hasFocus(); }

// Horizontal fields fit one line: an advance of 40.3 gives 41 + 4 = 45, or 46 when truncating.
// Other fields keep their present width and let only the height follow the wrapped text, so a
// width of 100 wraps at 96.
QSize AutosizingTextField::sizeHint() const {
    const QFontMetricsF metrics(font());
    const QString measured = text().isEmpty() ? placeholderText() : text();
    if (m_resizingDirection == ResizingDirection::horizontal) {
        double width = std::ceil(metrics.horizontalAdvance(measured)) + 2 * autosizingTextFieldMargin;
        if (isTruncating())
            width += 1;
        return QSize(int(width), int(std::ceil(metrics.height())) + 2 * autosizingTextFieldMargin);
    }
    const double width = std::max(1, this->width() - 2 * autosizingTextFieldMargin);
    // The height limit is huge but finite, so it never cuts the text, and a space stands in for
    // empty text to leave a line to measure.
    const QRectF bounds = metrics.boundingRect(QRectF(0, 0, width, std::numeric_limits<double>::max() / 4),
                                               Qt::TextWordWrap, measured.isEmpty() ? QStringLiteral(" ") : measured);
    return QSize(this->width(), int(std::ceil(bounds.height())) + 2 * autosizingTextFieldMargin);
}

void AutosizingTextField::setMouseIsInside(bool inside) {
    if (m_mouseIsInside == inside)
        return;
    m_mouseIsInside = inside;
    refreshAppearance();
}

QColor AutosizingTextField::textColor() const { return palette().color(QPalette::Text); }

void AutosizingTextField::setTextColor(const QColor &color) {
    QPalette colors = palette();
    colors.setColor(QPalette::Text, color);
    setPalette(colors);
}

void AutosizingTextField::setBackgroundColor(const std::optional<QColor> &color) {
    m_backgroundColor = color;
    applyColors();
}

void AutosizingTextField::applyColors() {
    QPalette colors = palette();
    colors.setColor(QPalette::Base, m_backgroundColor.value_or(Qt::transparent));
    setPalette(colors);
    update();
}

void AutosizingTextField::setMouseOverTextColor(const std::optional<QColor> &color) {
    // The colour in force at this call is the one refreshAppearance puts back when the highlight
    // ends or editing begins.
    m_originalTextColor = textColor();
    m_mouseOverTextColor = color;
    refreshAppearance();
}

void AutosizingTextField::setMouseOverBackgroundColor(const std::optional<QColor> &color) {
    // This saved background returns only during editing, with white in its place if there was
    // none.
    m_originalBackgroundColor = m_backgroundColor;
    m_mouseOverBackgroundColor = color;
    refreshAppearance();
}

// A plain label that cannot be edited does not highlight here; subclasses that act on clicks
// override this.
bool AutosizingTextField::shouldHighlight() const {
    if (!isEditable() || isEditing())
        return false;
    return m_mouseIsInside;
}

// Has to run after each change of focus or of the mouse flag, since both decide the colours. While
// editing, the colours saved by the mouse-over setters win over the highlight.
void AutosizingTextField::refreshAppearance() {
    if (isEditing()) {
        if (m_mouseOverBackgroundColor)
            setBackgroundColor(m_originalBackgroundColor.value_or(QColor(Qt::white)));
        if (m_mouseOverTextColor && m_originalTextColor)
            setTextColor(*m_originalTextColor);
        return;
    }
    const bool highlight = shouldHighlight();
    if (m_mouseOverTextColor) {
        if (highlight)
            setTextColor(*m_mouseOverTextColor);
        else if (m_originalTextColor)
            setTextColor(*m_originalTextColor);
    }
    // Outside editing the plain background is always transparent.
    setBackgroundColor(highlight ? m_mouseOverBackgroundColor : std::nullopt);
}

void AutosizingTextField::startEditing() {
    if (!allowsEditing)
        return;
    // Editable is set before the focus arrives, so focusInEvent already sees the field as editing
    // and picks the editing colours.
    setEditable(true);
    if (window())
        setFocus(Qt::MouseFocusReason);
}

void AutosizingTextField::cancelOperation() {
    // Focus is dropped first, so the resign handler runs before the cancel handler. The cancel
    // handler runs even when nothing was being edited.
    if (isEditing())
        clearFocus();
    if (cancelOperationHandler)
        cancelOperationHandler();
}

int AutosizingTextField::registerClick(const QMouseEvent &event) {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const QPoint position = event.position().toPoint();
    // Each press is compared with the one before it, not with the first of the series. Three quick
    // presses on one spot count 1, 2, 3; a longer pause or a larger move starts again at 1.
    const bool continues = now - m_lastClickTime <= QGuiApplication::styleHints()->mouseDoubleClickInterval() &&
                           (position - m_lastClickPosition).manhattanLength() <= QGuiApplication::styleHints()->startDragDistance();
    m_clickCount = continues ? m_clickCount + 1 : 1;
    m_lastClickTime = now;
    m_lastClickPosition = position;
    return m_clickCount;
}

void AutosizingTextField::handleMouseDown(int clickCount) {
    setMouseIsInside(true);
    // The setter refreshes only when the flag changes, and the mouse is usually inside already.
    refreshAppearance();
    // The first press acts without waiting for a second, so a double click performs the
    // single-click action and then starts editing. willStartEditingOnClick lets a subclass take
    // back what the first press opened. A third press does nothing, and a fourth counts as a
    // double click again.
    if (clickCount <= 1) {
        performSingleClick();
    } else if (allowsEditing && clickCount % 2 == 0) {
        willStartEditingOnClick();
        startEditing();
    }
}

// The highlight goes off on release even with the pointer still over the field, until the next
// enter, press or focus gain.
void AutosizingTextField::handleMouseUp() {
    setMouseIsInside(false);
    refreshAppearance();
}

void AutosizingTextField::mousePressEvent(QMouseEvent *event) {
    // Counted before the takesClicks test, so the count stays current for presses that go on to
    // QLineEdit.
    const int clickCount = registerClick(*event);
    if (!takesClicks()) {
        QLineEdit::mousePressEvent(event);
        return;
    }
    handleMouseDown(clickCount);
}

void AutosizingTextField::mouseReleaseEvent(QMouseEvent *event) {
    if (!takesClicks()) {
        QLineEdit::mouseReleaseEvent(event);
        return;
    }
    handleMouseUp();
}

void AutosizingTextField::enterEvent(QEnterEvent *event) {
    QLineEdit::enterEvent(event);
    setMouseIsInside(true);
}

void AutosizingTextField::leaveEvent(QEvent *event) {
    QLineEdit::leaveEvent(event);
    setMouseIsInside(false);
}

void AutosizingTextField::focusInEvent(QFocusEvent *event) {
    QLineEdit::focusInEvent(event);
    // Set directly, not through setMouseIsInside, because the colours must be refreshed for the
    // new focus even when the flag was already true.
    m_mouseIsInside = true;
    refreshAppearance();
    if (becomeFirstResponderHandler)
        becomeFirstResponderHandler();
}

void AutosizingTextField::focusOutEvent(QFocusEvent *event) {
    QLineEdit::focusOutEvent(event);
    m_mouseIsInside = false;
    refreshAppearance();
    if (resignFirstResponderHandler)
        resignFirstResponderHandler();
}

void AutosizingTextField::keyPressEvent(QKeyEvent *event) {
    // Escape ends here and does not reach QLineEdit.
    if (event->key() == Qt::Key_Escape) {
        cancelOperation();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void AutosizingTextField::paintEvent(QPaintEvent *event) {
    if (m_resizingDirection == ResizingDirection::horizontal || isEditing()) {
        QLineEdit::paintEvent(event);
        return;
    }
    // A field that grows downwards shows its text wrapped, as a label does.
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    painter.setPen(textColor());
    painter.setFont(font());
    // The same margin as in sizeHint, so that the lines wrap at the width the height was measured
    // for.
    painter.drawText(rect().adjusted(autosizingTextFieldMargin, autosizingTextFieldMargin, -autosizingTextFieldMargin,
                                     -autosizingTextFieldMargin),
                     Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text());
}

} // namespace ondrix
