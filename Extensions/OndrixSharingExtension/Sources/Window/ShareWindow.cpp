#include "Sources/Window/ShareWindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <optional>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>
#include "OndrixMacEditor/BlurView.h"
#include "OndrixMacEditor/DotButton.h"
#include "OndrixMacEditor/FlatButton.h"
#include "OndrixMacEditor/SpringButton.h"
#include "OndrixMacEditor/TextEditor/Inspector/SectionTextViewInspectorController.h"
#include "OndrixMacEditor/Themes/ThemeManager.h"
#include "OndrixMacEditor/TextEditor/SectionTextView.h"
#include "OndrixMacEditor/TextEditor/TextDocumentMirror.h"
#include "OndrixMacEditor/TextEditor/TextViewFrameView.h"
#include "OndrixMacEditor/TextEditor/TitleTextView.h"
#include "OrvexFoundation/Text/Localization.h"
#include "Sources/Controller/EditorKeyEquivalents.h"
#include "Sources/Controller/ShareViewController.h"
#include "Sources/Overlay/SharingOverlayView.h"
#include "TextTransformation/Attachments/PDFPageRenderer.h"
#include "Sources/Window/ElidingLabel.h"
#include "TextTransformation/ScreenStyleSheets/ScreenSectionStyleSheet.h"

namespace ondrix {

namespace {

QString shareWindowText(const char *key) { return orvex::localized(QString::fromLatin1(key)); }

QWidget *shareWindowSeparator(QWidget *parent) {
    auto *line = new QWidget(parent);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    return line;
}

/// The body's sides keep this distance from the window's.
constexpr int shareWindowBodyMargin = 12;
/// Between the title and the body's first line.
constexpr int shareWindowSectionHeaderBottomSpacing = 8;
constexpr int shareWindowDotSide = 20;

} // namespace

QString TitleTextViewAdapter::string() const { return m_view->string(); }
void TitleTextViewAdapter::setString(const QString &string) {
    m_view->setString(string);
    // A title shown for another note starts its own undo history.
    m_view->removeAllUndoActions();
}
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

template <typename Button, typename Signal>
void ShareWindow::sendAction(Button *button, Signal signal, void (ShareViewController::*action)()) {
    QObject::connect(button, signal, button, [this, action] {
        if (const auto running = controller())
            (running.get()->*action)();
    });
}

ShareWindow::ShareWindow(QWidget *parent) : QWidget(parent) {
    setWindowTitle(QStringLiteral("Ondrix"));
    resize(480, 560);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildHeader();
    layout->addWidget(m_headerBlur);
    layout->addWidget(m_headerSeparator);

    // Everything below the header: the body with its two bands; the welcome
    // overlay covers it.
    m_content = new QWidget(this);
    layout->addWidget(m_content, 1);
    // Shown only while a long Insert or a save runs, over the top of the
    // content: showing it resizes nothing, so a long note is not laid out
    // again for it.
    m_saveProgress = new QProgressBar(m_content);
    m_saveProgress->setRange(0, 100);
    m_saveProgress->setTextVisible(false);
    m_saveProgress->setFixedHeight(4);
    m_saveProgress->setAccessibleName(shareWindowText("sharingextension.savingNote"));
    m_saveProgress->hide();
    m_content->installEventFilter(this);
    m_body = new SectionTextView(m_content);
    m_body->setAccessibleName(shareWindowText("sectionList.noteBodyAccessibilityLabel"));
    m_body->sectionIsSelected = true;
    m_body->awake();
    m_body->installEventFilter(this);
    m_body->inspectorControllerMaker = [] { return makeSectionTextViewInspector(); };
    buildSectionHeader();
    buildFooter();

    sendAction(m_cancel, &QAbstractButton::clicked, &ShareViewController::cancel);
    sendAction(m_done, &QAbstractButton::clicked, &ShareViewController::done);
    // The editor's own buttons track the click themselves and report it as
    // their action, never as the plain button's click.
    sendAction(m_insert, &SpringButton::action, &ShareViewController::insertSharedItems);
    sendAction(m_dot, &SpringButton::action, &ShareViewController::clickedDotButton);
    sendAction(m_header, &QAbstractButton::clicked, &ShareViewController::showDestinationMenu);
    const auto openChooser = [this] {
        if (const auto running = controller())
            running->showDestinationMenu();
    };
    m_body->destinationMenuHandler = openChooser;
    m_title->destinationMenuHandler = openChooser;
    // Files dropped or pasted into the body: the controller asks, with the
    // extension's own alerts.
    m_body->largeAttachmentConfirmation = [this](const QString &filePath) {
        const auto running = controller();
        return !running || running->runLargeAttachmentWarning(filePath);
    };
    m_body->manyAttachmentsConfirmation = [this](qsizetype count) {
        const auto running = controller();
        return !running || running->runTooManyAttachmentsWarning(int(std::min<qsizetype>(count, INT_MAX)));
    };

    updateAppearance();
    connect(&ThemeManager::shared(), &ThemeManager::themeChange, this, &ShareWindow::updateAppearance);
    updateTextViewInsets();

    // A PDF's first page takes seconds to render: its card shows the file's
    // icon at once and its page once rendered, and the window never waits.
    PDFPageRenderer::shared().setRendersInBackground(true);
    PDFPageRenderer::shared().didRender.subscribe(this, [this](const QString &) { redrawAttachmentPictures(); });
}

ShareWindow::~ShareWindow() {
    PDFPageRenderer::shared().didRender.unsubscribe(this);
    // The children outlive this destructor's body: a title losing its focus
    // while Qt deletes it must not call back into the window that is gone.
    for (QObject *child : findChildren<QObject *>())
        child->disconnect(this);
    if (m_title)
        m_title->titleTextDidChange = nullptr;
}

void ShareWindow::redrawAttachmentPictures() {
    // The cards' sizes may change with their pictures: everything is laid
    // out again, lazily, as it is drawn.
    QTextDocument &document = m_body->mirror().document();
    document.markContentsDirty(0, document.characterCount());
    m_body->viewport()->update();
}

SectionTextViewInspectorController *ShareWindow::makeSectionTextViewInspector() {
    // The extension can neither schedule reminders nor pick files here.
    auto *inspector = new SectionTextViewInspectorController;
    inspector->insertButtonReminder->setEnabled(false);
    inspector->insertButtonAttachment->setEnabled(false);
    return inspector;
}

void ShareWindow::buildHeader() {
    m_headerBlur = new BlurView(this);
    auto *headerLayout = new QHBoxLayout(m_headerBlur);
    m_cancel = new QPushButton(shareWindowText("alert.cancelButton"), m_headerBlur);
    m_cancel->setFlat(true);
    m_header = new QPushButton(shareWindowText("sharingextension.chooseDestination"), m_headerBlur);
    m_header->setFlat(true);
    m_chevron = new QLabel(m_headerBlur);
    m_chevron->setFixedSize(16, 16);
    m_done = new QPushButton(shareWindowText("alert.saveButton"), m_headerBlur);
    m_done->setFlat(true);
    m_done->setDefault(false);
    m_done->setAutoDefault(false);
    headerLayout->addWidget(m_cancel);
    headerLayout->addStretch(1);
    headerLayout->addWidget(m_header);
    headerLayout->addWidget(m_chevron);
    headerLayout->addStretch(1);
    headerLayout->addWidget(m_done);
    m_headerSeparator = shareWindowSeparator(this);
}

void ShareWindow::buildSectionHeader() {
    // The note's header lies in the body's top band; clicks beside the title
    // reach the body.
    m_sectionHeader = new QWidget(m_body);
    m_titleFrame = new TextViewFrameView(m_sectionHeader);
    m_title = new TitleTextView(m_titleFrame);
    m_titleFrame->setTextView(m_title);
    m_titleFrame->setMinimumHeight(TitleTextViewController::minimumFrameHeight);
    m_title->titleFrameView = m_titleFrame;
    m_title->setAccessibleName(shareWindowText("sectionList.noteTitleAccessibilityLabel"));
    m_title->sectionIsSelected = true;
    m_titleAdapter = std::make_shared<TitleTextViewAdapter>(m_title);
    // The view's own report asks for a relayout (its height may have
    // changed); the controller's text notification does not.
    m_title->titleTextDidChange = [this](bool relayout) {
        if (const auto running = controller())
            running->titleTextDidChange(relayout);
    };
    connect(m_title, &MirroredTextView::textDidChange, this, [this] {
        if (const auto running = controller(); running && running->titleTextViewController())
            running->titleTextViewController()->textDidChange();
    });
    connect(m_title, &TitleTextView::didEndEditing, this, [this] {
        if (const auto running = controller(); running && running->titleTextViewController())
            running->titleTextViewController()->textDidEndEditing();
    });
    m_title->installEventFilter(this);
    // Over the title's first line, which leaves it room.
    m_dot = new DotButton(m_sectionHeader);
    m_dot->setFixedSize(shareWindowDotSide, shareWindowDotSide);
    m_dot->setAccessibleName(shareWindowText("sectionList.onTheOndrixAccessibilityLabel"));
    m_dot->raise();
    // The title comes before the body: the up arrow at the body's top and
    // Shift-Tab reach it.
    setTabOrder(m_title, m_body);
    QFont titleFont(ScreenSectionStyleSheet::noteFontFamily());
    titleFont.setPointSizeF(14 + 5);
    m_title->setDefaultTextFont(titleFont);
    m_title->setTextContainerExclusionRect(QRectF(0, 0, 2 * 10, shareWindowDotSide));
}

void ShareWindow::buildFooter() {
    m_footer = new BlurView(m_content);
    m_footerSeparator = shareWindowSeparator(m_footer);
    auto *footerLayout = new QHBoxLayout(m_footer);
    footerLayout->setContentsMargins(12, 1, 8, 0);
    m_footerImage = new QLabel(m_footer);
    m_footerImage->setFixedSize(18, 18);
    m_footerLabel = new ElidingLabel(m_footer);
    m_insert = new FlatButton(m_footer);
    m_insert->setText(shareWindowText("sharingextension.insertButtonTitle"));
    m_insert->setMomentary(true);
    m_insert->setCornerRadius(4);
    m_insert->setFixedSize(m_insert->sizeHint().expandedTo(QSize(0, 24)) + QSize(16, 0));
    // A click leaves the keyboard focus where it was: Insert puts the items
    // at the body's caret, and at the body's end only when the caret was
    // elsewhere, which a click that took the focus would always make it.
    m_insert->setFocusPolicy(Qt::TabFocus);
    m_action = new QToolButton(m_footer);
    m_action->setAutoRaise(true);
    m_action->setIconSize(QSize(18, 18));
    m_action->setAccessibleName(shareWindowText("sharingextension.actionButtonAccessibilityLabel"));
    // The body's own menu, as its context menu shows it.
    connect(m_action, &QToolButton::clicked, this, [this] {
        QMenu *menu = m_body->makeContextMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(m_action->mapToGlobal(QPoint(0, m_action->height())));
    });
    footerLayout->addWidget(m_footerImage);
    footerLayout->addWidget(m_footerLabel, 1);
    footerLayout->addWidget(m_insert);
    footerLayout->addWidget(m_action);
    m_footer->raise();
}

void ShareWindow::setupTitleTextView(const ScreenSectionStyleSheet &styleSheet) {
    const double bodyFontSize = styleSheet.bodyFontSize();
    QFont titleFont(ScreenSectionStyleSheet::noteFontFamily());
    titleFont.setPointSizeF(bodyFontSize + 5);
    m_title->setDefaultTextFont(titleFont);
    m_titleFrame->setPreferredMaximumWidth(m_titleFrame->width());
    // The first line starts behind the dot button.
    const double exclusionWidth = styleSheet.scaledSize(10, 1.0, RoundingMethod::round) + 10;
    m_title->setTextContainerExclusionRect(QRectF(0, 0, exclusionWidth, m_dot->height()));
    m_dotOffset = int(bodyFontSize - 8 - styleSheet.scaledSize(2.1, 0.9, RoundingMethod::floor));
    updateTextViewInsets();
}

void ShareWindow::updateTextViewInsets() {
    if (m_layingOut)
        return;
    m_layingOut = true;
    // The note's header spans the body's width above the text; the title
    // starts where the body's text does.
    const int width = m_body->width();
    const int titleX = int(std::ceil(m_body->rulerWidth() + m_body->textContainerInset().width()));
    const int titleWidth = std::max(0, width - titleX - shareWindowBodyMargin);
    m_titleFrame->setPreferredMaximumWidth(titleWidth);
    m_titleFrame->invalidateIntrinsicContentSize();
    const int titleHeight = int(std::ceil(m_titleFrame->intrinsicContentSize().height()));
    m_titleFrame->setGeometry(titleX, titleTop, titleWidth, titleHeight);
    m_title->setGeometry(m_titleFrame->rect());
    m_dot->move(titleX, titleTop + m_dotOffset);
    const int headerHeight = titleTop + titleHeight + shareWindowSectionHeaderBottomSpacing;
    m_sectionHeader->setGeometry(0, 0, width, headerHeight);
    m_body->setContentInsets(QMargins(0, headerHeight, 0, footerHeight));
    m_layingOut = false;
}

void ShareWindow::layoutContent() {
    const QRect area = m_content->rect();
    m_body->setGeometry(area.adjusted(shareWindowBodyMargin, 0, -shareWindowBodyMargin, 0));
    m_footer->setGeometry(0, area.height() - footerHeight, area.width(), footerHeight);
    m_footerSeparator->setGeometry(0, 0, area.width(), 1);
    m_saveProgress->setGeometry(0, 0, area.width(), m_saveProgress->height());
    m_saveProgress->raise();
    if (m_overlay)
        // The overlay covers the content down to the footer's band.
        m_overlay->setGeometry(0, 0, area.width(), std::max(0, area.height() - overlayBottomInset));
}

void ShareWindow::setReducesTransparency(bool reduces) {
    if (reduces == m_reducesTransparency)
        return;
    m_reducesTransparency = reduces;
    updateAppearance();
}

void ShareWindow::setHeaderText(const QString &text) { m_header->setText(text); }

void ShareWindow::updateHeaderButtons(DoneButton doneButton, bool doneEnabled) {
    m_done->setText(shareWindowText(doneButton == DoneButton::done ? "alert.doneButton" : "alert.saveButton"));
    if (m_enabledBeforeSave)
        m_enabledBeforeSave->first = doneEnabled;
    else
        m_done->setEnabled(doneEnabled);
}

void ShareWindow::setInsertEnabled(bool enabled) {
    if (m_enabledBeforeSave)
        m_enabledBeforeSave->second = enabled;
    else
        m_insert->setEnabled(enabled);
}

void ShareWindow::showSaveProgress(std::optional<double> fraction) {
    const bool saving = fraction.has_value();
    if (saving) {
        m_saveProgress->setValue(int(std::lround(std::clamp(*fraction, 0.0, 1.0) * 100)));
        if (!m_enabledBeforeSave)
            m_enabledBeforeSave = std::pair(m_done->isEnabled(), m_insert->isEnabled());
    }
    if (saving && !m_saveProgress->isVisible()) {
        m_saveProgress->setGeometry(0, 0, m_content->width(), m_saveProgress->height());
        m_saveProgress->raise();
    }
    m_saveProgress->setVisible(saving);
    // What the editors hold now is what is being written: until the save
    // ends only Cancel takes input.
    m_header->setEnabled(!saving);
    if (saving) {
        m_done->setEnabled(false);
        m_insert->setEnabled(false);
    } else if (const auto before = std::exchange(m_enabledBeforeSave, std::nullopt)) {
        m_done->setEnabled(before->first);
        m_insert->setEnabled(before->second);
    }
    updateEditorsTakeInput();
}

void ShareWindow::updateEditorsTakeInput() {
    const bool takesInput = !m_enabledBeforeSave && !m_noteLoading;
    m_body->setEditable(takesInput);
    m_title->setEditable(takesInput);
    m_dot->setEnabled(takesInput);
}

void ShareWindow::showNoteLoading(bool loading) {
    if (loading == m_noteLoading)
        return;
    m_noteLoading = loading;
    updateEditorsTakeInput();
    // The note that arrives is filled in one turn and copied into the
    // body's layout in the next.
    if (loading)
        m_body->setDefersLayoutCopy(true);
    else
        copyArrivedNoteIntoLayout();
    if (loading) {
        // What is typed now goes to the body, kept until the note is there.
        if (!m_title->hasFocus())
            m_body->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The keys typed meanwhile go in now, in the order they came, each to
    // the editor that had it.
    auto keys = std::exchange(m_keysWhileLoading, {});
    for (auto &[target, key] : keys)
        if (target)
            QCoreApplication::sendEvent(target, key.get());
}

bool ShareWindow::keepKeyWhileLoading(QObject *watched, QEvent *event) {
    if (!m_noteLoading || (watched != m_body && watched != m_title))
        return false;
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return false;
    // Chords are commands (Insert, Cancel, the chooser), answered now.
    const auto *key = static_cast<const QKeyEvent *>(event);
    if ((EditorKeyEquivalents::relevantModifiers(key->modifiers()) & ~Qt::ShiftModifier) != Qt::NoModifier)
        return false;
    m_keysWhileLoading.emplace_back(watched, std::unique_ptr<QEvent>(event->clone()));
    return true;
}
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

void ShareWindow::copyArrivedNoteIntoLayout() {
    if (!m_body->defersLayoutCopy())
        return;
    m_body->setDefersLayoutCopy(false);
    // The body's bands were set while its layout still held the old text:
    // they are set again over the new one, or the view scrolls by the old.
    updateTextViewInsets();
}

void ShareWindow::moveInsertionPointToEndOfBody() {
    // A note that arrived while the window waited for it is copied into the
    // body's layout now, as filling it would have done, before the caret
    // moves and the view scrolls to it.
    copyArrivedNoteIntoLayout();
    m_body->setFocus(Qt::OtherFocusReason);
    // As the user would move it, so the typing attributes follow the caret.
    const qsizetype end = m_body->string().size();
    m_body->changeSelectionByUser(end, end);
}

void ShareWindow::scrollSelectionToVisible() { m_body->scrollCaretToVisible(); }

void ShareWindow::makeBodyFirstResponder() { m_body->setFocus(Qt::OtherFocusReason); }

void ShareWindow::makeTitleFirstResponder() { m_title->setFocus(Qt::TabFocusReason); }

bool ShareWindow::focusNextPrevChild(bool next) {
    const auto running = controller();
    if (next && running) {
        running->insertTab();
        return true;
    }
    return QWidget::focusNextPrevChild(next);
}

bool ShareWindow::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::Resize && watched == m_content) {
        layoutContent();
        return false;
    }
    if (event->type() == QEvent::Resize && watched == m_body) {
        updateTextViewInsets();
        return false;
    }
    if (keepKeyWhileLoading(watched, event) || handleEditorKey(watched, event))
        return true;
    return QWidget::eventFilter(watched, event);
}

bool ShareWindow::handleEditorKey(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    const Qt::KeyboardModifiers chord = EditorKeyEquivalents::relevantModifiers(key->modifiers()) & ~Qt::ShiftModifier;
    if (chord == Qt::NoModifier)
        return false;
    if (event->type() == QEvent::ShortcutOverride) {
        // Chords are the editors' to answer, not the window's shortcuts.
        event->accept();
        return true;
    }
    const QString character = EditorKeyEquivalents::characterIgnoringModifiers(*key);
    bool handled = false;
    if (watched == m_body) {
        // A formatting chord is an undo step of its own, even right after
        // typing that the counters let run on.
        std::optional<MirroredTextView::UndoableEdit> edit;
        if (EditorKeyEquivalents::match(key->modifiers(), character))
            edit.emplace(*m_body, QStringLiteral("keyEquivalent:") + character);
        const auto running = controller();
        handled = running && running->textViewController() &&
                  EditorKeyEquivalents::performBodyKeyEquivalent(key->modifiers(), character, m_body->isEditable(),
                                                                 *running->textViewController(), running.get(), [this] {
                                                                     m_body->textInsertionsSinceUndoSnapshot = 0;
                                                                     m_body->numberOfRecentTextDeletions = 0;
                                                                 });
    } else if (watched == m_title) {
        handled = EditorKeyEquivalents::performTitleKeyEquivalent(key->modifiers(), character, controller().get());
    }
    if (handled)
        event->accept();
    return handled;
}

namespace {

/// Waits for the first exposure of a window, whose frame is painted while
/// that exposure is handled, and runs the step after it.
class ShareWindowFirstFrameWatcher final : public QObject {
public:
    ShareWindowFirstFrameWatcher(QWindow *window, std::function<void()> step)
        : QObject(window), m_step(std::move(step)) {
        window->installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Expose && static_cast<QWindow *>(watched)->isExposed()) {
            watched->removeEventFilter(this);
            // A zero timer runs once the exposure, and with it the painting
            // of the frame, has been handled.
            QTimer::singleShot(0, watched, std::move(m_step));
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> m_step;
};

} // namespace

void ShareWindow::afterFirstFrame(std::function<void()> step) {
    QWindow *handle = windowHandle();
    if (!handle || handle->isExposed()) {
        QTimer::singleShot(0, this, std::move(step));
        return;
    }
    new ShareWindowFirstFrameWatcher(handle, std::move(step));
}

void ShareWindow::closeEvent(QCloseEvent *event) {
    if (onClose)
        onClose();
    event->accept();
}

void ShareWindow::keyPressEvent(QKeyEvent *event) {
    const auto running = controller();
    if (running && running->performKeyEquivalent(event->modifiers(),
                                                       EditorKeyEquivalents::characterIgnoringModifiers(*event)))
        return;
    QWidget::keyPressEvent(event);
}

} // namespace ondrix
