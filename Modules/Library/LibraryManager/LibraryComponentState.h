#pragma once
#include "OndrixLibraryExport.h"
#include <QString>
#include <optional>
#include <type_traits>

namespace ondrix {

/// Where a component of a library stands in its lifecycle. States compare by
/// their order here, which is also their raw value (0 to 9).
enum class LibraryComponentState {
    uninitialized,
    settingUp,
    setUp,
    awaking,
    awake,
    starting,
    started,
    suspended,
    tearingDown,
    tornDown,
};

[[nodiscard]] ONDRIX_LIBRARY_EXPORT int rawValue(LibraryComponentState state);
[[nodiscard]] ONDRIX_LIBRARY_EXPORT std::optional<LibraryComponentState> fromRawValue(std::type_identity<LibraryComponentState>, int rawValue);

/// The case name ("settingUp"), for logs and messages.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QString name(LibraryComponentState state);

/// Started or suspended: the component runs and can be suspended, resumed
/// and waited for. `starting` is not active yet.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT bool isActive(LibraryComponentState state);

/// Whether a component in `from` may move to `to`: only forward in the
/// order, and from `suspended` back to `started`. Never to the same state.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT bool canTransition(LibraryComponentState from, LibraryComponentState to);

/// The one rule of every lifecycle step: gives `to` when `canTransition`
/// allows the move, and throws LibraryComponentStateError
/// (`invalidStateTransition`) otherwise.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT LibraryComponentState transition(LibraryComponentState from, LibraryComponentState to);

} // namespace ondrix
