#pragma once
#include "OndrixMacEditorExport.h"
#include "OndrixMacEditor/Themes/MacOndrixLightTheme.h"

namespace ondrix {

/// The light theme that follows the desktop: its accent colour, and its
/// semantic colours where the window's translucent background shows through.
class ONDRIX_MAC_EDITOR_EXPORT MacSystemLightTheme : public MacOndrixLightTheme {
public:
    explicit MacSystemLightTheme(bool useBackgroundMaterials, DesktopAccent desktopAccent = DesktopAccent::standard());

    [[nodiscard]] bool useBackgroundMaterials() const override { return m_useBackgroundMaterials; }
    /// The shared preferences of these names, read once per theme.
    [[nodiscard]] bool useSystemBlueAccent() const;
    [[nodiscard]] bool useOndrixOrangeAccent() const;

    /// The desktop's accent, except where the user left the desktop at the
    /// application's own accent: then the application's (graphite rule).
    [[nodiscard]] Color accentColor() const override;
    [[nodiscard]] Color controlBackgroundColor(bool highlighted) const override;
    [[nodiscard]] Color tertiaryTextColor() const override;
    [[nodiscard]] Color strongTextColor() const override;

protected:
    /// Stays opaque when the control background turns transparent.
    [[nodiscard]] Color inspectorBackgroundFill() const override;

private:
    bool m_useBackgroundMaterials;
    mutable std::optional<bool> m_useSystemBlueAccent;
    mutable std::optional<bool> m_useOndrixOrangeAccent;
};

/// A desktop accent that differs from the application's own by less than
/// this hue distance counts as the application's.
inline constexpr double applicationAccentHueTolerance = 0.01;

/// The accent rule of the themes that follow the desktop.
[[nodiscard]] ONDRIX_MAC_EDITOR_EXPORT Color desktopFollowingAccent(const MacTheme &theme);

} // namespace ondrix
