#include "Sources/Host/ShareDestinationHost.h"

#include <QInputDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include "NSItemProvider/Destination.h"
#include "OndrixMacEditor/Popovers/PopoverMenuView.h"
#include "OndrixMacEditor/TextEditor/SectionTextView.h"
#include "OndrixMacEditor/TextEditor/TitleTextView.h"
#include "OrvexFoundation/Text/Localization.h"
#include "Platform/Values/AttributedString.h"
#include "Sources/Controller/ShareViewController.h"
#include "Sources/Window/ShareWindow.h"

namespace ondrix {

std::shared_ptr<StoreManager> ShareDestinationHost::storeManager() const { return m_controller.storeManager(); }

std::optional<Destination> ShareDestinationHost::currentDestination() const { return m_controller.currentDestination(); }

bool ShareDestinationHost::hasUnsavedEdits() const { return m_controller.state() == ShareViewController::State::dirty; }

void ShareDestinationHost::askToSaveEdits(const std::function<void()> &then) { m_controller.askToSaveEdits(then); }

void ShareDestinationHost::changeDestination(const Destination &destination) {
    m_controller.showDestination(destination.document(), destination.section());
}

void ShareDestinationHost::markStoreAsAltered(const Store &store) { m_controller.markStoreAsAltered(store); }

void ShareDestinationHost::showAlert(const QString &message, const QString &information) {
    m_controller.showAlert(message, information);
}

std::optional<platform::AttributedString> ShareDestinationHost::sharedContentForTemplate(Store &store) {
    return m_controller.sharedContentForTemplate(store);
}

void ShareDestinationHost::scrollBodyToBeginning() { m_window.bodyView()->verticalScrollBar()->setValue(0); }

void ShareDestinationHost::focusTitleSelectingAll() {
    TitleTextView *title = m_window.titleView();
    title->setFocus(Qt::OtherFocusReason);
    title->setSelectedTextRange(platform::Range(0, title->string().size()));
}

void ShareDestinationHost::moveInsertionPointToEndOfBody() { m_window.moveInsertionPointToEndOfBody(); }

void ShareDestinationHost::setHeaderOpenLook(bool open) {
    QFont font = m_window.headerButton()->font();
    font.setBold(open);
    m_window.headerButton()->setFont(font);
}

void ShareDestinationHost::presentDestinationPopover(const std::shared_ptr<PopoverMenuController> &menu) {
    auto *popup = new PopoverMenuPopup(menu, &m_window);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton *header = m_window.headerButton();
    popup->present(header, header->rect());
}

std::optional<QString> ShareDestinationHost::askForNewProjectTitle() {
    bool accepted = false;
    const QString title = QInputDialog::getText(&m_window, QString(),
                                                orvex::localized(QStringLiteral("sharingextension.newProjectTitle")),
                                                QLineEdit::Normal, QString(), &accepted);
    return accepted ? std::optional<QString>(title) : std::nullopt;
}

void ShareDestinationHost::runAfter(int milliseconds, std::function<void()> work) {
    // Tied to the window: a chooser that outlives its window must not reach
    // back into the window and host after they are gone.
    QTimer::singleShot(milliseconds, &m_window, std::move(work));
}

} // namespace ondrix
