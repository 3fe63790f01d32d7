/*
 * Keeps a per-thread stack of contexts, so a drawing finds its surface without being handed it;
 * scopes must end in reverse order, since each pops the top entry.
 */
#include "StyleKit/Graphics/GraphicsContext.h"

#include <vector>

namespace ondrix {

namespace {
thread_local std::vector<GraphicsContext *> currentContexts;
} // namespace

GraphicsContext::~GraphicsContext() = default;

GraphicsContext *GraphicsContext::current() {
    return currentContexts.empty() ? nullptr : currentContexts.back();
}

CurrentGraphicsContext::CurrentGraphicsContext(GraphicsContext &context) {
    currentContexts.push_back(&context);
}

CurrentGraphicsContext::~CurrentGraphicsContext() {
    currentContexts.pop_back();
}

} // namespace ondrix
