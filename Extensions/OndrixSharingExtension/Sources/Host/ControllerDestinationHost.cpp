#include "Sources/Host/ControllerDestinationHost.h"

#include "NSItemProvider/Destination.h"
#include "Platform/Values/AttributedString.h"
#include "Sources/Controller/ShareViewController.h"

namespace ondrix {

std::shared_ptr<StoreManager> ControllerDestinationHost::storeManager() const { return m_controller.storeManager(); }

std::optional<Destination> ControllerDestinationHost::currentDestination() const { return m_controller.currentDestination(); }

bool ControllerDestinationHost::hasUnsavedEdits() const { return m_controller.state() == ShareViewController::State::dirty; }

void ControllerDestinationHost::askToSaveEdits(const std::function<void()> &then) { m_controller.askToSaveEdits(then); }

void ControllerDestinationHost::changeDestination(const Destination &destination) {
    m_controller.changeDestination(destination);
}

void ControllerDestinationHost::markStoreAsAltered(const Store &store) { m_controller.markStoreAsAltered(store); }

void ControllerDestinationHost::destinationWasMade(const Destination &destination) {
    m_controller.destinationWasMade(destination);
}

void ControllerDestinationHost::showAlert(const QString &message, const QString &information) {
    m_controller.showAlert(message, information);
}

std::optional<platform::AttributedString> ControllerDestinationHost::sharedContentForTemplate(Store &store) {
    return m_controller.sharedContentForTemplate(store);
}

} // namespace ondrix
