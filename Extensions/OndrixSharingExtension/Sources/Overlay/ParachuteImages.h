#pragma once
#include "OndrixShareKitExport.h"
#include <QImage>
#include <QString>

namespace ondrix {

/// The parachute pictures of the welcome overlay: a canopy carrying a small
/// card that shows the kind of item ("parachute_text", …; "_dark" variants
/// for the dark scene). Drawn once per name and kept.
class ONDRIX_SHARE_KIT_EXPORT ParachuteImages {
public:
    ParachuteImages() = delete;
    [[nodiscard]] static bool exists(const QString &name);
    /// A null image for an unknown name.
    [[nodiscard]] static QImage image(const QString &name);
};

} // namespace ondrix
