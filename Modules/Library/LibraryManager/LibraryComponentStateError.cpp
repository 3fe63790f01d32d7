/*
 * Implements the exception that transition throws for a refused lifecycle step; its domain, code
 * and text let it be reported like other platform errors.
 */
#include "LibraryManager/LibraryComponentStateError.h"

namespace ondrix {

LibraryComponentStateError::LibraryComponentStateError(Case errorCase) : m_case(errorCase) {}

LibraryComponentStateError::~LibraryComponentStateError() = default;

QString LibraryComponentStateError::domain() const { return QStringLiteral("LibraryComponentState.Error"); }

int LibraryComponentStateError::code() const { return static_cast<int>(m_case); }

QString LibraryComponentStateError::description() const {
    switch (m_case) {
    case Case::invalidStateTransition: return QStringLiteral("The lifecycle step is not allowed in the current state.");
    }
    // Reached only when the value is none of the enum's cases.
    return {};
}

} // namespace ondrix
