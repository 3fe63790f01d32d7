#pragma once

namespace platform {

/// How a wait with a time-out ended.
enum class DispatchTimeoutResult { success, timedOut };

} // namespace platform
