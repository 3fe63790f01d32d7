/*
 * Supplies the colours of a light appearance, working each one out on request from constants,
 * StyleKit greys or the accent held by MacTheme. Many getters return a fixed value, while others
 * call accentColor(), noteTextColor(), tokenForegroundColor(), controlBackgroundColor() or
 * inspectorBackgroundFill(). Those five are virtual and are overridden by MacPrintTheme or
 * MacSystemLightTheme, so an override also changes the getters built on them. A getter that should
 * follow such an override has to call the method and not repeat its constant.
 */
#include "OndrixMacEditor/Themes/MacOndrixLightTheme.h"

#include "OndrixMacEditor/Themes/ThemeColors.h"
#include "StyleKit/StyleKit.h"

namespace ondrix {

using namespace ThemeColors;

MacOndrixLightTheme::MacOndrixLightTheme(DesktopAccent desktopAccent) : MacTheme(std::move(desktopAccent)) {}

// The selected icon, button tint, dimmed accent, date filter border and calendar colours go
// through this call, so MacSystemLightTheme changes them all by overriding this one method.
Color MacOndrixLightTheme::accentColor() const { return graphiteRuleAccent(); }
// Feeds sectionListItemTextColor() and sectionTextColor(). MacPrintTheme turns both black by
// overriding this method alone.
Color MacOndrixLightTheme::noteTextColor() const { return whiteFraction(0.15); }
// tokenTextColor() returns this, which is how printed tokens get black text in place of white.
Color MacOndrixLightTheme::tokenForegroundColor() const { return SystemColor::white; }
// Resolves to rgb(245, 246, 248) here through the virtual controlBackgroundColor(). A subclass
// that makes the control background transparent must override this as well if the inspector is to
// stay opaque, as MacSystemLightTheme does.
Color MacOndrixLightTheme::inspectorBackgroundFill() const { return controlBackgroundColor(true); }
// This theme returns a colour in every case; the optional return type lets MacSystemDarkTheme
// answer with no colour when it uses background materials.
std::optional<Color> MacOndrixLightTheme::inspectorSectionBackgroundColor() const { return inspectorBackgroundFill(); }

// An unselected row gets the same grey as sectionListItemBackgroundColor(false), so hovering does
// not change its fill. A selected row gets the accent background passed through withBrightness()
// with 0.95.
Color MacOndrixLightTheme::sectionListItemHoverBackgroundColor(bool selected) const {
    return selected ? withBrightness(accentBackgroundColor(), 0.95) : StyleKit::grayColorBackground();
}

// Here an unselected row does leave its resting grey, with 0.98, so a press shows where a hover
// does not. A selected row uses 0.97 against 0.95 for hover, which keeps the two states apart.
Color MacOndrixLightTheme::sectionListItemPressedBackgroundColor(bool selected) const {
    return selected ? withBrightness(accentBackgroundColor(), 0.97)
                    : withBrightness(StyleKit::grayColorBackground(), 0.98);
}

// These components are fractions of one, unlike the 0 to 255 values given to rgb(): 0.404 is about
// 103 and 0.686 about 175.
Color MacOndrixLightTheme::linkColor() const { return Color(0.0, 0.404, 0.686, 1.0); }

// CIColorInvert is the Core Image filter that inverts colours. Each call builds a new filter, so
// callers share ownership of their own instance and none is kept by the theme.
std::shared_ptr<ImageFilter> MacOndrixLightTheme::imageInversionFilter() const {
    return std::make_shared<ImageFilter>(ImageFilter{QStringLiteral("CIColorInvert")});
}

Color MacOndrixLightTheme::primaryTextColor() const { return SystemColor::black; }
Color MacOndrixLightTheme::textColor() const { return SystemColor::black; }
// white() takes a grey level on the 0 to 255 scale, while whiteFraction() takes a fraction of one.
// The two are mixed throughout this palette, so check the helper before copying a number:
// whiteFraction(0.76) is roughly white(194).
Color MacOndrixLightTheme::secondaryTextColor() const { return white(130); }
// white(0) is black; at an alpha of 0.35 the hint blends with whatever is drawn beneath it and
// does not have one fixed grey.
Color MacOndrixLightTheme::hintTextColor() const { return withAlpha(white(0), 0.35); }
Color MacOndrixLightTheme::backgroundColor() const { return SystemColor::white; }
Color MacOndrixLightTheme::windowBackgroundColor() const { return SystemColor::white; }
Color MacOndrixLightTheme::iconColor() const { return white(200); }
Color MacOndrixLightTheme::selectedIconColor() const { return accentColor(); }
Color MacOndrixLightTheme::controlHoverBackgroundColor() const { return whiteFraction(0.76); }
// The highlighted value also reaches the inspector through inspectorBackgroundFill(), so changing
// it changes the inspector's section and control backgrounds too.
Color MacOndrixLightTheme::controlBackgroundColor(bool highlighted) const { return highlighted ? rgb(245, 246, 248) : white(250); }
Color MacOndrixLightTheme::tertiaryTextColor() const { return rgb(136, 138, 140); }
Color MacOndrixLightTheme::strongTextColor() const { return SystemColor::black; }
// 0.8 of white is about 204, so a focused selection is darker than the unfocused one at 222.
Color MacOndrixLightTheme::selectionColor(bool focused) const { return focused ? whiteFraction(0.8) : white(222); }
Color MacOndrixLightTheme::iconTintColor() const { return rgb(136, 138, 140); }
Color MacOndrixLightTheme::buttonTintColor() const { return accentColor(); }
Color MacOndrixLightTheme::toolbarBackgroundColor() const { return whiteFraction(0.76); }
Color MacOndrixLightTheme::toolbarIconColor() const { return SystemColor::black; }
Color MacOndrixLightTheme::toolbarTextColor() const { return SystemColor::black; }
Color MacOndrixLightTheme::secondaryLabelColor() const { return rgb(136, 138, 140); }
Color MacOndrixLightTheme::mutedIconColor() const { return rgb(136, 138, 140); }
// Selection swaps both this fill and the border in dateFilterBorderColor() to accent colours; the
// two should keep switching on the same flag.
Color MacOndrixLightTheme::dateFilterBackgroundColor(bool selected) const { return selected ? accentBackgroundColor() : white(247); }
Color MacOndrixLightTheme::dateFilterBorderColor(bool selected) const { return selected ? accentColor() : white(207); }
// The icon stays black whether selected or not. MacSystemDarkTheme does use the flag.
Color MacOndrixLightTheme::dateFilterIconColor(bool) const { return SystemColor::black; }
Color MacOndrixLightTheme::dateFilterSelectedTextColor() const { return SystemColor::black; }
Color MacOndrixLightTheme::dateFilterPlaceholderColor() const { return white(186); }
// Disabled fields turn darker, from white to 160, the same pair that calendarButtonColor() uses.
Color MacOndrixLightTheme::dateFilterFieldBackgroundColor(bool enabled) const { return enabled ? SystemColor::white : white(160); }
// Just short of opaque, so content beneath the header still shows through very faintly.
Color MacOndrixLightTheme::sectionListHeaderBackgroundColor() const { return withAlpha(SystemColor::white, 0.98); }
// Derived from the menu label colour, so it moves with that colour; MacSystemDarkTheme uses the
// same base with an alpha of 0.15 when it has no materials.
Color MacOndrixLightTheme::sectionListSeparatorColor() const { return withAlpha(menuItemLabelColor(), 0.3); }
Color MacOndrixLightTheme::sectionListItemDateColor() const { return SystemColor::black; }
Color MacOndrixLightTheme::sectionListItemTitleColor() const { return SystemColor::black; }
Color MacOndrixLightTheme::sectionListItemSeparatorColor() const { return white(215); }
// The resting fill. The hover and pressed variants start from the same two colours, so a new base
// colour here has to be carried over to them.
Color MacOndrixLightTheme::sectionListItemBackgroundColor(bool selected) const { return selected ? accentBackgroundColor() : StyleKit::grayColorBackground(); }
Color MacOndrixLightTheme::sectionListItemBorderColor(bool selected) const { return selected ? accentBorderColor() : StyleKit::grayColorBorder(); }
Color MacOndrixLightTheme::sectionListItemTextColor() const { return noteTextColor(); }
Color MacOndrixLightTheme::placeholderTextColor() const { return white(186); }
// Gives the same colour as sectionListItemBorderColor(true); keep the two equal when changing
// either.
Color MacOndrixLightTheme::sectionListItemSelectedBorderColor() const { return accentBorderColor(); }
// An overload of the getter without arguments, which returns black. This one marks today with the
// accent and gives other days a mid grey.
Color MacOndrixLightTheme::sectionListItemDateColor(bool isToday) const { return isToday ? accentColor() : rgb(136, 138, 140); }
Color MacOndrixLightTheme::sectionTextColor() const { return noteTextColor(); }
Color MacOndrixLightTheme::tokenTextColor() const { return tokenForegroundColor(); }
// Over a white background this comes out at about 241, since 255 - 0.28 * (255 - 204) is 240.7.
// Over the grey row fill it is darker.
Color MacOndrixLightTheme::sectionListItemDividerColor() const { return withAlpha(white(204), 0.28); }
Color MacOndrixLightTheme::horizontalRuleColor() const { return white(130); }
Color MacOndrixLightTheme::tableButtonForegroundColorForTraversingSelection() const { return SystemColor::white; }
Color MacOndrixLightTheme::tableButtonForegroundColorForHighlightedCell() const { return calibratedWhite(0.7); }
Color MacOndrixLightTheme::tableBorderColor() const { return calibratedWhite(0.62); }
// calibratedWhite() takes a fraction, so 0 is black and 1 is white. The header and selected cell
// are thin black veils of 3 and 11 percent, which darken the page beneath them without hiding it.
Color MacOndrixLightTheme::tableHeaderBackgroundColor() const { return withAlpha(calibratedWhite(0), 0.03); }
Color MacOndrixLightTheme::tableSelectedCellBackgroundColor() const { return withAlpha(calibratedWhite(0), 0.11); }
Color MacOndrixLightTheme::tableCellButtonBackgroundColor() const { return withAlpha(calibratedWhite(1), 0.7); }
Color MacOndrixLightTheme::inspectorSeparatorColor() const { return whiteFraction(0.76); }
Color MacOndrixLightTheme::inspectorHeaderHoverTextColor() const { return white(105); }
Color MacOndrixLightTheme::popoverTitleColor() const { return white(53); }
Color MacOndrixLightTheme::popoverTextColor() const { return white(24); }
Color MacOndrixLightTheme::popoverSecondaryTextColor() const { return white(135); }
Color MacOndrixLightTheme::popoverLabelColor() const { return white(130); }
Color MacOndrixLightTheme::popoverTertiaryTextColor() const { return white(130); }
Color MacOndrixLightTheme::popoverPlaceholderColor() const { return white(186); }
Color MacOndrixLightTheme::disabledTextColor() const { return white(186); }
Color MacOndrixLightTheme::popoverHeaderBackgroundColor() const { return rgb(243, 245, 247); }
Color MacOndrixLightTheme::popoverHighlightColor() const { return rgb(237, 237, 238); }
Color MacOndrixLightTheme::popoverIconColor() const { return white(130); }
Color MacOndrixLightTheme::popoverSeparatorColor() const { return white(186); }
Color MacOndrixLightTheme::badgeTextColor() const { return whiteFraction(0.25); }
Color MacOndrixLightTheme::badgeBorderColor() const { return white(223); }
Color MacOndrixLightTheme::badgeStrongTextColor() const { return white(51); }
// Fades through alpha and not by mixing in white, so the result depends on the background it is
// drawn on.
Color MacOndrixLightTheme::dimmedAccentColor() const { return withAlpha(accentColor(), 0.7); }
Color MacOndrixLightTheme::contrastColor() const { return SystemColor::white; }
Color MacOndrixLightTheme::textFieldBackgroundColor() const { return rgb(243, 245, 247); }
Color MacOndrixLightTheme::statusTextColor() const { return rgb(59, 57, 53); }
Color MacOndrixLightTheme::popUpButtonTextColor() const { return SystemColor::black; }
Color MacOndrixLightTheme::popUpButtonBorderColor() const { return white(223); }
Color MacOndrixLightTheme::popoverBackgroundColor() const { return SystemColor::white; }
Color MacOndrixLightTheme::menuItemHighlightColor() const { return white(222); }
Color MacOndrixLightTheme::menuItemSelectedBackgroundColor() const { return white(245); }
Color MacOndrixLightTheme::menuTextColor() const { return white(24); }
Color MacOndrixLightTheme::popoverSelectionColor() const { return white(223); }
Color MacOndrixLightTheme::headerButtonTextColor() const { return white(135); }
Color MacOndrixLightTheme::inspectorLabelColor() const { return white(130); }
Color MacOndrixLightTheme::inspectorTextColor() const { return SystemColor::black; }
// Shares its source with inspectorSectionBackgroundColor(), so controls have the same fill as the
// section around them.
Color MacOndrixLightTheme::inspectorControlBackgroundColor() const { return inspectorBackgroundFill(); }
Color MacOndrixLightTheme::inspectorDividerColor() const { return white(231); }
Color MacOndrixLightTheme::inspectorHeaderBackgroundColor() const { return rgb(247, 248, 249); }
Color MacOndrixLightTheme::sheetBackgroundColor() const { return SystemColor::white; }
Color MacOndrixLightTheme::overlayBackgroundColor() const { return SystemColor::white; }
Color MacOndrixLightTheme::calendarGridColor() const { return white(223); }
Color MacOndrixLightTheme::calendarWeekdayTextColor() const { return white(76); }
// The weekday grey, faded: over white, 76 at an alpha of 0.54 gives about 158.
Color MacOndrixLightTheme::calendarOtherMonthTextColor() const { return withAlpha(white(76), 0.54); }
Color MacOndrixLightTheme::calendarDayBackgroundColor(bool) const { return SystemColor::black; }
// Pairs with calendarDayMarkerColor(): today is white on an accent marker, other days are accent
// text on a light grey marker. Switching one without the other would put accent on accent or white
// on light grey.
Color MacOndrixLightTheme::calendarDayTextColor(bool isToday) const { return isToday ? SystemColor::white : accentColor(); }
Color MacOndrixLightTheme::calendarDayMarkerColor(bool isToday) const { return isToday ? accentColor() : white(222); }
Color MacOndrixLightTheme::calendarBackgroundColor() const { return white(235); }
Color MacOndrixLightTheme::calendarSelectedDayTextColor() const { return SystemColor::white; }
Color MacOndrixLightTheme::calendarShadowColor() const { return withAlpha(SystemColor::white, 0.8); }
Color MacOndrixLightTheme::calendarPanelColor() const { return SystemColor::white; }
// The calendarPanelColor() white at 80 percent, so what lies behind the panel tints it.
Color MacOndrixLightTheme::calendarTranslucentPanelColor() const { return withAlpha(SystemColor::white, 0.8); }
Color MacOndrixLightTheme::calendarButtonColor(bool enabled) const { return enabled ? SystemColor::white : white(160); }
// Header, body and footer step from 242 through 247 to 252, each five levels lighter than the one
// above.
Color MacOndrixLightTheme::calendarHeaderBackgroundColor() const { return white(242); }
Color MacOndrixLightTheme::calendarBodyBackgroundColor() const { return white(247); }
Color MacOndrixLightTheme::calendarFooterBackgroundColor() const { return white(252); }

} // namespace ondrix
