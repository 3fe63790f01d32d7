/*
 * Pairs the reason a name or record was refused with the offending text, and turns both into an
 * error code and a readable sentence.
 */
#include "LibraryManager/Components/BucketManager/StoreError.h"

namespace ondrix {

StoreError::StoreError(Case errorCase, QString detail) : m_case(errorCase), m_detail(std::move(detail)) {}

StoreError::~StoreError() = default;

QString StoreError::domain() const { return QStringLiteral("StoreError"); }

// The code is the case's position in the enum, 0 to 2, so reordering the cases changes the codes
// callers see.
int StoreError::code() const { return static_cast<int>(m_case); }

QString StoreError::description() const {
    QString summary;
    // Each case supplies only the sentence; the detail follows in quotes, as in: The location is
    // no store file: "notes.txt".
    switch (m_case) {
    case Case::invalidStoreIdentifier:
        summary = QStringLiteral("The store identifier cannot name a store file");
        break;
    case Case::invalidStoreLocation:
        summary = QStringLiteral("The location is no store file");
        break;
    case Case::invalidRecordIdentifier:
        summary = QStringLiteral("The record cannot be stored under its key");
        break;
    }
    return summary + QStringLiteral(": \"") + m_detail + QLatin1Char('"');
}

} // namespace ondrix
