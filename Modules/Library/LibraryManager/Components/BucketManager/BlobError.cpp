/*
 * Gives blob import failures a domain, a numeric code and a readable message that quotes the
 * stored detail.
 */
#include "LibraryManager/Components/BucketManager/BlobError.h"

namespace ondrix {

BlobError::BlobError(Case errorCase, QString detail) : m_case(errorCase), m_detail(std::move(detail)) {}

BlobError::~BlobError() = default;

QString BlobError::domain() const { return QStringLiteral("BlobError"); }

// Codes follow the declaration order of the enum, starting with noStoreFound as 0, so reordering
// the cases changes them.
int BlobError::code() const { return static_cast<int>(m_case); }

QString BlobError::description() const {
    switch (m_case) {
    case Case::noStoreFound:
        return QStringLiteral("No store found for the blob: \"") + m_detail + QLatin1Char('"');
    case Case::attemptToImportNonFileBlob:
        return QStringLiteral("Only files can be imported as blobs: \"") + m_detail + QLatin1Char('"');
    }
    return {};
}

} // namespace ondrix
