#pragma once
#include "OndrixPlatformExport.h"
#include <QString>
#include "Platform/Text/RegularExpression.h"

namespace platform {

/// The compiled expression for a pattern and options, compiled once per
/// process and shared from then on: a compiled expression is immutable and
/// each match works on its own matcher, so one copy serves every thread.
/// Code that runs on every keystroke (the text transformers) takes its
/// expressions from here instead of compiling them per call.
/// Throws `RegexError` when the pattern is not valid (nothing is cached then).
[[nodiscard]] ONDRIX_PLATFORM_EXPORT RegularExpression cachedRegularExpression(const QString &pattern,
                                                        RegularExpression::Options options = {});

/// Turns the cache off (every call compiles anew) or back on; for measuring
/// what the cache saves. On by default.
ONDRIX_PLATFORM_EXPORT void setRegularExpressionCachingEnabled(bool enabled);
[[nodiscard]] ONDRIX_PLATFORM_EXPORT bool regularExpressionCachingEnabled();

} // namespace platform
