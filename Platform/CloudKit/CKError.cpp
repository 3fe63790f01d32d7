/*
 * Gives each cloud error its fixed domain and a readable message built from its code and optional
 * detail. The per-item errors of a partial failure don't show in that text, so a caller has to
 * walk `partialErrorsByItemID()` to learn which items failed and why.
 */
#include "Platform/CloudKit/CKError.h"

namespace platform {

CKError::CKError(Code code, QString detail) : m_code(code), m_detail(std::move(detail)) {}

CKError::~CKError() = default;

QString CKError::domain() const { return QStringLiteral("CKErrorDomain"); }

QString CKError::description() const {
    QString text;
    // Without a default case, the compiler can warn when a new code has no text here; such a code
    // would give an empty message.
    switch (m_code) {
    case Code::partialFailure: text = QStringLiteral("Some items failed"); break;
    case Code::networkUnavailable: text = QStringLiteral("The cloud is not there"); break;
    case Code::networkFailure: text = QStringLiteral("The cloud could not be reached"); break;
    case Code::notAuthenticated: text = QStringLiteral("No account is signed in"); break;
    case Code::permissionFailure: text = QStringLiteral("The cloud cannot be written"); break;
    case Code::quotaExceeded: text = QStringLiteral("The cloud has no room left"); break;
    case Code::identityInUse: text = QStringLiteral("Another installation writes under this one's identity"); break;
    case Code::unknownItem: text = QStringLiteral("The item does not exist"); break;
    case Code::changeTokenExpired: text = QStringLiteral("The change token has expired"); break;
    case Code::zoneNotFound: text = QStringLiteral("The zone does not exist"); break;
    case Code::userDeletedZone: text = QStringLiteral("The zone was deleted"); break;
    }
    // For example, zoneNotFound with the detail "Notes" gives "The zone does not exist: Notes".
    return m_detail.isEmpty() ? text : text + QStringLiteral(": ") + m_detail;
}

} // namespace platform
