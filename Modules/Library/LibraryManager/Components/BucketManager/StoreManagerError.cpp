/*
 * Carries a store manager failure as an error case plus the identifier of the store concerned. The
 * case supplies the numeric code and selects the message, into which the identifier is put.
 */
#include "LibraryManager/Components/BucketManager/StoreManagerError.h"

namespace ondrix {

StoreManagerError::StoreManagerError(Case errorCase, QString identifier)
    : m_case(errorCase), m_identifier(std::move(identifier)) {}

StoreManagerError::~StoreManagerError() = default;

QString StoreManagerError::domain() const { return QStringLiteral("StoreManagerError"); }

int StoreManagerError::code() const { return static_cast<int>(m_case); }

QString StoreManagerError::description() const {
    switch (m_case) {
    case Case::storeNotFound:
        return QStringLiteral("No store found with identifier ") + m_identifier;
    }
    // Reached only by a value outside the enum; a new case needs its own text above.
    return {};
}

} // namespace ondrix
