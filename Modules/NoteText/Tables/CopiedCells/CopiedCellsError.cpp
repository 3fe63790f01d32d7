/*
 * Implements the two error types for copied cells, each handing its base class a domain string and
 * its case as an integer code.
 */
#include "Tables/CopiedCells/CopiedCellsError.h"

namespace ondrix {

// The code is the enumerator's position, so reordering the cases would change the codes.
CellContentError::CellContentError(Case errorCase, QString detail)
    : orvex::Error(QStringLiteral("ondrix.CellContent.Error"), int(errorCase)), m_case(errorCase),
      m_detail(std::move(detail)) {}

CellContentError::~CellContentError() = default;

QString CellContentError::description() const {
    return QStringLiteral("failedToUnarchiveText: %1").arg(m_detail);
}

CopiedCellsError::CopiedCellsError(Case errorCase)
    : orvex::Error(QStringLiteral("ondrix.CopiedCells.Error"), int(errorCase)), m_case(errorCase) {}

CopiedCellsError::~CopiedCellsError() = default;

QString CopiedCellsError::description() const {
    switch (m_case) {
    case Case::noCellsFound: return QStringLiteral("noCellsFound");
    case Case::invalidLocation: return QStringLiteral("invalidLocation");
    case Case::tooLarge: return QStringLiteral("tooLarge");
    }
    // Reached only by a value outside the enumerators, since each case above returns.
    return {};
}

} // namespace ondrix
