#include "StyleKit/StyleKitCache.h"

namespace ondrix {

StyleKitCache &StyleKitCache::shared() {
    // Made once, never released: images handed out may outlive every caller.
    static StyleKitCache *const cache = new StyleKitCache();
    return *cache;
}

} // namespace ondrix
