/*
 * Builds the error values for operations that stop early. The stored case alone decides code and
 * text, while the domain is the same for both cases. The two static makers create a new immutable
 * object at each call, so compare such errors by domain and code and not by pointer.
 */
#include "OrvexFoundation/Concurrency/AsynchronousOperationError.h"

namespace orvex {

AsynchronousOperationError::AsynchronousOperationError(Case errorCase) : m_case(errorCase) {}

AsynchronousOperationError::~AsynchronousOperationError() = default;

QString AsynchronousOperationError::domain() const { return QStringLiteral("AsynchronousOperationError"); }

// The enumerator's position is the code, interrupted 0 and cancelled 1, so reordering the cases
// changes it.
int AsynchronousOperationError::code() const { return static_cast<int>(m_case); }

QString AsynchronousOperationError::description() const {
    switch (m_case) {
    case Case::interrupted: return QStringLiteral("The operation was interrupted.");
    case Case::cancelled: return QStringLiteral("The operation was cancelled.");
    }
    return {};
}

ErrorPointer AsynchronousOperationError::interrupted() {
    return std::make_shared<const AsynchronousOperationError>(Case::interrupted);
}

ErrorPointer AsynchronousOperationError::cancelled() {
    return std::make_shared<const AsynchronousOperationError>(Case::cancelled);
}

} // namespace orvex
