/*
 * Writes the prefixed message to the log before aborting, because std::abort runs no destructors
 * or exit handlers.
 */
#include "OrvexFoundation/Core/FatalError.h"

#include <cstdlib>
#include "OrvexFoundation/Logging/Logger.h"

namespace orvex {

void fatalError(const QString &message, SourceLocation location) {
    Log().write(Logger::Level::error, QStringLiteral("Fatal error: ") + message, std::nullopt, location);
    std::abort();
}

} // namespace orvex
