#pragma once
#include "OndrixMacEditorExport.h"
#include <QImage>
#include <QString>

namespace ondrix {

/// The landscape's pictures, drawn by the program at scale 2 rather than
/// shipped: "stars.png", "clouds.png", "island.png", "island_shadow.png",
/// "island_dark.png" and "island_shadow_dark.png". Each is made once.
/// A name without a picture gives a null image.
[[nodiscard]] ONDRIX_MAC_EDITOR_EXPORT QImage landscapeImage(const QString &name);

} // namespace ondrix
