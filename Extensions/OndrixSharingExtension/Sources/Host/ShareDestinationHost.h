#pragma once
#include "Sources/Destinations/DestinationHost.h"

namespace ondrix {

class ShareViewController;
class ShareWindow;

/// The destination chooser's view of one share request: the controller for
/// the note and the library, the window for the editors, the header and the
/// chooser's popover.
class ShareDestinationHost final : public DestinationHost {
public:
    ShareDestinationHost(ShareViewController &controller, ShareWindow &window)
        : m_controller(controller), m_window(window) {}

    [[nodiscard]] std::shared_ptr<StoreManager> storeManager() const override;
    [[nodiscard]] std::optional<Destination> currentDestination() const override;
    [[nodiscard]] bool hasUnsavedEdits() const override;
    void askToSaveEdits(const std::function<void()> &then) override;
    /// The chooser has asked about unsaved edits already: the note is shown at once.
    void changeDestination(const Destination &destination) override;
    void markStoreAsAltered(const Store &store) override;
    void showAlert(const QString &message, const QString &information) override;
    [[nodiscard]] std::optional<platform::AttributedString> sharedContentForTemplate(Store &store) override;
    void scrollBodyToBeginning() override;
    void focusTitleSelectingAll() override;
    void moveInsertionPointToEndOfBody() override;
    void setHeaderOpenLook(bool open) override;
    void presentDestinationPopover(const std::shared_ptr<PopoverMenuController> &menu) override;
    [[nodiscard]] std::optional<QString> askForNewProjectTitle() override;
    void runAfter(int milliseconds, std::function<void()> work) override;

private:
    ShareViewController &m_controller;
    ShareWindow &m_window;
};

} // namespace ondrix
