/*
 * Builds a platform::Error whose code is the enumerator's position: keyNotFound gives 0,
 * typeMismatch 1 and dataCorrupted 2, so reordering the cases would change the codes. The key is
 * stored because description() composes its text on request.
 */
#include "Core/DecodingError.h"

#include <utility>

namespace ondrix {

DecodingError::DecodingError(Case errorCase, QString key)
    : platform::Error(QStringLiteral("DecodingError"), int(errorCase)), m_case(errorCase), m_key(std::move(key)) {}

QString DecodingError::description() const {
    switch (m_case) {
    case Case::keyNotFound: return QStringLiteral("No value for the key \"%1\".").arg(m_key);
    case Case::typeMismatch: return QStringLiteral("The value for the key \"%1\" is of another kind.").arg(m_key);
    case Case::dataCorrupted: return QStringLiteral("The value for the key \"%1\" cannot be read.").arg(m_key);
    }
    return {};
}

} // namespace ondrix
