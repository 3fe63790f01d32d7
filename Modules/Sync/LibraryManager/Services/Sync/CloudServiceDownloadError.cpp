/*
 * Gives a download failure its domain, number and text, each derived from the one case stored at
 * construction.
 */
#include "LibraryManager/Services/Sync/CloudServiceDownloadError.h"

namespace ondrix {

CloudServiceDownloadError::CloudServiceDownloadError(Case errorCase) : m_case(errorCase) {}

CloudServiceDownloadError::~CloudServiceDownloadError() = default;

QString CloudServiceDownloadError::domain() const { return QStringLiteral("CloudService.DownloadError"); }

// Reordering the cases changes the codes; missingStore, for example, is 2.
int CloudServiceDownloadError::code() const { return static_cast<int>(m_case); }

QString CloudServiceDownloadError::description() const {
    switch (m_case) {
    case Case::unknownRecordType: return QStringLiteral("unknownRecordType");
    case Case::unknownModelVersion: return QStringLiteral("unknownModelVersion");
    case Case::missingStore: return QStringLiteral("missingStore");
    case Case::failedToReadBundlePayload: return QStringLiteral("failedToReadBundlePayload");
    }
    // Reached only by a value outside the listed cases; leaving out a default label lets compilers
    // warn when a new case has no text.
    return {};
}

} // namespace ondrix
