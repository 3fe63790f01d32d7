#include "OrvexFoundation/Compression/GzipError.h"

namespace orvex {

GzipError::GzipError(Case errorCase, QString detail) : m_case(errorCase), m_detail(std::move(detail)) {}

GzipError::~GzipError() = default;

QString GzipError::domain() const { return QStringLiteral("GzipError"); }

int GzipError::code() const { return static_cast<int>(m_case); }

QString GzipError::description() const {
    QString text;
    switch (m_case) {
    case Case::notGzip: text = QStringLiteral("The data is not in the gzip format"); break;
    case Case::corrupt: text = QStringLiteral("The gzip data is damaged"); break;
    case Case::truncated: text = QStringLiteral("The gzip data ends too early"); break;
    case Case::tooLarge: text = QStringLiteral("The gzip data expands beyond the allowed size"); break;
    case Case::compressionFailed: text = QStringLiteral("The data could not be compressed"); break;
    }
    return m_detail.isEmpty() ? text + QLatin1Char('.') : text + QStringLiteral(": ") + m_detail;
}

} // namespace orvex
