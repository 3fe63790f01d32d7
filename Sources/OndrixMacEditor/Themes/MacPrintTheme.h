#pragma once
#include "OndrixMacEditorExport.h"
#include "OndrixMacEditor/Themes/MacOndrixLightTheme.h"
#include "StyleKit/Graphics/ColorOperations.h"

namespace ondrix {

/// The light theme for printing: note and token text in black.
class ONDRIX_MAC_EDITOR_EXPORT MacPrintTheme : public MacOndrixLightTheme {
public:
    using MacOndrixLightTheme::MacOndrixLightTheme;

protected:
    [[nodiscard]] Color noteTextColor() const override { return SystemColor::black; }
    [[nodiscard]] Color tokenForegroundColor() const override { return SystemColor::black; }
};

} // namespace ondrix
