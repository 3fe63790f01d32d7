#pragma once
#include "OrvexFoundationExport.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include <functional>
#include <type_traits>

namespace orvex {

/// Runs `work` on the main thread and returns when it is done: at once when
/// called on the main thread, otherwise through a synchronous dispatch onto
/// the main queue (which waits for the main thread to get to it).
ORVEX_FOUNDATION_EXPORT void executeSynchronouslyOnMainThread(const std::function<void()> &work);

/// The same for work with a result.
template <typename Function>
    requires(!std::is_void_v<std::invoke_result_t<Function &>>)
auto executeSynchronouslyOnMainThread(Function &&work) -> std::invoke_result_t<Function &> {
    if (platform::DispatchQueue::isMainThread())
        return work();
    return platform::DispatchQueue::main()->sync(std::forward<Function>(work));
}

} // namespace orvex
