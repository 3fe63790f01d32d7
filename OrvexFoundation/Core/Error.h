#pragma once
#include "Platform/Core/Error.h"

namespace orvex {

/// The error base of the utility framework and everything above it. It lives
/// in the platform layer so the platform stand-ins can throw it too.
using Error = platform::Error;
using ErrorPointer = platform::ErrorPointer;

} // namespace orvex
