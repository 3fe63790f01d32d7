/*
 * Supplies the values of a dark palette, mostly as literal greys and slightly blue greys. A few
 * getters lead elsewhere: the accent comes from graphiteRuleAccent(), several selected and today
 * states return that accent, and the section list separator goes through menuItemLabelColor(). The
 * same literals are repeated in many getters instead of being shared, so changing one surface
 * means looking for the others that are meant to match it. No getter here keeps state; each builds
 * its colour from its argument and the inherited accent.
 */
#include "OndrixMacEditor/Themes/MacOndrixDarkTheme.h"

#include "OndrixMacEditor/Themes/ThemeColors.h"

namespace ondrix {

using namespace ThemeColors;

// The accent settings are taken by value and moved on to MacTheme; this class keeps no copy of its
// own.
MacOndrixDarkTheme::MacOndrixDarkTheme(DesktopAccent desktopAccent) : MacTheme(std::move(desktopAccent)) {}

// Within this palette it reaches the selected icon, button tint, selected date filter, today's
// date in the section list, calendar day numbers and today's marker, so a change here has to be
// checked against the dark text and fills used with them.
Color MacOndrixDarkTheme::accentColor() const { return graphiteRuleAccent(); }

Color MacOndrixDarkTheme::sectionListItemHoverBackgroundColor(bool selected) const {
    // The base 55, 57, 59 is the selected row's resting fill from sectionListItemBackgroundColor;
    // change both together, or the row jumps to an unrelated colour on hover.
    return selected ? blendedColor(rgb(55, 57, 59), 0.2, SystemColor::black) : rgb(26, 26, 28);
}

Color MacOndrixDarkTheme::sectionListItemPressedBackgroundColor(bool selected) const {
    // Pressing darkens less than hovering (0.1 against 0.2), so a pressed row lies between its
    // hover and resting fills. Unselected rows keep the same order: 59 at rest, 26 on hover, 32
    // when pressed.
    return selected ? blendedColor(rgb(55, 57, 59), 0.1, SystemColor::black) : rgb(32, 32, 34);
}

Color MacOndrixDarkTheme::calendarDayBackgroundColor(bool selected) const {
    // The selected fill is looked up from the system colours by name, so unlike the literals
    // around it this file does not fix its value.
    return selected ? system(SystemColorName::windowBackground) : white(186);
}

// Never empty in this theme. It equals backgroundColor, so sections stand out from the 58, 61, 64
// inspector header but not from the editor's background.
std::optional<Color> MacOndrixDarkTheme::inspectorSectionBackgroundColor() const { return rgb(39, 40, 42); }

Color MacOndrixDarkTheme::primaryTextColor() const { return white(221); }
Color MacOndrixDarkTheme::textColor() const { return white(221); }
Color MacOndrixDarkTheme::secondaryTextColor() const { return rgb(136, 138, 140); }
// Half-transparent, so the visible result depends on the surface: over the red component 39 of
// backgroundColor it gives 255 * 0.5 + 39 * 0.5 = 147.
Color MacOndrixDarkTheme::hintTextColor() const { return withAlpha(white(255), 0.5); }
Color MacOndrixDarkTheme::backgroundColor() const { return rgb(39, 40, 42); }
// This 58, 61, 64 is also the toolbar, popover and inspector header fill and the colour of several
// separators, which makes those surfaces join without a visible edge.
Color MacOndrixDarkTheme::windowBackgroundColor() const { return rgb(58, 61, 64); }
Color MacOndrixDarkTheme::iconColor() const { return white(159); }
Color MacOndrixDarkTheme::selectedIconColor() const { return accentColor(); }
Color MacOndrixDarkTheme::controlHoverBackgroundColor() const { return rgb(87, 88, 90); }
Color MacOndrixDarkTheme::controlBackgroundColor(bool highlighted) const { return highlighted ? rgb(58, 61, 64) : rgb(56, 56, 56); }
Color MacOndrixDarkTheme::tertiaryTextColor() const { return rgb(136, 138, 140); }
Color MacOndrixDarkTheme::strongTextColor() const { return white(223); }
// Without focus the selection drops by ten in each component to 87, 88, 90, the same value as the
// control hover fill.
Color MacOndrixDarkTheme::selectionColor(bool focused) const { return focused ? rgb(97, 98, 100) : rgb(87, 88, 90); }
Color MacOndrixDarkTheme::iconTintColor() const { return white(221); }
Color MacOndrixDarkTheme::buttonTintColor() const { return accentColor(); }
Color MacOndrixDarkTheme::toolbarBackgroundColor() const { return rgb(58, 61, 64); }
Color MacOndrixDarkTheme::toolbarIconColor() const { return white(186); }
Color MacOndrixDarkTheme::toolbarTextColor() const { return white(221); }
Color MacOndrixDarkTheme::secondaryLabelColor() const { return white(159); }
Color MacOndrixDarkTheme::mutedIconColor() const { return white(159); }
Color MacOndrixDarkTheme::dateFilterBackgroundColor(bool selected) const { return selected ? accentColor() : rgb(186, 186, 186); }
// Equal to the background in both states, so the border does not show as a line of its own;
// changing only one of the two getters brings an outline out.
Color MacOndrixDarkTheme::dateFilterBorderColor(bool selected) const { return selected ? accentColor() : rgb(186, 186, 186); }
Color MacOndrixDarkTheme::dateFilterIconColor(bool selected) const { return selected ? SystemColor::black : white(221); }
// Black, like the selected icon, because both are drawn for the state in which the filter is
// filled with the accent.
Color MacOndrixDarkTheme::dateFilterSelectedTextColor() const { return SystemColor::black; }
Color MacOndrixDarkTheme::dateFilterPlaceholderColor() const { return rgb(136, 138, 140); }
Color MacOndrixDarkTheme::dateFilterFieldBackgroundColor(bool enabled) const { return enabled ? rgb(39, 40, 42) : rgb(53, 54, 56); }
// At 0.96 alpha, 4 percent of whatever lies beneath the header still shows through.
Color MacOndrixDarkTheme::sectionListHeaderBackgroundColor() const { return withAlpha(rgb(58, 61, 64), 0.96); }
// The default menuItemLabelColor forwards to popoverLabelColor, which is white(186) here, so
// changing the popover label also changes this separator.
Color MacOndrixDarkTheme::sectionListSeparatorColor() const { return withAlpha(menuItemLabelColor(), 0.15); }
Color MacOndrixDarkTheme::sectionListItemDateColor() const { return white(159); }
Color MacOndrixDarkTheme::sectionListItemTitleColor() const { return white(186); }
Color MacOndrixDarkTheme::sectionListItemSeparatorColor() const { return rgb(58, 61, 64); }
Color MacOndrixDarkTheme::sectionListItemBackgroundColor(bool selected) const { return selected ? rgb(55, 57, 59) : white(59); }
// The flag is ignored: both states give 72, the same as sectionListItemSelectedBorderColor, so
// selection shows in the row's fill and not in its border.
Color MacOndrixDarkTheme::sectionListItemBorderColor(bool) const { return white(72); }
Color MacOndrixDarkTheme::sectionListItemTextColor() const { return white(221); }
Color MacOndrixDarkTheme::placeholderTextColor() const { return white(159); }
Color MacOndrixDarkTheme::sectionListItemSelectedBorderColor() const { return white(72); }
// Other days get 130, dimmer than the 159 of the overload without an argument, so the choice of
// overload changes the look even for dates other than today.
Color MacOndrixDarkTheme::sectionListItemDateColor(bool isToday) const { return isToday ? accentColor() : white(130); }
Color MacOndrixDarkTheme::sectionTextColor() const { return white(221); }
Color MacOndrixDarkTheme::linkColor() const { return rgb(91, 154, 248); }
Color MacOndrixDarkTheme::tokenTextColor() const { return rgb(39, 40, 42); }
Color MacOndrixDarkTheme::sectionListItemDividerColor() const { return rgb(58, 61, 64); }
Color MacOndrixDarkTheme::horizontalRuleColor() const { return rgb(136, 138, 140); }
Color MacOndrixDarkTheme::tableButtonForegroundColorForTraversingSelection() const { return rgb(39, 40, 42); }
Color MacOndrixDarkTheme::tableButtonForegroundColorForHighlightedCell() const { return white(130); }
// calibratedWhite takes a fraction from 0 to 1, while white takes a level up to 255; mixing up the
// two scales gives a wildly wrong grey.
Color MacOndrixDarkTheme::tableBorderColor() const { return calibratedWhite(0.62); }
Color MacOndrixDarkTheme::tableHeaderBackgroundColor() const { return withAlpha(calibratedWhite(1), 0.1); }
// A white veil over the cell: at 0.12 a background component of 39 becomes 39 + 0.12 * 216, about
// 65. The header uses 0.1 and the cell buttons 0.07, so a selected cell is the brightest of the
// three on the same background.
Color MacOndrixDarkTheme::tableSelectedCellBackgroundColor() const { return withAlpha(calibratedWhite(1), 0.12); }
Color MacOndrixDarkTheme::tableCellButtonBackgroundColor() const { return withAlpha(calibratedWhite(1), 0.07); }
Color MacOndrixDarkTheme::inspectorSeparatorColor() const { return rgb(58, 61, 64); }
Color MacOndrixDarkTheme::inspectorHeaderHoverTextColor() const { return SystemColor::white; }
Color MacOndrixDarkTheme::popoverTitleColor() const { return white(186); }
Color MacOndrixDarkTheme::popoverTextColor() const { return white(234); }
Color MacOndrixDarkTheme::popoverSecondaryTextColor() const { return white(130); }
Color MacOndrixDarkTheme::popoverLabelColor() const { return white(186); }
Color MacOndrixDarkTheme::popoverTertiaryTextColor() const { return white(130); }
Color MacOndrixDarkTheme::popoverPlaceholderColor() const { return white(130); }
Color MacOndrixDarkTheme::disabledTextColor() const { return rgb(136, 138, 140); }
Color MacOndrixDarkTheme::popoverHeaderBackgroundColor() const { return rgb(48, 50, 52); }
Color MacOndrixDarkTheme::popoverHighlightColor() const { return rgb(53, 54, 56); }
Color MacOndrixDarkTheme::popoverIconColor() const { return white(186); }
Color MacOndrixDarkTheme::popoverSeparatorColor() const { return white(93); }
Color MacOndrixDarkTheme::badgeTextColor() const { return white(159); }
Color MacOndrixDarkTheme::badgeBorderColor() const { return white(102); }
Color MacOndrixDarkTheme::badgeStrongTextColor() const { return white(221); }
Color MacOndrixDarkTheme::dimmedAccentColor() const { return withAlpha(white(221), 0.5); }
Color MacOndrixDarkTheme::contrastColor() const { return SystemColor::black; }
Color MacOndrixDarkTheme::textFieldBackgroundColor() const { return white(76); }
Color MacOndrixDarkTheme::statusTextColor() const { return rgb(136, 138, 140); }
Color MacOndrixDarkTheme::popUpButtonTextColor() const { return white(221); }
Color MacOndrixDarkTheme::popUpButtonBorderColor() const { return white(102); }
Color MacOndrixDarkTheme::popoverBackgroundColor() const { return rgb(58, 61, 64); }
Color MacOndrixDarkTheme::menuItemHighlightColor() const { return rgb(87, 88, 90); }
Color MacOndrixDarkTheme::menuItemSelectedBackgroundColor() const { return rgb(53, 54, 56); }
Color MacOndrixDarkTheme::menuTextColor() const { return white(234); }
Color MacOndrixDarkTheme::popoverSelectionColor() const { return withAlpha(white(151), 0.25); }
Color MacOndrixDarkTheme::headerButtonTextColor() const { return white(159); }
Color MacOndrixDarkTheme::inspectorLabelColor() const { return white(159); }
Color MacOndrixDarkTheme::inspectorTextColor() const { return white(221); }
Color MacOndrixDarkTheme::inspectorControlBackgroundColor() const { return rgb(39, 40, 42); }
Color MacOndrixDarkTheme::inspectorDividerColor() const { return white(102); }
Color MacOndrixDarkTheme::inspectorHeaderBackgroundColor() const { return rgb(58, 61, 64); }
Color MacOndrixDarkTheme::sheetBackgroundColor() const { return rgb(53, 54, 56); }
Color MacOndrixDarkTheme::overlayBackgroundColor() const { return rgb(53, 54, 56); }
Color MacOndrixDarkTheme::calendarGridColor() const { return white(76); }
Color MacOndrixDarkTheme::calendarWeekdayTextColor() const { return white(135); }
// The weekday grey 135 at 0.54 alpha, so days outside the month fade into the calendar's
// background instead of having a fixed grey.
Color MacOndrixDarkTheme::calendarOtherMonthTextColor() const { return withAlpha(white(135), 0.54); }
// Goes with calendarDayMarkerColor: today is white on an accent marker, other days are the accent
// on a dark marker. Swapping only one of the two would put accent text on an accent marker.
Color MacOndrixDarkTheme::calendarDayTextColor(bool isToday) const { return isToday ? SystemColor::white : accentColor(); }
Color MacOndrixDarkTheme::calendarDayMarkerColor(bool isToday) const { return isToday ? accentColor() : rgb(39, 40, 42); }
Color MacOndrixDarkTheme::calendarBackgroundColor() const { return rgb(45, 46, 48); }
Color MacOndrixDarkTheme::calendarSelectedDayTextColor() const { return SystemColor::black; }
Color MacOndrixDarkTheme::calendarShadowColor() const { return withAlpha(SystemColor::black, 0.8); }
Color MacOndrixDarkTheme::calendarPanelColor() const { return white(24); }
// The same grey as calendarPanelColor, let through at 0.8; keep the two levels equal so both panel
// kinds match.
Color MacOndrixDarkTheme::calendarTranslucentPanelColor() const { return withAlpha(white(24), 0.8); }
// The enabled state is the dark one and the disabled state is the light one, the reverse of what a
// brighter-is-active reading suggests.
Color MacOndrixDarkTheme::calendarButtonColor(bool enabled) const { return enabled ? rgb(39, 40, 42) : white(221); }
// Header, body and footer step down by five levels, 52, 47 and 42, which gives the calendar a
// slight shading from top to bottom without separator lines.
Color MacOndrixDarkTheme::calendarHeaderBackgroundColor() const { return white(52); }
Color MacOndrixDarkTheme::calendarBodyBackgroundColor() const { return white(47); }
Color MacOndrixDarkTheme::calendarFooterBackgroundColor() const { return white(42); }

} // namespace ondrix
