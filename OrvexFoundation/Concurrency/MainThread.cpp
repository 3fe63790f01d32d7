/*
 * Runs the work inline on the main thread, so a caller already there never waits on its own queue.
 */
#include "OrvexFoundation/Concurrency/MainThread.h"

namespace orvex {

void executeSynchronouslyOnMainThread(const std::function<void()> &work) {
    if (platform::DispatchQueue::isMainThread())
        work();
    else
        platform::DispatchQueue::main()->sync(work);
}

} // namespace orvex
