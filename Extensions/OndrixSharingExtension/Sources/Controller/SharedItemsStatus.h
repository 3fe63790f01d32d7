#pragma once
#include "OndrixShareKitExport.h"
#include <QString>

namespace ondrix {

/// What the footer shows about the shared items.
struct ONDRIX_SHARE_KIT_EXPORT SharedItemsStatus {
    enum class Kind { image, text, link, file, hidden, processing, noItems };
    Kind kind = Kind::processing;
    /// The summary text of `image`, `text`, `link` and `file`.
    QString summary;

    friend bool operator==(const SharedItemsStatus &, const SharedItemsStatus &) = default;
};

} // namespace ondrix
