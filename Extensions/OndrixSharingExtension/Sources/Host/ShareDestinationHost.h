#pragma once
#include "OndrixShareKitExport.h"
#include "Sources/Host/ControllerDestinationHost.h"

namespace ondrix {

class ShareWindow;

/// The destination chooser's view of one share request: the controller for
/// the note and the library, the window for the editors, the header and the
/// chooser's popover.
class ONDRIX_SHARE_KIT_EXPORT ShareDestinationHost final : public ControllerDestinationHost {
public:
    ShareDestinationHost(ShareViewController &controller, ShareWindow &window)
        : ControllerDestinationHost(controller), m_window(window) {}

    void scrollBodyToBeginning() override;
    void focusTitleSelectingAll() override;
    void moveInsertionPointToEndOfBody() override;
    void setHeaderOpenLook(bool open) override;
    void presentDestinationPopover(const std::shared_ptr<PopoverMenuController> &menu) override;
    [[nodiscard]] std::optional<QString> askForNewProjectTitle() override;
    void runAfter(int milliseconds, std::function<void()> work) override;

private:
    ShareWindow &m_window;
};

} // namespace ondrix
