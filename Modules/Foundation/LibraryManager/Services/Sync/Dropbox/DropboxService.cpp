#include "LibraryManager/Services/Sync/Dropbox/DropboxService.h"

namespace ondrix {

DropboxService::~DropboxService() = default;

DropboxService::ActivationError::ActivationError(Case errorCase) : m_case(errorCase) {}

DropboxService::ActivationError DropboxService::ActivationError::failedAuthentication(QString oAuth2Error,
                                                                                      QString description) {
    ActivationError error(Case::failedAuthentication);
    error.m_oAuth2Error = std::move(oAuth2Error);
    error.m_description = description.isEmpty() ? QStringLiteral("No description") : std::move(description);
    return error;
}

DropboxService::ActivationError::~ActivationError() = default;

QString DropboxService::ActivationError::domain() const { return QStringLiteral("DropboxService.ActivationError"); }

int DropboxService::ActivationError::code() const { return static_cast<int>(m_case); }

QString DropboxService::ActivationError::description() const {
    switch (m_case) {
    case Case::failedAuthentication: return m_description;
    case Case::busy: return QStringLiteral("busy");
    case Case::canceledByUser: return QStringLiteral("canceledByUser");
    case Case::canceledByOS: return QStringLiteral("canceledByOS");
    }
    return {};
}

} // namespace ondrix
