#pragma once
#include "OndrixPlatformExport.h"
// The compiled pattern behind RegularExpression and TextCheckingResult.
// Include only from .cpp files: it pulls in ICU's regex header.
#include <QString>
#include <unicode/uregex.h>

namespace platform::detail {

/// Owns ICU's compiled expression. It is never matched against directly:
/// each use clones it (cheap, the compiled program is shared) so threads
/// never share matcher state.
struct ONDRIX_PLATFORM_EXPORT RegexPattern {
    QString pattern;
    quint32 options = 0;
    URegularExpression *compiled = nullptr;
    int numberOfCaptureGroups = 0;

    RegexPattern() = default;
    RegexPattern(const RegexPattern &) = delete;
    RegexPattern &operator=(const RegexPattern &) = delete;
    ~RegexPattern() {
        if (compiled)
            uregex_close(compiled);
    }
};

} // namespace platform::detail
