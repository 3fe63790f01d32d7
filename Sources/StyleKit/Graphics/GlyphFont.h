#pragma once
#include "StyleKitExport.h"
#include <QString>

class QFont;

namespace ondrix {

/// A font as the glyphs ask for it: the system font at a size and weight, or
/// a font named by its PostScript name. `resolved()` decides what that is here.
struct STYLE_KIT_EXPORT GlyphFont {
    enum class Weight { regular, medium, semibold, bold, heavy };

    double size = 13.0;
    Weight weight = Weight::regular;
    QString postScriptName;  // empty: the system font

    static GlyphFont system(double size, Weight weight = Weight::regular) { return {size, weight, {}}; }
    static GlyphFont boldSystem(double size) { return {size, Weight::bold, {}}; }
    /// The standard size of control text, in points (13 on the platform the
    /// artwork was drawn for).
    static double systemFontSize() { return 13.0; }
    static GlyphFont named(const QString &postScriptName, double size) { return {size, Weight::regular, postScriptName}; }

    /// The system font is Lato (it has every weight the glyphs use), else the
    /// platform's sans serif; named fonts fall back the same way. Hinting is
    /// off so text scales with the canvas.
    [[nodiscard]] QFont resolved() const;

    friend bool operator==(const GlyphFont &, const GlyphFont &) = default;
};

} // namespace ondrix
