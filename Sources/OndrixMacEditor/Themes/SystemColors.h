#pragma once
#include "OndrixMacEditorExport.h"
#include "StyleKit/Graphics/GraphicsContext.h"

namespace ondrix {

/// The desktop's semantic colours that the themes borrow where the window's
/// translucent background shows through. Linux desktops publish none of
/// these, so each appearance has a fixed table.
enum class SystemColorName {
    label,
    secondaryLabel,
    controlText,
    placeholderText,
    separator,
    grid,
    controlBackground,
    windowBackground,
    underPageBackground,
    keyboardFocusIndicator,
    link,
};

[[nodiscard]] ONDRIX_MAC_EDITOR_EXPORT Color systemColor(SystemColorName name, bool darkAppearance);

} // namespace ondrix
