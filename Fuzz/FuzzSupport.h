#pragma once
// What every fuzz target needs around its reader: quiet logs (the readers
// log each refused input) and a failure that names what broke.
#include <cstdio>
#include <cstdlib>
#include "OrvexFoundation/Logging/Logger.h"

namespace fuzzsupport {

/// Lowers logging to errors, once per process.
inline void quietLogs() {
    static const bool quiet = [] {
        orvex::Log().setLevel(orvex::Logger::Level::error);
        return true;
    }();
    (void)quiet;
}

/// Stops the run so that the fuzzer keeps the input.
[[noreturn]] inline void fail(const char *what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

} // namespace fuzzsupport
