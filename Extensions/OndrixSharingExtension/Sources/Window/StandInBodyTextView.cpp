/*
 * Draws the text of a headless model as wrapped lines with a caret and turns key presses into
 * edits on that model. The widget keeps no text or selection of its own: the key handler changes
 * the model and asks for a repaint, and paintEvent then reads string and selection afresh. A key
 * is offered to the editor's key equivalents first, then edits the model, and otherwise goes to
 * QWidget. Focus changes are passed on to the model's first responder flag.
 */
#include "Sources/Window/StandInBodyTextView.h"

#include <QKeyEvent>
#include <QPainter>
#include <QTextLayout>
#include "Platform/Values/AttributedString.h"
#include "Sources/Controller/EditorKeyEquivalents.h"
#include "Sources/Controller/ShareViewController.h"
#include "TextTransformation/Editing/HeadlessSectionTextView.h"

namespace ondrix {

StandInBodyTextView::StandInBodyTextView(QWidget *parent)
    : QWidget(parent), m_model(std::make_shared<HeadlessSectionTextView>()) {
    setFocusPolicy(Qt::StrongFocus);
    // Without an input method, text arrives only as the text of key events.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    m_model->setIsFirstResponder(false);
    setMinimumHeight(120);
}

StandInBodyTextView::~StandInBodyTextView() = default;

void StandInBodyTextView::moveInsertionPointToEnd() {
    m_model->setSelectedRange(platform::Range(m_model->getTextStorage()->length(), 0));
    setFocus(Qt::OtherFocusReason);
    // Set here as well, because Qt holds back the focus event while the window is not active.
    m_model->setIsFirstResponder(true);
    update();
}

void StandInBodyTextView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().base());
    const QString text = m_model->getTextStorage()->string();
    // QTextLayout breaks lines at the line separator, not at a newline. One character replaces
    // one, so offsets in the model stay valid in the layout.
    QTextLayout layout(QString(text).replace(u'\n', QChar::LineSeparator), font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 8;
    // Leaves 12 at each side: a width of 300 gives lines of 276. Below a width of 64 the lines
    // stay at 40.
    const qreal lineWidth = qMax<qreal>(width() - 24, 40);
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width comes before the height is read, since setting it is what lays out the line.
        line.setLineWidth(lineWidth);
        line.setPosition(QPointF(12, y));
        y += line.height();
    }
    layout.endLayout();
    painter.setPen(palette().text().color());
    layout.draw(&painter, QPointF());
    if (hasFocus()) {
        // Only the selection's location is drawn, kept within the text.
        const qsizetype caret = qMin<qsizetype>(m_model->selectedRange().location, text.size());
        layout.drawCursor(&painter, QPointF(), int(caret), 2);
    }
}

bool StandInBodyTextView::event(QEvent *event) {
    // Tab and the key equivalents must reach the editor, not the focus chain
    // or the window's shortcuts.
    if (event->type() == QEvent::ShortcutOverride) {
        // Accepting the override makes Qt deliver the key as an ordinary key press instead of
        // triggering a shortcut.
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void StandInBodyTextView::keyPressEvent(QKeyEvent *event) {
    const std::shared_ptr<ShareViewController> controller = currentShareViewController();
    const QString character = EditorKeyEquivalents::characterIgnoringModifiers(*event);
    if (controller && controller->textViewController() &&
        EditorKeyEquivalents::performBodyKeyEquivalent(event->modifiers(), character, true,
                                                       *controller->textViewController())) {
        update();
        return;
    }
    // A key with another modifier than Shift is a command nobody took, so it must not be typed as
    // text.
    if (EditorKeyEquivalents::relevantModifiers(event->modifiers()) & ~Qt::ShiftModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Backspace:
        m_model->deleteBackward();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        m_model->insertText(QStringLiteral("\n"));
        break;
    case Qt::Key_Left:
        m_model->changeSelection(platform::Range(qMax<qsizetype>(m_model->selectedRange().location - 1, 0), 0));
        break;
    case Qt::Key_Right:
        m_model->changeSelection(platform::Range(
            qMin<qsizetype>(m_model->selectedRange().location + 1, m_model->getTextStorage()->length()), 0));
        break;
    default:
        // Keys without printable text, such as Escape, go to the base class, which lets a parent
        // widget handle them.
        if (event->text().isEmpty() || !event->text().at(0).isPrint()) {
            QWidget::keyPressEvent(event);
            return;
        }
        m_model->insertText(event->text());
        break;
    }
    update();
}

void StandInBodyTextView::focusInEvent(QFocusEvent *event) {
    m_model->setIsFirstResponder(true);
    QWidget::focusInEvent(event);
    update();
}

void StandInBodyTextView::focusOutEvent(QFocusEvent *event) {
    m_model->setIsFirstResponder(false);
    QWidget::focusOutEvent(event);
    update();
}

} // namespace ondrix
