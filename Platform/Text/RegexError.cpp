/*
 * Builds the readable message for a pattern that failed to compile.
 */
#include "Platform/Text/RegexError.h"

namespace platform {

RegexError::RegexError(QString pattern, QString reason, int line, int offset, int code)
    : Error(QStringLiteral("platform.RegularExpression"), code),
      m_pattern(std::move(pattern)), m_reason(std::move(reason)), m_line(line), m_offset(offset) {}

QString RegexError::description() const {
    // Both texts go in through one arg() call, so a "%2" inside the pattern is not taken for a
    // placeholder.
    QString text = QStringLiteral("The regular expression \u201C%1\u201D is invalid: %2").arg(m_pattern, m_reason);
    // A negative offset leaves out the line as well.
    if (m_offset >= 0) {
        text += m_line > 1 ? QStringLiteral(" (line %1, offset %2)").arg(m_line).arg(m_offset)
                           : QStringLiteral(" (offset %1)").arg(m_offset);
    }
    return text + QLatin1Char('.');
}

} // namespace platform
