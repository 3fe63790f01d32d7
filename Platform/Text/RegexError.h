#pragma once
#include "OndrixPlatformExport.h"
#include "Platform/Core/Error.h"
#include <QString>

namespace platform {

/// A regular-expression pattern that does not compile. Says which pattern,
/// what is wrong (ICU's reason) and where.
class ONDRIX_PLATFORM_EXPORT RegexError : public Error {
public:
    RegexError(QString pattern, QString reason, int line, int offset, int code);

    [[nodiscard]] QString pattern() const { return m_pattern; }
    /// ICU's name of the problem, e.g. "U_REGEX_MISMATCHED_PAREN".
    [[nodiscard]] QString reason() const { return m_reason; }
    /// 1-based line of the pattern and UTF-16 offset within that line; -1 when unknown.
    [[nodiscard]] int line() const { return m_line; }
    [[nodiscard]] int offset() const { return m_offset; }

    [[nodiscard]] QString description() const override;

private:
    QString m_pattern;
    QString m_reason;
    int m_line;
    int m_offset;
};

} // namespace platform
