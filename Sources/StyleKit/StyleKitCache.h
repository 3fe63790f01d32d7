#pragma once
#include "StyleKitExport.h"
#include <QHash>
#include <QString>

#include "StyleKit/Graphics/Image.h"

namespace ondrix {

/// The process-wide cache of rendered StyleKit images. Keys made by
/// `StyleKitImage::cacheKey` always contain " | "; other parts of the system
/// keep entries of their own here. No lock and no eviction: it is used from
/// the main thread only, and emptied by replacing `images` (on a theme change).
class STYLE_KIT_EXPORT StyleKitCache {
public:
    static StyleKitCache &shared();

    QHash<QString, ImagePtr> images;

private:
    StyleKitCache() = default;
};

} // namespace ondrix
