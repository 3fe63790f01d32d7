#pragma once
#include "OndrixNoteTextExport.h"
#include "Platform/TextStyles/Color.h"
#include "Platform/TextStyles/Font.h"

namespace ondrix {

/// The fonts and colours of attachment drawings.
struct ONDRIX_NOTE_TEXT_EXPORT AttachmentAppearance {
    platform::Font titleFont;
    platform::Color titleColor;
    /// Fills the area a picture or icon leaves uncovered.
    platform::Color behindImageColor;
    /// Background of a titled thumbnail.
    platform::Color containerBackgroundColor;
    /// The one-point borders of thumbnails.
    platform::Color borderColor;
    /// Every drawing first fills its area with opaque white.
    bool drawsWhiteBackgroundForPrinting = false;

    AttachmentAppearance(platform::Font titleFont, platform::Color titleColor, platform::Color behindImageColor,
                         platform::Color borderColor, platform::Color containerBackgroundColor,
                         bool drawsWhiteBackgroundForPrinting)
        : titleFont(std::move(titleFont)), titleColor(titleColor), behindImageColor(behindImageColor),
          containerBackgroundColor(containerBackgroundColor), borderColor(borderColor),
          drawsWhiteBackgroundForPrinting(drawsWhiteBackgroundForPrinting) {}
};

} // namespace ondrix
