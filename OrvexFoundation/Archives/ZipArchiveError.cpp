/*
 * Turns the reason for an archive failure into the domain, number and message that the common
 * error type asks for.
 */
#include "OrvexFoundation/Archives/ZipArchiveError.h"

namespace orvex {

ZipArchiveError::ZipArchiveError(Case errorCase, QString detail) : m_case(errorCase), m_detail(std::move(detail)) {}

ZipArchiveError::~ZipArchiveError() = default;

QString ZipArchiveError::domain() const { return QStringLiteral("ZipArchiveError"); }

// The number is the position in the enum, from 0 for `openFailed` to 7 for `conflictingDuplicate`,
// so inserting or reordering cases changes existing codes.
int ZipArchiveError::code() const { return static_cast<int>(m_case); }

QString ZipArchiveError::description() const {
    QString text;
    switch (m_case) {
    case Case::openFailed: text = QStringLiteral("The archive could not be opened"); break;
    case Case::writeFailed: text = QStringLiteral("The archive could not be written"); break;
    case Case::readFailed: text = QStringLiteral("An archive entry could not be read"); break;
    case Case::unreadableFile: text = QStringLiteral("A file for the archive could not be read"); break;
    case Case::unsafeEntryName: text = QStringLiteral("An archive entry has an unsafe name"); break;
    case Case::symbolicLink: text = QStringLiteral("An archive entry is a symbolic link"); break;
    case Case::tooLarge: text = QStringLiteral("The archive expands beyond the allowed size"); break;
    case Case::conflictingDuplicate: text = QStringLiteral("The archive holds different entries of one name"); break;
    }
    // With the detail "a.zip" this gives "The archive could not be opened: a.zip"; an empty detail
    // ends the sentence with a full stop.
    return m_detail.isEmpty() ? text + QLatin1Char('.') : text + QStringLiteral(": ") + m_detail;
}

} // namespace orvex
