#pragma once
#include "OndrixShareKitExport.h"
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace platform {
class AttributedString;
}

namespace ondrix {

class Destination;
class PopoverMenuController;
class Store;
class StoreManager;

/// What the destination sources, menus, chooser and the creation of new
/// destinations need of the share controller that owns them. The share
/// controller implements it; tests use a fake. Everything is called on the
/// main thread.
class ONDRIX_SHARE_KIT_EXPORT DestinationHost {
public:
    virtual ~DestinationHost();

    /// The library's store manager; none while no library is open.
    [[nodiscard]] virtual std::shared_ptr<StoreManager> storeManager() const = 0;
    [[nodiscard]] virtual std::optional<Destination> currentDestination() const = 0;
    /// The editor holds edits not yet saved.
    [[nodiscard]] virtual bool hasUnsavedEdits() const = 0;
    /// Asks whether to save them; runs `then` after Save or Discard, not after
    /// Cancel. After Save it may run later, once the edits are written.
    virtual void askToSaveEdits(const std::function<void()> &then) = 0;
    /// Makes the destination current and shows it in the window.
    virtual void changeDestination(const Destination &destination) = 0;
    /// Records the store for the main application's hand-over.
    virtual void markStoreAsAltered(const Store &store) = 0;
    /// A note made here and stored at once, before anything was saved in
    /// it: unless it is saved, it goes again when the window leaves it.
    virtual void destinationWasMade(const Destination &) {}
    virtual void showAlert(const QString &message, const QString &information) = 0;
    /// The shared content for a template's placeholder.
    [[nodiscard]] virtual std::optional<platform::AttributedString> sharedContentForTemplate(Store &store) = 0;

    // The editors after a choice.
    virtual void scrollBodyToBeginning() = 0;
    virtual void focusTitleSelectingAll() = 0;
    virtual void moveInsertionPointToEndOfBody() = 0;

    // The header and the chooser's popover.
    /// The header's open (accent) or closed look.
    virtual void setHeaderOpenLook(bool open) = 0;
    virtual void presentDestinationPopover(const std::shared_ptr<PopoverMenuController> &menu) = 0;
    /// Asks for a new project's title; none when the user cancels.
    [[nodiscard]] virtual std::optional<QString> askForNewProjectTitle() = 0;
    /// Runs `work` on the main queue after a delay.
    virtual void runAfter(int milliseconds, std::function<void()> work) = 0;
};

} // namespace ondrix
