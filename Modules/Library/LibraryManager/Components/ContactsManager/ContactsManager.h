#pragma once
#include "OndrixLibraryExport.h"
#include <atomic>
#include <initializer_list>
#include <utility>
#include "LibraryManager/LibraryComponent.h"

namespace ondrix {

/// The component of the kind `contactsManager` in every full library. It
/// holds no data and starts no work: each step only checks and advances its
/// state, straight to the step's end state.
class ONDRIX_LIBRARY_EXPORT ContactsManager : public LibraryComponent {
public:
    static constexpr LibraryComponentType componentType = LibraryComponentType::contactsManager;

    explicit ContactsManager(LibraryManager &libraryManager);
    ~ContactsManager() override;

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
    /// Moves to `to` when the current state lies in one of the accepted
    /// ranges; otherwise throws invalidStateTransition and changes nothing.
    void move(LibraryComponentState to, std::initializer_list<std::pair<LibraryComponentState, LibraryComponentState>> accepted);

    LibraryManager &m_libraryManager;
    std::atomic<LibraryComponentState> m_state{LibraryComponentState::uninitialized};
};

} // namespace ondrix
