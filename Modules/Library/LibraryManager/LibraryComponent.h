#pragma once
#include "OndrixLibraryExport.h"
#include <QString>
#include "LibraryManager/LibraryComponentState.h"
#include "LibraryManager/LibraryComponentType.h"

namespace ondrix {

class LibraryManager;

/// A working part of an open library, created, registered and driven through
/// one lifecycle by its LibraryManager: set-up, awakening, start, suspension
/// and resumption, waiting for outstanding work, tear-down.
///
/// The step contract: a step first asks `transition(state(), …)` for its
/// working state (`settingUp`, `awaking`, `starting`, `tearingDown`) or
/// directly for its end state, and throws LibraryComponentStateError without
/// changing anything when that is refused. It ends in `setUp`, `awake`,
/// `started` or `suspended` (as `inSuspendedState` says), `tornDown`;
/// `suspend()` ends in `suspended` and `unsuspend()` in `started`.
/// `waitUntilFinished()` changes no state.
///
/// The manager owns its components and outlives them, so a component keeps
/// its manager as a reference. The manager calls the steps one at a time
/// from the thread that drives it; components serialise their own work on
/// their own queues.
class ONDRIX_LIBRARY_EXPORT LibraryComponent {
public:
    virtual ~LibraryComponent();
    LibraryComponent(const LibraryComponent &) = delete;
    LibraryComponent &operator=(const LibraryComponent &) = delete;

    /// The kind of component: its class's own kind, `service` for services.
    [[nodiscard]] virtual LibraryComponentType libraryComponentType() const = 0;
    [[nodiscard]] virtual LibraryManager &libraryManager() const = 0;
    [[nodiscard]] virtual LibraryComponentState state() const = 0;
    /// A service that is not enabled receives no update runs.
    [[nodiscard]] virtual bool isEnabled() const { return true; }

    virtual void setup() = 0;
    virtual void awake() = 0;
    virtual void start(bool inSuspendedState) = 0;
    virtual void suspend() = 0;
    virtual void unsuspend() = 0;
    /// Returns when the component's outstanding work is done; never throws.
    virtual void waitUntilFinished() = 0;
    /// Gives up every open file, queue, timer and observer the component
    /// acquired. Allowed from every state before `tearingDown`.
    virtual void tearDown() = 0;

protected:
    LibraryComponent() = default;
};

} // namespace ondrix
