#pragma once
#include "OrvexFoundationExport.h"

namespace orvex {

/// Where a call was written. Taken as a defaulted argument so that file,
/// function and line are those of the caller. Built on the compiler builtins
/// rather than std::source_location because the standard library we build
/// against offers the latter only to GCC, not to the clang of the sanitizer
/// build.
struct ORVEX_FOUNDATION_EXPORT SourceLocation {
    const char *file = "";
    const char *function = "";
    int line = 0;

    static constexpr SourceLocation current(const char *file = __builtin_FILE(),
                                            const char *function = __builtin_FUNCTION(),
                                            int line = __builtin_LINE()) noexcept {
        return SourceLocation{file, function, line};
    }
};

} // namespace orvex
