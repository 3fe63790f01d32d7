#pragma once
#include "OndrixNoteTextExport.h"
#include "Platform/Core/Error.h"

namespace ondrix {

/// The exception being handled, as an error that completion handlers and
/// wrapping errors can keep. Call it inside a catch block. A platform::Error
/// keeps its own class (the pointer shares ownership of the exception
/// object itself); any other std::exception becomes a platform::Error of the
/// domain "std::exception" with its what() text. Anything else is rethrown.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT platform::ErrorPointer caughtError();

} // namespace ondrix
