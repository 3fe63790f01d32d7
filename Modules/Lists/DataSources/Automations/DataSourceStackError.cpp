/*
 * Gives each case its fixed text, and an empty string for a value outside the enumeration.
 */
#include "DataSources/Automations/DataSourceStackError.h"

namespace ondrix {

QString DataSourceStackError::description() const {
    switch (m_case) {
    case Case::noDatabaseAvailable: return QStringLiteral("Database was missing");
    case Case::noStoreAvailable: return QStringLiteral("No project store was found");
    }
    return {};
}

} // namespace ondrix
