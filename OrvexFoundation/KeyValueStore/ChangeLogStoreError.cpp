/*
 * Pairs one failure case with a detail text and turns the two into the domain, number and message
 * that the Error interface asks for.
 */
#include "OrvexFoundation/KeyValueStore/ChangeLogStoreError.h"

namespace orvex {

ChangeLogStoreError::ChangeLogStoreError(Case errorCase, QString detail)
    : m_case(errorCase), m_detail(std::move(detail)) {}

ChangeLogStoreError::~ChangeLogStoreError() = default;

QString ChangeLogStoreError::domain() const { return QStringLiteral("ChangeLogStoreError"); }

// The number is the case's position in the enum, from 0 for invalidLocation to 11 for
// damagedDatabase, so inserting or reordering cases changes the codes that follow.
int ChangeLogStoreError::code() const { return static_cast<int>(m_case); }

QString ChangeLogStoreError::description() const {
    QString summary;
    switch (m_case) {
    case Case::invalidLocation: summary = QStringLiteral("The store location is not usable"); break;
    case Case::databaseFailure: summary = QStringLiteral("The store database failed"); break;
    case Case::unsupportedFormat: summary = QStringLiteral("The store was written in a newer format"); break;
    case Case::invalidKey: summary = QStringLiteral("The key cannot be stored"); break;
    case Case::invalidValue: summary = QStringLiteral("The value cannot be stored"); break;
    case Case::invalidRecord: summary = QStringLiteral("The change record cannot be appended"); break;
    case Case::clockExhausted: summary = QStringLiteral("No later timestamp is left for a new change"); break;
    case Case::corruptValue: summary = QStringLiteral("A stored value cannot be read"); break;
    case Case::invalidBlobPath: summary = QStringLiteral("The blob path is not a plain file name"); break;
    case Case::blobNotFound: summary = QStringLiteral("No file was found"); break;
    case Case::blobFailure: summary = QStringLiteral("The blob file operation failed"); break;
    case Case::damagedDatabase: summary = QStringLiteral("The store database is damaged"); break;
    }
    // Summaries carry no closing mark of their own: invalidKey without a detail reads "The key
    // cannot be stored.", and with the detail "x" it reads "The key cannot be stored: x", with no
    // full stop added.
    return m_detail.isEmpty() ? summary + QLatin1Char('.') : summary + QStringLiteral(": ") + m_detail;
}

} // namespace orvex
