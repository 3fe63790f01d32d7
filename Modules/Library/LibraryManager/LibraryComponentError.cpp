/*
 * Implements the error a suspended service passes to a completion handler; the code is the case's
 * position in the enum and the text comes from a switch.
 */
#include "LibraryManager/LibraryComponentError.h"

#include <memory>

namespace ondrix {

LibraryComponentError::LibraryComponentError(Case errorCase) : m_case(errorCase) {}

LibraryComponentError::~LibraryComponentError() = default;

QString LibraryComponentError::domain() const { return QStringLiteral("LibraryComponentError"); }

int LibraryComponentError::code() const { return static_cast<int>(m_case); }

QString LibraryComponentError::description() const {
    switch (m_case) {
    case Case::serviceHasBeenSuspended: return QStringLiteral("The service has been suspended.");
    }
    // Reached only when the value is none of the enum's cases.
    return {};
}

// Each call allocates a fresh error object owned by the returned pointer.
platform::ErrorPointer LibraryComponentError::serviceHasBeenSuspended() {
    return std::make_shared<const LibraryComponentError>(Case::serviceHasBeenSuspended);
}

} // namespace ondrix
