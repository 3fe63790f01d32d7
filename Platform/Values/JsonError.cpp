/*
 * Builds the exception for failed JSON reads and writes, passing the base class a domain, a
 * numeric code and a full sentence while keeping the bare detail.
 */
#include "Platform/Values/JsonError.h"

namespace platform {

namespace {

QString describe(JsonError::Case errorCase, const QString &detail) {
    switch (errorCase) {
    case JsonError::Case::malformed:
        return QStringLiteral("The JSON text could not be read: %1").arg(detail);
    case JsonError::Case::unexpectedType:
        return QStringLiteral("The JSON text does not hold the expected value: %1").arg(detail);
    case JsonError::Case::unsupportedValue:
        return QStringLiteral("The value cannot be written as JSON: %1").arg(detail);
    }
    return detail;
}

} // namespace

// The code is the enumerator's position, so `unexpectedType` gives 1; reordering Case changes the
// codes.
JsonError::JsonError(Case errorCase, const QString &detail)
    : Error(QStringLiteral("platform.JsonError"), int(errorCase), describe(errorCase, detail)),
      m_case(errorCase), m_detail(detail) {}

JsonError::~JsonError() = default;

} // namespace platform
