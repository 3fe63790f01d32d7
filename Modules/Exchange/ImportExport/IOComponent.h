#pragma once
#include "OndrixExchangeExport.h"
#include <atomic>
#include <memory>
#include "ImportExport/IOComponentType.h"
#include "LibraryManager/LibraryComponent.h"

namespace ondrix {

class Exporter;
class Importer;
class IOManager;

/// One format family of the IO manager: at most one importer and one
/// exporter, the same instances on every read, so a progress handler set by
/// one caller stays set for the next. Its lifecycle steps only change its
/// own state.
class ONDRIX_EXCHANGE_EXPORT IOComponent : public LibraryComponent {
public:
    static constexpr LibraryComponentType componentType = LibraryComponentType::ioComponent;

    /// Takes the IO manager from the library manager's registry; a library
    /// without one is a programming error that stops the process.
    explicit IOComponent(LibraryManager &libraryManager);
    ~IOComponent() override;

    [[nodiscard]] virtual IOComponentType ioComponentType() const = 0;
    [[nodiscard]] std::shared_ptr<IOManager> ioManager() const { return m_ioManager.lock(); }
    void setIOManager(const std::weak_ptr<IOManager> &ioManager) { m_ioManager = ioManager; }

    [[nodiscard]] virtual Exporter *exporter() const { return nullptr; }
    [[nodiscard]] virtual Importer *importer() const { return nullptr; }

    [[nodiscard]] LibraryComponentType libraryComponentType() const override { return componentType; }
    [[nodiscard]] LibraryManager &libraryManager() const override { return m_libraryManager; }
    [[nodiscard]] LibraryComponentState state() const override { return m_state.load(); }

    void setup() override;
    void awake() override;
    void start(bool inSuspendedState) override;
    void suspend() override;
    void unsuspend() override;
    void waitUntilFinished() override {}
    void tearDown() override;

private:
    void enter(LibraryComponentState state);

    LibraryManager &m_libraryManager;
    // The manager owns its components, so they point back weakly.
    std::weak_ptr<IOManager> m_ioManager;
    std::atomic<LibraryComponentState> m_state{LibraryComponentState::uninitialized};
};

} // namespace ondrix
