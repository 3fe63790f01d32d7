/*
 * Pairs a case with a reason text, through a named factory for each case, and answers the generic
 * error interface from those two fields.
 */
#include "LibraryManager/Manifest/ManifestError.h"

namespace ondrix {

ManifestError::ManifestError(Case errorCase, QString reason) : m_case(errorCase), m_reason(std::move(reason)) {}

ManifestError::~ManifestError() = default;

ManifestError ManifestError::stackNotSetup(const QString &reason) {
    return ManifestError(Case::stackNotSetup, reason);
}

ManifestError ManifestError::noManifestAvailable(const QString &reason) {
    return ManifestError(Case::noManifestAvailable, reason);
}

QString ManifestError::domain() const {
    return QStringLiteral("ManifestError");
}

int ManifestError::code() const {
    // The code is the enumerator's position, stackNotSetup 0 and noManifestAvailable 1, so
    // reordering the cases changes it.
    return static_cast<int>(m_case);
}

QString ManifestError::description() const {
    return m_reason;
}

} // namespace ondrix
