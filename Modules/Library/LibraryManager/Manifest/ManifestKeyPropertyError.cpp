/*
 * Carries the property name and the kind of mismatch when a key property cannot be used, and
 * renders them as the error interface's domain, code and message.
 */
#include "LibraryManager/Manifest/ManifestKeyPropertyError.h"

namespace ondrix {

ManifestKeyPropertyError::ManifestKeyPropertyError(Case errorCase, QString propertyName, QString detail)
    : m_case(errorCase), m_propertyName(std::move(propertyName)), m_detail(std::move(detail)) {}

ManifestKeyPropertyError::~ManifestKeyPropertyError() = default;

QString ManifestKeyPropertyError::domain() const {
    return QStringLiteral("ManifestKeyPropertyError");
}

int ManifestKeyPropertyError::code() const {
    return static_cast<int>(m_case);
}

QString ManifestKeyPropertyError::description() const {
    switch (m_case) {
    case Case::unknownProperty:
        return QStringLiteral("\"%1\" is not a key property of the manifest").arg(m_propertyName);
    case Case::valueOfWrongType:
        // One arg call fills both places, so a "%2" inside the property name stays literal instead
        // of taking the detail.
        return QStringLiteral("The value for the key property \"%1\" does not fit its column: %2")
            .arg(m_propertyName, m_detail);
    }
    return {};
}

} // namespace ondrix
