/*
 * Looks up a fixed colour for a semantic name in a light and a dark column. The result depends on
 * nothing but the two arguments, so callers may ask at any time and need not keep it.
 */
#include "OndrixMacEditor/Themes/SystemColors.h"

#include "OndrixMacEditor/Themes/ThemeColors.h"

namespace ondrix {

using namespace ThemeColors;

Color systemColor(SystemColorName name, bool dark) {
    // Has no default branch, so a compiler can warn when a new name lacks an entry.
    switch (name) {
    case SystemColorName::label:
        // `Color` takes fractions from 0 to 1 with alpha last, so the text is 85% opaque and lets
        // the background show through.
        return dark ? Color(1, 1, 1, 0.85) : Color(0, 0, 0, 0.85);
    case SystemColorName::secondaryLabel:
        return dark ? Color(1, 1, 1, 0.55) : Color(0, 0, 0, 0.5);
    case SystemColorName::controlText:
        return dark ? Color(1, 1, 1, 0.85) : SystemColor::black;
    case SystemColorName::placeholderText:
        return dark ? Color(1, 1, 1, 0.25) : Color(0, 0, 0, 0.25);
    case SystemColorName::separator:
        return dark ? Color(1, 1, 1, 0.1) : Color(0, 0, 0, 0.1);
    case SystemColorName::grid:
        return dark ? white(26) : white(230);
    case SystemColorName::controlBackground:
        return dark ? rgb(30, 30, 30) : SystemColor::white;
    case SystemColorName::windowBackground:
        return dark ? rgb(50, 50, 50) : white(236);
    case SystemColorName::underPageBackground:
        return dark ? rgb(40, 40, 40) : white(150);
    case SystemColorName::keyboardFocusIndicator:
        return dark ? Color(26 / 255.0, 169 / 255.0, 1.0, 0.5) : Color(0, 103 / 255.0, 244 / 255.0, 0.5);
    case SystemColorName::link:
        return dark ? rgb(65, 156, 255) : rgb(0, 104, 218);
    }
    // Reached only by a value outside the enumeration.
    return SystemColor::black;
}

} // namespace ondrix
