#pragma once
#include "Platform/TextStyles/Color.h"

namespace ondrix {

/// A colour from hue, saturation, brightness (each 0 to 1) and alpha.
[[nodiscard]] platform::Color colorWithHue(double hue, double saturation, double brightness, double alpha);
/// Hue, saturation and brightness of a colour, each 0 to 1.
struct HueSaturationBrightness {
    double hue;
    double saturation;
    double brightness;
};
[[nodiscard]] HueSaturationBrightness hueSaturationBrightness(const platform::Color &color);
/// `fraction` of the way from `color` to `with` (alpha too).
[[nodiscard]] platform::Color blended(const platform::Color &color, double fraction, const platform::Color &with);
/// A light tint of a colour for backgrounds: a twenty-fifth of its
/// saturation at full brightness; light grey for a grey.
[[nodiscard]] platform::Color backgroundTint(const platform::Color &color);
/// A medium tint of a colour for borders: about a third of its saturation,
/// a little brighter; mid grey for a grey.
[[nodiscard]] platform::Color borderTint(const platform::Color &color);

/// The colours of an application theme. A theme supplies its base colours;
/// the accent tints, hover and pressed states, search-match colours and the
/// colours that by default equal another one of the theme follow from them,
/// each read through the theme, so a theme that gives its own value for a
/// source changes what follows from it.
class Theme {
public:
    virtual ~Theme();

    // Base colours.
    [[nodiscard]] virtual platform::Color accentColor() const = 0;
    [[nodiscard]] virtual platform::Color backgroundColor() const = 0;
    [[nodiscard]] virtual platform::Color controlBackgroundColor() const = 0;
    [[nodiscard]] virtual platform::Color textColor() const = 0;
    [[nodiscard]] virtual platform::Color secondaryTextColor() const = 0;
    [[nodiscard]] virtual platform::Color tertiaryTextColor() const = 0;
    [[nodiscard]] virtual platform::Color disabledTextColor() const = 0;
    [[nodiscard]] virtual platform::Color headerTextColor() const = 0;
    [[nodiscard]] virtual platform::Color selectionColor() const = 0;

    // Derived colours.
    [[nodiscard]] virtual platform::Color accentBackgroundColor() const;
    [[nodiscard]] virtual platform::Color accentBorderColor() const;
    [[nodiscard]] virtual platform::Color accentColorOnHover() const;
    [[nodiscard]] virtual platform::Color accentColorOnPressed() const;
    [[nodiscard]] virtual platform::Color sectionListItemSearchMatchColor(bool whenSelected) const;
    [[nodiscard]] virtual platform::Color popUpButtonBackgroundColor() const;
    [[nodiscard]] virtual platform::Color infoBadgeColor() const;
    [[nodiscard]] virtual platform::Color infoBadgeHoverColor() const;
    [[nodiscard]] virtual platform::Color infoBadgePressedColor() const;
    [[nodiscard]] virtual platform::Color infoBadgeTextColor() const;
    [[nodiscard]] virtual platform::Color sectionListBackgroundColor() const;
    [[nodiscard]] virtual platform::Color inspectorBackgroundColor() const;
    [[nodiscard]] virtual platform::Color dateFilterTextColor() const;
    [[nodiscard]] virtual platform::Color inspectorHeaderTextColor() const;
    [[nodiscard]] virtual platform::Color inspectorHeaderHoverImageColor() const;
    [[nodiscard]] virtual platform::Color menuItemTextColor() const;
    [[nodiscard]] virtual platform::Color menuItemLabelColor() const;
    [[nodiscard]] virtual platform::Color menuItemDisabledColor() const;
    [[nodiscard]] virtual platform::Color calendarHighlightColor() const;
    [[nodiscard]] virtual platform::Color calendarTextFieldBackgroundColor() const;

protected:
    Theme() = default;
};

} // namespace ondrix
