/*
 * Builds the exception for property lists, giving the base class a domain, a numeric code and a
 * readable sentence, and keeping the bare detail so that a caller can rethrow with more context.
 */
#include "Platform/Values/PropertyListError.h"

namespace platform {

namespace {

QString describe(PropertyListError::Case errorCase, const QString &detail) {
    switch (errorCase) {
    case PropertyListError::Case::malformed:
        return QStringLiteral("The property list could not be read: %1").arg(detail);
    case PropertyListError::Case::unsupportedValue:
        return QStringLiteral("The value cannot be stored in a property list: %1").arg(detail);
    case PropertyListError::Case::readFailed:
        return QStringLiteral("The property list file could not be read: %1").arg(detail);
    case PropertyListError::Case::writeFailed:
        return QStringLiteral("The property list file could not be written: %1").arg(detail);
    }
    // Reached only by a Case value outside the enumerators; the detail then stands alone.
    return detail;
}

} // namespace

// The code is the enumerator's position, so `readFailed` gives 2.
PropertyListError::PropertyListError(Case errorCase, const QString &detail)
    : Error(QStringLiteral("platform.PropertyListError"), int(errorCase), describe(errorCase, detail)),
      m_case(errorCase), m_detail(detail) {}

PropertyListError::~PropertyListError() = default;

} // namespace platform
