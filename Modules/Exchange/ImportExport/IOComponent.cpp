/*
 * Ties each component to its library's IO manager and records its lifecycle state, and also
 * defines the component for the own format, which has both an exporter and an importer. The
 * lifecycle methods all go through enter().
 */
#include "ImportExport/IOComponent.h"

#include "ImportExport/IOComponentOndrix.h"
#include "ImportExport/IOManager.h"
#include "ImportExport/OndrixFileExporter.h"
#include "ImportExport/OndrixFileImporter.h"
#include "LibraryManager/LibraryManager.h"
#include "OrvexFoundation/Core/FatalError.h"

namespace ondrix {

IOComponent::IOComponent(LibraryManager &libraryManager) : m_libraryManager(libraryManager) {
    // The shared pointer keeps the manager alive during the check; the member is weak, so the
    // component does not prolong its life.
    const std::shared_ptr<IOManager> manager = libraryManager.ioManager();
    if (!manager)
        orvex::fatalError(QStringLiteral("An IO component needs the library's IO manager in its registry"));
    m_ioManager = manager;
}

IOComponent::~IOComponent() = default;

// The next state is computed by transition() from the current and the requested one, not stored
// directly.
void IOComponent::enter(LibraryComponentState state) { m_state.store(transition(m_state.load(), state)); }

void IOComponent::setup() { enter(LibraryComponentState::setUp); }
void IOComponent::awake() { enter(LibraryComponentState::awake); }
void IOComponent::start(bool inSuspendedState) {
    // start(true) goes straight to suspended, and a later unsuspend() then requests started.
    enter(inSuspendedState ? LibraryComponentState::suspended : LibraryComponentState::started);
}
void IOComponent::suspend() { enter(LibraryComponentState::suspended); }
void IOComponent::unsuspend() { enter(LibraryComponentState::started); }
void IOComponent::tearDown() { enter(LibraryComponentState::tornDown); }

IOComponentOndrix::IOComponentOndrix(LibraryManager &libraryManager)
    : IOComponent(libraryManager), m_ondrixExporter(std::make_unique<OndrixFileExporter>()),
      m_ondrixImporter(std::make_unique<OndrixFileImporter>()) {}

IOComponentOndrix::~IOComponentOndrix() = default;

Exporter *IOComponentOndrix::exporter() const { return m_ondrixExporter.get(); }
Importer *IOComponentOndrix::importer() const { return m_ondrixImporter.get(); }

} // namespace ondrix
