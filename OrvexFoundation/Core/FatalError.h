#pragma once
#include "OrvexFoundationExport.h"
#include <QString>
#include "OrvexFoundation/Logging/SourceLocation.h"

namespace orvex {

/// Stops the process on a programming error that leaves no sound way on
/// ("Must override …", a folder the program cannot run without). The message
/// is logged at error level, whatever the log level, then the process aborts.
[[noreturn]] ORVEX_FOUNDATION_EXPORT void fatalError(const QString &message, SourceLocation location = SourceLocation::current());

} // namespace orvex
