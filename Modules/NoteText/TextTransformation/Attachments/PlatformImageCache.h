#pragma once
#include "OndrixNoteTextExport.h"
#include "OrvexFoundation/Caching/PersistentCache.h"
#include "Platform/Images/Image.h"

namespace ondrix {

/// The image cache that keeps attachment display images as files in a
/// folder, so they survive the process: pictures more than 1300 points wide
/// as JPEG (quality 0.8), all others as PNG.
class ONDRIX_NOTE_TEXT_EXPORT PlatformImageCache : public orvex::PersistentCache<platform::Image> {
public:
    explicit PlatformImageCache(const QString &persistingAt);

    [[nodiscard]] static QByteArray encoded(const platform::Image &image);
    [[nodiscard]] static std::optional<platform::Image> decoded(const QByteArray &data);
};

} // namespace ondrix
