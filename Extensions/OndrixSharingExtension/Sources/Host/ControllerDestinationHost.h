#pragma once
#include "OndrixShareKitExport.h"
#include "Sources/Destinations/DestinationHost.h"

namespace ondrix {

class ShareViewController;

/// The part of the destination chooser's host that the share controller
/// answers: the library, the current note, saving and alerts. What belongs
/// to a screen (the editors' focus, the header, the popover, questions and
/// timers) is left to the host that has one.
class ONDRIX_SHARE_KIT_EXPORT ControllerDestinationHost : public DestinationHost {
public:
    explicit ControllerDestinationHost(ShareViewController &controller) : m_controller(controller) {}

    [[nodiscard]] std::shared_ptr<StoreManager> storeManager() const override;
    [[nodiscard]] std::optional<Destination> currentDestination() const override;
    [[nodiscard]] bool hasUnsavedEdits() const override;
    void askToSaveEdits(const std::function<void()> &then) override;
    /// Asks first while the current note has unsaved edits (Save, Cancel,
    /// Discard); the paths that asked already arrive here with none left.
    void changeDestination(const Destination &destination) override;
    void markStoreAsAltered(const Store &store) override;
    void destinationWasMade(const Destination &destination) override;
    void showAlert(const QString &message, const QString &information) override;
    [[nodiscard]] std::optional<platform::AttributedString> sharedContentForTemplate(Store &store) override;

protected:
    [[nodiscard]] ShareViewController &controller() const { return m_controller; }

private:
    ShareViewController &m_controller;
};

} // namespace ondrix
