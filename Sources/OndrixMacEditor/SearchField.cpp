/*
 * Extends a line edit with a centred placeholder and a clear button that is its sibling, not its
 * child. Text changes, the permanent setting and paints lead to updateCancelButton, which starts a
 * fade only when the wanted state differs from m_cancelButtonShown. The button lies in the
 * parent's coordinates, so moving or resizing the field places it again. Both the button and
 * Escape end in cancelSearch.
 */
#include "OndrixMacEditor/SearchField.h"

#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QToolButton>

#include "OndrixMacEditor/EditorTexts.h"
#include "OndrixMacEditor/ThemedDrawing.h"
#include "OndrixMacEditor/Themes/ThemeManager.h"

namespace ondrix {

SearchField::SearchField(QWidget *parent) : QLineEdit(parent) {
    // The clear button follows the text at once; a redraw checks it again.
    connect(this, &QLineEdit::textChanged, this, [this] {
        updateCancelButton();
        update();
    });
}

SearchField::~SearchField() {
    // The button belongs to the field's parent and would outlive the field. The QPointer is null
    // if the parent has already deleted it.
    if (m_cancelButton)
        m_cancelButton->deleteLater();
}

QString SearchField::placeholder() const {
    return placeholderText().isEmpty() ? localizedText(QStringLiteral("documentHeader.searchPlaceholder"), QStringLiteral("Search"))
                                      : placeholderText();
}

void SearchField::setPlaceholderColor(const std::optional<Color> &color) {
    m_placeholderColor = color;
    update();
}

void SearchField::setShowCancelButtonPermanently(bool show) {
    m_showCancelButtonPermanently = show;
    updateCancelButton();
    update();
}

void SearchField::cancelSearch() {
    // If there was text, textChanged fires here, so the button is updated before the handler runs.
    // The handler is called for an empty field too.
    setText(QString());
    if (m_cancelHandler)
        m_cancelHandler();
}

void SearchField::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape) {
        cancelSearch();
        // The event stays accepted, so Escape does not travel on to a parent such as a dialog.
        return;
    }
    QLineEdit::keyPressEvent(event);
}

QToolButton *SearchField::cancelButton() {
    if (m_cancelButton)
        return m_cancelButton;
    auto *button = new QToolButton(parentWidget());
    button->setAutoRaise(true);
    button->setAccessibleName(localizedText(QStringLiteral("popovers.clearButton"), QStringLiteral("Clear")));
    button->setFocusPolicy(Qt::NoFocus);
    const ImagePtr image = ThemeManager::shared().theme()->clearButtonImage();
    button->setIcon(QIcon(QPixmap::fromImage(image->render(devicePixelRatioF()))));
    button->setIconSize(image->size().toSize());
    button->setFixedSize(image->size().toSize() + QSize(4, 4));
    m_fade = new QGraphicsOpacityEffect(button);
    m_fade->setOpacity(0);
    button->setGraphicsEffect(m_fade);
    button->hide();
    connect(button, &QToolButton::clicked, this, &SearchField::cancelSearch);
    m_cancelButton = button;
    placeCancelButton();
    return button;
}

bool SearchField::isCancelButtonShown() const { return m_cancelButtonShown; }

void SearchField::placeCancelButton() {
    if (!m_cancelButton)
        return;
    // Trailing edge 2 points inside the field's, centred vertically on it.
    const QRect field = geometry();
    // QRect::right() is left + width - 1, hence the + 1. A field at x 10 and 200 wide has right
    // 209; an 18 wide button goes to x 190 and covers 190 to 207, leaving 2 free.
    m_cancelButton->move(field.right() - 2 - m_cancelButton->width() + 1,
                         field.center().y() - m_cancelButton->height() / 2);
    m_cancelButton->raise();
}

void SearchField::updateCancelButton() {
    // Without a parent the button would become a window of its own.
    if (!parentWidget())
        return;
    QToolButton *button = cancelButton();
    const bool wanted = !text().isEmpty() || m_showCancelButtonPermanently;
    // Painting calls this method too; without this exit each paint would start another fade.
    if (wanted == m_cancelButtonShown)
        return;
    m_cancelButtonShown = wanted;
    if (!wanted) {
        // Pick up a theme change that happened while the button was shown.
        const ImagePtr image = ThemeManager::shared().theme()->clearButtonImage();
        button->setIcon(QIcon(QPixmap::fromImage(image->render(devicePixelRatioF()))));
    }
    // No start value is set, so the fade begins at the current opacity: one reversed at 0.4 goes
    // on from 0.4.
    auto *fade = new QPropertyAnimation(m_fade, "opacity", button);
    fade->setDuration(fadeMilliseconds);
    fade->setEndValue(wanted ? 1.0 : 0.0);
    if (wanted) {
        button->show();
        placeCancelButton();
    } else {
        connect(fade, &QPropertyAnimation::finished, button, [this, button] {
            // Text may have come back during the fade, so the state is checked again at its end.
            if (!m_cancelButtonShown)
                button->hide();
        });
    }
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void SearchField::paintEvent(QPaintEvent *event) {
    if (!m_placeholderColor || !text().isEmpty()) {
        QLineEdit::paintEvent(event);
    } else {
        // Qt draws its placeholder at the text's alignment; this one is centred.
        const QString own = placeholderText();
        setPlaceholderText(QString());
        QLineEdit::paintEvent(event);
        // Restored before placeholder() below, which would otherwise find it empty and draw the
        // default text.
        setPlaceholderText(own);
        QPainter painter(this);
        QFont font = this->font();
        // A font sized in pixels reports -1 here and is drawn at 14 points.
        if (font.pointSizeF() <= 0)
            font.setPointSizeF(14);
        painter.setFont(font);
        painter.setPen(toQColor(*m_placeholderColor));
        painter.drawText(rect(), Qt::AlignCenter, placeholder());
    }
    updateCancelButton();
}

void SearchField::resizeEvent(QResizeEvent *event) {
    QLineEdit::resizeEvent(event);
    placeCancelButton();
}

void SearchField::moveEvent(QMoveEvent *event) {
    QLineEdit::moveEvent(event);
    placeCancelButton();
}

} // namespace ondrix
