/*
 * Turns the destination chooser's requests into direct calls on the share window, which is held by
 * reference and therefore has to outlive this host.
 */
#include "Sources/Host/ShareDestinationHost.h"

#include <QInputDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include "OndrixMacEditor/Popovers/PopoverMenuView.h"
#include "OndrixMacEditor/TextEditor/SectionTextView.h"
#include "OndrixMacEditor/TextEditor/TitleTextView.h"
#include "OrvexFoundation/Text/Localization.h"
#include "Sources/Window/ShareWindow.h"

namespace ondrix {

void ShareDestinationHost::scrollBodyToBeginning() { m_window.bodyView()->verticalScrollBar()->setValue(0); }

void ShareDestinationHost::focusTitleSelectingAll() {
    TitleTextView *title = m_window.titleView();
    title->setFocus(Qt::OtherFocusReason);
    title->setSelectedTextRange(platform::Range(0, title->string().size()));
}

void ShareDestinationHost::moveInsertionPointToEndOfBody() { m_window.moveInsertionPointToEndOfBody(); }

void ShareDestinationHost::setHeaderOpenLook(bool open) {
    // Works on a copy of the button's font, so only the weight changes and family and size stay;
    // passing false takes the bold off again.
    QFont font = m_window.headerButton()->font();
    font.setBold(open);
    m_window.headerButton()->setFont(font);
}

void ShareDestinationHost::presentDestinationPopover(const std::shared_ptr<PopoverMenuController> &menu) {
    auto *popup = new PopoverMenuPopup(menu, &m_window);
    // The pointer is not kept here: this attribute makes the popup free itself once it is closed.
    popup->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton *header = m_window.headerButton();
    popup->present(header, header->rect());
}

// Confirming an empty field gives an empty string, while cancelling gives no value, so a caller
// can tell the two apart. The dialog is modal: the call returns only after it is closed.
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
