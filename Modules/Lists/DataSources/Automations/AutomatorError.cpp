/*
 * Turns each error case into a fixed text, leaving the stored detail out; a value outside the
 * enumeration gives an empty string.
 */
#include "DataSources/Automations/AutomatorError.h"

namespace ondrix {

QString AutomatorError::description() const {
    switch (m_case) {
    case Case::targetNotFound: return QStringLiteral("Target was not found");
    case Case::templateNotFound: return QStringLiteral("Template was not found");
    case Case::unauthorizedCallback:
        return QStringLiteral("The x-success URL may be for another device. Not authorized.");
    }
    return {};
}

} // namespace ondrix
