/*
 * Holds the rules of the component lifecycle: which state may follow which, and what happens when
 * a step is refused. The enum's order carries the meaning, so canTransition compares states
 * directly and transition turns its answer into either the new state or an exception. The state
 * itself is kept by the caller, which must store what transition returns.
 */
#include "LibraryManager/LibraryComponentState.h"

#include "LibraryManager/LibraryComponentStateError.h"

namespace ondrix {

int rawValue(LibraryComponentState state) {
    return static_cast<int>(state);
}

std::optional<LibraryComponentState> fromRawValue(std::type_identity<LibraryComponentState>, int rawValue) {
    // The bounds are the first and last states: 9 gives tornDown, while -1 and 10 give nothing.
    if (rawValue < 0 || rawValue > static_cast<int>(LibraryComponentState::tornDown))
        return std::nullopt;
    return static_cast<LibraryComponentState>(rawValue);
}

QString name(LibraryComponentState state) {
    switch (state) {
    case LibraryComponentState::uninitialized: return QStringLiteral("uninitialized");
    case LibraryComponentState::settingUp: return QStringLiteral("settingUp");
    case LibraryComponentState::setUp: return QStringLiteral("setUp");
    case LibraryComponentState::awaking: return QStringLiteral("awaking");
    case LibraryComponentState::awake: return QStringLiteral("awake");
    case LibraryComponentState::starting: return QStringLiteral("starting");
    case LibraryComponentState::started: return QStringLiteral("started");
    case LibraryComponentState::suspended: return QStringLiteral("suspended");
    case LibraryComponentState::tearingDown: return QStringLiteral("tearingDown");
    case LibraryComponentState::tornDown: return QStringLiteral("tornDown");
    }
    return {};
}

bool isActive(LibraryComponentState state) {
    return state == LibraryComponentState::started || state == LibraryComponentState::suspended;
}

bool canTransition(LibraryComponentState from, LibraryComponentState to) {
    // The one step backwards: suspended is 7 and started is 6, so the comparison below would
    // refuse it.
    if (from == LibraryComponentState::suspended && to == LibraryComponentState::started)
        return true;
    // Steps may be skipped, so uninitialized (0) can go straight to tearingDown (8); an equal
    // state is refused, which stops a step from running twice.
    return to > from;
}

LibraryComponentState transition(LibraryComponentState from, LibraryComponentState to) {
    if (!canTransition(from, to))
        throw LibraryComponentStateError(LibraryComponentStateError::Case::invalidStateTransition);
    return to;
}

} // namespace ondrix
