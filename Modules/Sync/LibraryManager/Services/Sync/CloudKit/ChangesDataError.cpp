/*
 * Holds why a change set could not be read, as a case and an optional detail, and words both as
 * one message.
 */
#include "LibraryManager/Services/Sync/CloudKit/ChangesDataError.h"

namespace ondrix {

ChangesDataError::ChangesDataError(Case errorCase, QString detail) : m_case(errorCase), m_detail(std::move(detail)) {}

ChangesDataError::~ChangesDataError() = default;

QString ChangesDataError::domain() const { return QStringLiteral("ChangesDataError"); }

// The case's position is the code, 0 for notGzip up to 3 for unreadableChange, so reordering the
// cases changes the codes.
int ChangesDataError::code() const { return static_cast<int>(m_case); }

QString ChangesDataError::description() const {
    QString text;
    switch (m_case) {
    case Case::notGzip: text = QStringLiteral("The changes are not gzip data"); break;
    case Case::tooLarge: text = QStringLiteral("The changes expand beyond the allowed size"); break;
    case Case::notJSONArray: text = QStringLiteral("The changes are not a JSON array of dictionaries"); break;
    case Case::unreadableChange: text = QStringLiteral("A change cannot be read"); break;
    }
    // With the detail "element 3", unreadableChange gives "A change cannot be read: element 3".
    return m_detail.isEmpty() ? text + QLatin1Char('.') : text + QStringLiteral(": ") + m_detail;
}

} // namespace ondrix
