/*
 * Each lifecycle step goes through move(), naming its end state and the states it may leave from.
 */
#include "LibraryManager/Components/ContactsManager/ContactsManager.h"

#include "LibraryManager/LibraryComponentStateError.h"

namespace ondrix {

using S = LibraryComponentState;

ContactsManager::ContactsManager(LibraryManager &libraryManager) : m_libraryManager(libraryManager) {}

ContactsManager::~ContactsManager() = default;

void ContactsManager::move(S to, std::initializer_list<std::pair<S, S>> accepted) {
    const S current = m_state.load();
    for (const auto &[first, last] : accepted) {
        // Both bounds are included, and states compare by enumerator value, so reordering
        // LibraryComponentState changes which transitions pass.
        if (current >= first && current <= last) {
            m_state.store(to);
            return;
        }
    }
    throw LibraryComponentStateError(LibraryComponentStateError::Case::invalidStateTransition);
}

void ContactsManager::setup() {
    move(S::setUp, {{S::uninitialized, S::settingUp}});
}

void ContactsManager::awake() {
    move(S::awake, {{S::uninitialized, S::awaking}});
}

void ContactsManager::start(bool inSuspendedState) {
    // With false, suspended is accepted as a range of its own, so this also resumes a suspended
    // component, just as unsuspend() does.
    if (inSuspendedState)
        move(S::suspended, {{S::uninitialized, S::started}});
    else
        move(S::started, {{S::uninitialized, S::starting}, {S::suspended, S::suspended}});
}

void ContactsManager::suspend() {
    move(S::suspended, {{S::uninitialized, S::started}});
}

void ContactsManager::unsuspend() {
    move(S::started, {{S::uninitialized, S::starting}, {S::suspended, S::suspended}});
}

void ContactsManager::tearDown() {
    // The range begins at uninitialized, so a component that was never set up can still be torn
    // down.
    move(S::tornDown, {{S::uninitialized, S::tearingDown}});
}

} // namespace ondrix
