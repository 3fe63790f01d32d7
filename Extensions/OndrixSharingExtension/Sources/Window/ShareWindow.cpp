#include "Sources/Window/ShareWindow.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>
#include "OndrixMacEditor/DotButton.h"
#include "OndrixMacEditor/ThemedDrawing.h"
#include "Sources/Overlay/SharingOverlayView.h"
#include "OndrixMacEditor/Themes/MacTheme.h"
#include "OndrixMacEditor/Themes/ThemeManager.h"
#include "StyleKit/StyleKit.h"
#include "StyleKit/StyleKitImage.h"
#include "OrvexFoundation/Text/Localization.h"
#include "Sources/Controller/EditorKeyEquivalents.h"
#include "Sources/Controller/ShareViewController.h"
#include "OndrixMacEditor/TextEditor/SectionTextView.h"
#include "OndrixMacEditor/TextEditor/TextViewFrameView.h"
#include "OndrixMacEditor/TextEditor/TitleTextView.h"

namespace ondrix {

namespace {

QString shareWindowText(const char *key) { return orvex::localized(QString::fromLatin1(key)); }

/// A click sends the action to the running share controller.
void shareWindowSendsAction(QAbstractButton *button, void (ShareViewController::*action)()) {
    QObject::connect(button, &QAbstractButton::clicked, button, [action] {
        if (const auto controller = currentShareViewController())
            (controller.get()->*action)();
    });
}

} // namespace

QString TitleTextViewAdapter::string() const { return m_view->string(); }
void TitleTextViewAdapter::setString(const QString &string) { m_view->setString(string); }
bool TitleTextViewAdapter::didEndEditingUsingReturn() const { return m_view->didEndEditingUsingReturn(); }

int MessageBoxAlertPresenter::runModal(const AlertRequest &alert) {
    QMessageBox box(QMessageBox::Warning, QString(), alert.message, QMessageBox::NoButton, m_parent);
    box.setInformativeText(alert.information);
    QList<QAbstractButton *> buttons;
    for (const QString &title : alert.buttons)
        buttons.append(box.addButton(title, buttons.isEmpty() ? QMessageBox::AcceptRole : QMessageBox::RejectRole));
    box.exec();
    const qsizetype index = buttons.indexOf(box.clickedButton());
    return index < 0 ? 1 : int(index);
}

ShareWindow::ShareWindow(QWidget *parent) : QWidget(parent) {
    setWindowTitle(QStringLiteral("Ondrix"));
    resize(480, 560);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *header = new QWidget(this);

    auto *headerLayout = new QHBoxLayout(header);
    m_cancel = new QPushButton(shareWindowText("alert.cancelButton"), header);
    m_header = new QPushButton(shareWindowText("sharingextension.chooseDestination"), header);
    m_header->setFlat(true);
    m_done = new QPushButton(shareWindowText("alert.saveButton"), header);
    m_done->setDefault(false);
    m_done->setAutoDefault(false);
    headerLayout->addWidget(m_cancel);
    headerLayout->addWidget(m_header, 1);
    headerLayout->addWidget(m_done);
    layout->addWidget(header);

    // Everything below the header: the welcome overlay covers it.
    m_content = new QWidget(this);
    auto *contentLayout = new QVBoxLayout(m_content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);
    layout->addWidget(m_content, 1);
    m_content->installEventFilter(this);

    auto *noteHeader = new QWidget(m_content);
    auto *noteHeaderLayout = new QHBoxLayout(noteHeader);
    m_dot = new DotButton(noteHeader);
    m_dot->setFixedSize(20, 20);
    m_dot->setAccessibleName(shareWindowText("sectionList.onTheOndrixAccessibilityLabel"));
    m_title = new TitleTextView(noteHeader);
    // The note font at the body size (14 points) plus five.
    QFont titleFont(QStringLiteral("Lato"));
    titleFont.setPointSizeF(19);
    m_title->setDefaultTextFont(titleFont);
    m_title->setFixedHeight(QFontMetrics(titleFont).height() + 10);
    m_title->setAccessibleName(shareWindowText("sectionList.noteTitleAccessibilityLabel"));
    m_title->sectionIsSelected = true;
    m_titleAdapter = std::make_shared<TitleTextViewAdapter>(m_title);
    m_title->titleTextDidChange = [](bool) {
        if (const auto controller = currentShareViewController(); controller && controller->titleTextViewController())
            controller->titleTextViewController()->textDidChange();
    };
    connect(m_title, &TitleTextView::didEndEditing, this, [] {
        if (const auto controller = currentShareViewController(); controller && controller->titleTextViewController())
            controller->titleTextViewController()->textDidEndEditing();
    });
    m_title->installEventFilter(this);
    noteHeaderLayout->addWidget(m_dot);
    noteHeaderLayout->addWidget(m_title, 1);
    contentLayout->addWidget(noteHeader);

    auto *bodyFrame = new QWidget(m_content);
    m_bodyFrame = bodyFrame;
    auto *bodyLayout = new QVBoxLayout(bodyFrame);
    bodyLayout->setContentsMargins(16, 4, 16, 4);
    m_body = new SectionTextView(bodyFrame);
    m_body->setAccessibleName(shareWindowText("sectionList.noteBodyAccessibilityLabel"));
    m_body->sectionIsSelected = true;
    m_body->awake();
    m_body->installEventFilter(this);
    bodyLayout->addWidget(m_body);
    contentLayout->addWidget(bodyFrame, 1);

    m_footer = new QWidget(m_content);
    auto *footerLayout = new QHBoxLayout(m_footer);
    m_footerImage = new QLabel(m_footer);
    m_footerImage->setFixedSize(18, 18);
    m_footerLabel = new QLabel(m_footer);
    m_insert = new QPushButton(shareWindowText("sharingextension.insertButtonTitle"), m_footer);
    footerLayout->addWidget(m_footerImage);
    footerLayout->addWidget(m_footerLabel, 1);
    footerLayout->addWidget(m_insert);
    contentLayout->addWidget(m_footer);

    shareWindowSendsAction(m_cancel, &ShareViewController::cancel);
    shareWindowSendsAction(m_done, &ShareViewController::done);
    shareWindowSendsAction(m_insert, &ShareViewController::insertSharedItems);
    shareWindowSendsAction(m_dot, &ShareViewController::clickedDotButton);
    shareWindowSendsAction(m_header, &ShareViewController::showDestinationMenu);
    const auto openChooser = [] {
        if (const auto controller = currentShareViewController())
            controller->showDestinationMenu();
    };
    m_body->destinationMenuHandler = openChooser;
    m_title->destinationMenuHandler = openChooser;

    applyThemeColours();
    connect(&ThemeManager::shared(), &ThemeManager::themeChange, this, &ShareWindow::applyThemeColours);
}

ShareWindow::~ShareWindow() = default;

void ShareWindow::applyThemeColours() {
    // The note's text takes the theme's colours from the style sheet; the
    // window behind it, its header and footer take them here, so a dark
    // theme never puts light text on the desktop's light background.
    const std::shared_ptr<const MacTheme> theme = ThemeManager::shared().theme();
    if (!theme)
        return;
    const QColor background = toQColor(theme->backgroundColor());
    const QColor text = toQColor(theme->textColor());
    QPalette colours = palette();
    for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button})
        colours.setColor(role, background);
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        colours.setColor(role, text);
    setPalette(colours);
    setAutoFillBackground(true);
}

void ShareWindow::setHeaderText(const QString &text) { m_header->setText(text); }

void ShareWindow::showSharedItemsStatus(const SharedItemsStatus &status) {
    using Kind = SharedItemsStatus::Kind;
    m_footer->setVisible(status.kind != Kind::hidden);
    m_insert->setVisible(status.kind != Kind::processing);
    const std::shared_ptr<const MacTheme> theme = ThemeManager::shared().theme();
    const Color textColor = theme->textColor();
    std::optional<StyleKitImage> image;
    double side = 16;
    Color labelColor = textColor;
    QString text = status.summary;
    switch (status.kind) {
    case Kind::image: image = StyleKitImage::attachmentImage; break;
    case Kind::text: image = StyleKitImage::attachmentDocument; break;
    case Kind::link:
        image = StyleKitImage::smallLinkButtonOn;
        labelColor = theme->linkColor();
        break;
    case Kind::file:
        image = StyleKitImage::attachmentFile;
        side = 18;
        break;
    case Kind::processing: text = shareWindowText("sharingextension.processingSharedItems"); break;
    case Kind::noItems:
        text = shareWindowText("sharingextension.noSharedItems");
        labelColor = StyleKit::categoryRed();
        break;
    case Kind::hidden: return;
    }
    m_footerImage->setVisible(image.has_value());
    if (image) {
        const qreal scale = devicePixelRatioF();
        QPixmap pixmap = QPixmap::fromImage(theme->image(*image, false, textColor, QSizeF(side, side))->render(scale));
        pixmap.setDevicePixelRatio(scale);
        m_footerImage->setPixmap(pixmap);
    }
    m_footerLabel->setText(text);
    QPalette labelPalette = m_footerLabel->palette();
    labelPalette.setColor(QPalette::WindowText, QColor::fromRgbF(float(labelColor.red()), float(labelColor.green()),
                                                                 float(labelColor.blue()), float(labelColor.alpha())));
    m_footerLabel->setPalette(labelPalette);
}

void ShareWindow::updateHeaderButtons(DoneButton doneButton, bool doneEnabled) {
    m_done->setText(shareWindowText(doneButton == DoneButton::done ? "alert.doneButton" : "alert.saveButton"));
    m_done->setEnabled(doneEnabled);
}

void ShareWindow::setInsertEnabled(bool enabled) { m_insert->setEnabled(enabled); }

QWidget *ShareWindow::overlay() const { return m_overlay.data(); }

void ShareWindow::showSharingOverlay(const QList<DecodedItem::Category> &sharedCategories) {
    if (!m_overlay)
        m_overlay = SharingOverlayView::present(*m_content, overlayBottomInset);
    m_overlay->updateTitle(sharedCategories);
}

void ShareWindow::hideSharingOverlay() {
    if (SharingOverlayView *overlay = m_overlay.data()) {
        m_overlay.clear();
        overlay->remove([] {});
    }
}

bool ShareWindow::dotButtonIsOn() const { return m_dot->state() == SpringButton::ControlState::on; }

void ShareWindow::setDotButtonOn(bool on) {
    m_dot->setState(on ? SpringButton::ControlState::on : SpringButton::ControlState::off, isVisible());
}

void ShareWindow::endEditing() {
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
}

void ShareWindow::moveInsertionPointToEndOfBody() {
    m_body->setFocus(Qt::OtherFocusReason);
    // As the user would move it, so the typing attributes follow the caret.
    const qsizetype end = m_body->string().size();
    m_body->changeSelectionByUser(end, end);
}

void ShareWindow::scrollSelectionToVisible() { m_body->scrollCaretToVisible(); }

bool ShareWindow::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_content && event->type() == QEvent::Resize && m_overlay) {
        // The overlay covers the content down to the footer's band.
        m_overlay->setGeometry(0, 0, m_content->width(), std::max(0, m_content->height() - overlayBottomInset));
        return false;
    }
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return QWidget::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    const Qt::KeyboardModifiers chord = EditorKeyEquivalents::relevantModifiers(key->modifiers()) & ~Qt::ShiftModifier;
    if (chord == Qt::NoModifier)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::ShortcutOverride) {
        // Chords are the editors' to answer, not the window's shortcuts.
        event->accept();
        return true;
    }
    const QString character = EditorKeyEquivalents::characterIgnoringModifiers(*key);
    bool handled = false;
    if (watched == m_body) {
        const auto controller = currentShareViewController();
        handled = controller && controller->textViewController() &&
                  EditorKeyEquivalents::performBodyKeyEquivalent(key->modifiers(), character, m_body->isEditable(),
                                                                 *controller->textViewController(), [this] {
                                                                     m_body->textInsertionsSinceUndoSnapshot = 0;
                                                                     m_body->numberOfRecentTextDeletions = 0;
                                                                 });
    } else if (watched == m_title) {
        handled = EditorKeyEquivalents::performTitleKeyEquivalent(key->modifiers(), character);
    }
    if (handled)
        event->accept();
    return handled;
}

void ShareWindow::makeBodyFirstResponder() { m_body->setFocus(Qt::OtherFocusReason); }

void ShareWindow::closeEvent(QCloseEvent *event) {
    if (onClose)
        onClose();
    event->accept();
}

void ShareWindow::keyPressEvent(QKeyEvent *event) {
    const auto controller = currentShareViewController();
    if (controller && controller->performKeyEquivalent(event->modifiers(),
                                                       EditorKeyEquivalents::characterIgnoringModifiers(*event)))
        return;
    QWidget::keyPressEvent(event);
}


} // namespace ondrix
