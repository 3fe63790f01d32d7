#include <gtest/gtest.h>

#include "OndrixMacEditor/Themes/MacOndrixDarkTheme.h"
#include "OndrixMacEditor/Themes/MacOndrixLightTheme.h"
#include "OndrixMacEditor/Themes/MacPrintTheme.h"
#include "OndrixMacEditor/Themes/MacSystemDarkTheme.h"
#include "OndrixMacEditor/Themes/MacSystemLightTheme.h"
#include "OndrixMacEditor/Themes/ThemeColors.h"
#include "StyleKit/Graphics/ColorOperations.h"
#include "StyleKit/StyleKit.h"
#include "Sources/OndrixMacEditor/Themes/ThemeTestSupport.h"

using namespace ondrix;
using namespace themetests;

namespace {

// Every colour member of the two palettes with its value in the tables'
// notation; members defined by a rule or a default have tests of their own.
const ColorRow lightRows[] = {
    {"primaryTextColor", [](const MacTheme &t) { return t.primaryTextColor(); }, "black"},
    {"textColor", [](const MacTheme &t) { return t.textColor(); }, "black"},
    {"secondaryTextColor", [](const MacTheme &t) { return t.secondaryTextColor(); }, "white 130"},
    {"hintTextColor", [](const MacTheme &t) { return t.hintTextColor(); }, "white 0 at 0.35"},
    {"backgroundColor", [](const MacTheme &t) { return t.backgroundColor(); }, "white"},
    {"windowBackgroundColor", [](const MacTheme &t) { return t.windowBackgroundColor(); }, "white"},
    {"iconColor", [](const MacTheme &t) { return t.iconColor(); }, "white 200"},
    {"selectedIconColor", [](const MacTheme &t) { return t.selectedIconColor(); }, "`accentColor`"},
    {"controlHoverBackgroundColor", [](const MacTheme &t) { return t.controlHoverBackgroundColor(); }, "white 0.76"},
    {"controlBackgroundColor(true)", [](const MacTheme &t) { return t.controlBackgroundColor(true); }, "RGB 245 246 248"},
    {"controlBackgroundColor(false)", [](const MacTheme &t) { return t.controlBackgroundColor(false); }, "white 250"},
    {"tertiaryTextColor", [](const MacTheme &t) { return t.tertiaryTextColor(); }, "RGB 136 138 140"},
    {"strongTextColor", [](const MacTheme &t) { return t.strongTextColor(); }, "black"},
    {"selectionColor(true)", [](const MacTheme &t) { return t.selectionColor(true); }, "white 0.8"},
    {"selectionColor(false)", [](const MacTheme &t) { return t.selectionColor(false); }, "white 222"},
    {"iconTintColor", [](const MacTheme &t) { return t.iconTintColor(); }, "RGB 136 138 140"},
    {"buttonTintColor", [](const MacTheme &t) { return t.buttonTintColor(); }, "`accentColor`"},
    {"toolbarBackgroundColor", [](const MacTheme &t) { return t.toolbarBackgroundColor(); }, "white 0.76"},
    {"toolbarIconColor", [](const MacTheme &t) { return t.toolbarIconColor(); }, "black"},
    {"toolbarTextColor", [](const MacTheme &t) { return t.toolbarTextColor(); }, "black"},
    {"secondaryLabelColor", [](const MacTheme &t) { return t.secondaryLabelColor(); }, "RGB 136 138 140"},
    {"mutedIconColor", [](const MacTheme &t) { return t.mutedIconColor(); }, "RGB 136 138 140"},
    {"dateFilterBackgroundColor(true)", [](const MacTheme &t) { return t.dateFilterBackgroundColor(true); }, "`accentBackgroundColor`"},
    {"dateFilterBackgroundColor(false)", [](const MacTheme &t) { return t.dateFilterBackgroundColor(false); }, "white 247"},
    {"dateFilterBorderColor(true)", [](const MacTheme &t) { return t.dateFilterBorderColor(true); }, "`accentColor`"},
    {"dateFilterBorderColor(false)", [](const MacTheme &t) { return t.dateFilterBorderColor(false); }, "white 207"},
    {"dateFilterIconColor(true)", [](const MacTheme &t) { return t.dateFilterIconColor(true); }, "black"},
    {"dateFilterIconColor(false)", [](const MacTheme &t) { return t.dateFilterIconColor(false); }, "black"},
    {"dateFilterSelectedTextColor", [](const MacTheme &t) { return t.dateFilterSelectedTextColor(); }, "black"},
    {"dateFilterPlaceholderColor", [](const MacTheme &t) { return t.dateFilterPlaceholderColor(); }, "white 186"},
    {"dateFilterFieldBackgroundColor(true)", [](const MacTheme &t) { return t.dateFilterFieldBackgroundColor(true); }, "white"},
    {"dateFilterFieldBackgroundColor(false)", [](const MacTheme &t) { return t.dateFilterFieldBackgroundColor(false); }, "white 160"},
    {"sectionListHeaderBackgroundColor", [](const MacTheme &t) { return t.sectionListHeaderBackgroundColor(); }, "white at 0.98"},
    {"sectionListSeparatorColor", [](const MacTheme &t) { return t.sectionListSeparatorColor(); }, "`menuItemLabelColor` at 0.3"},
    {"sectionListItemDateColor", [](const MacTheme &t) { return t.sectionListItemDateColor(); }, "black"},
    {"sectionListItemTitleColor", [](const MacTheme &t) { return t.sectionListItemTitleColor(); }, "black"},
    {"sectionListItemSeparatorColor", [](const MacTheme &t) { return t.sectionListItemSeparatorColor(); }, "white 215"},
    {"sectionListItemBackgroundColor(true)", [](const MacTheme &t) { return t.sectionListItemBackgroundColor(true); }, "`accentBackgroundColor`"},
    {"sectionListItemBackgroundColor(false)", [](const MacTheme &t) { return t.sectionListItemBackgroundColor(false); }, "StyleKit `grayColorBackground`"},
    {"sectionListItemBorderColor(true)", [](const MacTheme &t) { return t.sectionListItemBorderColor(true); }, "`accentBorderColor`"},
    {"sectionListItemBorderColor(false)", [](const MacTheme &t) { return t.sectionListItemBorderColor(false); }, "StyleKit `grayColorBorder`"},
    {"sectionListItemTextColor", [](const MacTheme &t) { return t.sectionListItemTextColor(); }, "white 0.15"},
    {"placeholderTextColor", [](const MacTheme &t) { return t.placeholderTextColor(); }, "white 186"},
    {"sectionListItemSelectedBorderColor", [](const MacTheme &t) { return t.sectionListItemSelectedBorderColor(); }, "`accentBorderColor`"},
    {"sectionListItemDateColor(true)", [](const MacTheme &t) { return t.sectionListItemDateColor(true); }, "`accentColor`"},
    {"sectionListItemDateColor(false)", [](const MacTheme &t) { return t.sectionListItemDateColor(false); }, "RGB 136 138 140"},
    {"sectionTextColor", [](const MacTheme &t) { return t.sectionTextColor(); }, "white 0.15"},
    {"tokenTextColor", [](const MacTheme &t) { return t.tokenTextColor(); }, "white"},
    {"sectionListItemDividerColor", [](const MacTheme &t) { return t.sectionListItemDividerColor(); }, "white 204 at 0.28"},
    {"horizontalRuleColor", [](const MacTheme &t) { return t.horizontalRuleColor(); }, "white 130"},
    {"tableButtonForegroundColorForTraversingSelection", [](const MacTheme &t) { return t.tableButtonForegroundColorForTraversingSelection(); }, "white"},
    {"tableButtonForegroundColorForHighlightedCell", [](const MacTheme &t) { return t.tableButtonForegroundColorForHighlightedCell(); }, "calibrated white 0.7"},
    {"tableBorderColor", [](const MacTheme &t) { return t.tableBorderColor(); }, "calibrated white 0.62"},
    {"tableHeaderBackgroundColor", [](const MacTheme &t) { return t.tableHeaderBackgroundColor(); }, "calibrated white 0 at 0.03"},
    {"tableSelectedCellBackgroundColor", [](const MacTheme &t) { return t.tableSelectedCellBackgroundColor(); }, "calibrated white 0 at 0.11"},
    {"tableCellButtonBackgroundColor", [](const MacTheme &t) { return t.tableCellButtonBackgroundColor(); }, "calibrated white 1 at 0.7"},
    {"inspectorSeparatorColor", [](const MacTheme &t) { return t.inspectorSeparatorColor(); }, "white 0.76"},
    {"inspectorHeaderHoverTextColor", [](const MacTheme &t) { return t.inspectorHeaderHoverTextColor(); }, "white 105"},
    {"popoverTitleColor", [](const MacTheme &t) { return t.popoverTitleColor(); }, "white 53"},
    {"popoverTextColor", [](const MacTheme &t) { return t.popoverTextColor(); }, "white 24"},
    {"popoverSecondaryTextColor", [](const MacTheme &t) { return t.popoverSecondaryTextColor(); }, "white 135"},
    {"popoverLabelColor", [](const MacTheme &t) { return t.popoverLabelColor(); }, "white 130"},
    {"popoverTertiaryTextColor", [](const MacTheme &t) { return t.popoverTertiaryTextColor(); }, "white 130"},
    {"popoverPlaceholderColor", [](const MacTheme &t) { return t.popoverPlaceholderColor(); }, "white 186"},
    {"disabledTextColor", [](const MacTheme &t) { return t.disabledTextColor(); }, "white 186"},
    {"popoverHeaderBackgroundColor", [](const MacTheme &t) { return t.popoverHeaderBackgroundColor(); }, "RGB 243 245 247"},
    {"popoverHighlightColor", [](const MacTheme &t) { return t.popoverHighlightColor(); }, "RGB 237 237 238"},
    {"popoverIconColor", [](const MacTheme &t) { return t.popoverIconColor(); }, "white 130"},
    {"popoverSeparatorColor", [](const MacTheme &t) { return t.popoverSeparatorColor(); }, "white 186"},
    {"badgeTextColor", [](const MacTheme &t) { return t.badgeTextColor(); }, "white 0.25"},
    {"badgeBorderColor", [](const MacTheme &t) { return t.badgeBorderColor(); }, "white 223"},
    {"badgeStrongTextColor", [](const MacTheme &t) { return t.badgeStrongTextColor(); }, "white 51"},
    {"dimmedAccentColor", [](const MacTheme &t) { return t.dimmedAccentColor(); }, "`accentColor` at 0.7"},
    {"contrastColor", [](const MacTheme &t) { return t.contrastColor(); }, "white"},
    {"textFieldBackgroundColor", [](const MacTheme &t) { return t.textFieldBackgroundColor(); }, "RGB 243 245 247"},
    {"statusTextColor", [](const MacTheme &t) { return t.statusTextColor(); }, "RGB 59 57 53"},
    {"popUpButtonTextColor", [](const MacTheme &t) { return t.popUpButtonTextColor(); }, "black"},
    {"popUpButtonBorderColor", [](const MacTheme &t) { return t.popUpButtonBorderColor(); }, "white 223"},
    {"popoverBackgroundColor", [](const MacTheme &t) { return t.popoverBackgroundColor(); }, "white"},
    {"menuItemHighlightColor", [](const MacTheme &t) { return t.menuItemHighlightColor(); }, "white 222"},
    {"menuItemSelectedBackgroundColor", [](const MacTheme &t) { return t.menuItemSelectedBackgroundColor(); }, "white 245"},
    {"menuTextColor", [](const MacTheme &t) { return t.menuTextColor(); }, "white 24"},
    {"popoverSelectionColor", [](const MacTheme &t) { return t.popoverSelectionColor(); }, "white 223"},
    {"headerButtonTextColor", [](const MacTheme &t) { return t.headerButtonTextColor(); }, "white 135"},
    {"inspectorLabelColor", [](const MacTheme &t) { return t.inspectorLabelColor(); }, "white 130"},
    {"inspectorTextColor", [](const MacTheme &t) { return t.inspectorTextColor(); }, "black"},
    {"inspectorControlBackgroundColor", [](const MacTheme &t) { return t.inspectorControlBackgroundColor(); }, "RGB 245 246 248"},
    {"inspectorDividerColor", [](const MacTheme &t) { return t.inspectorDividerColor(); }, "white 231"},
    {"inspectorHeaderBackgroundColor", [](const MacTheme &t) { return t.inspectorHeaderBackgroundColor(); }, "RGB 247 248 249"},
    {"sheetBackgroundColor", [](const MacTheme &t) { return t.sheetBackgroundColor(); }, "white"},
    {"overlayBackgroundColor", [](const MacTheme &t) { return t.overlayBackgroundColor(); }, "white"},
    {"calendarGridColor", [](const MacTheme &t) { return t.calendarGridColor(); }, "white 223"},
    {"calendarWeekdayTextColor", [](const MacTheme &t) { return t.calendarWeekdayTextColor(); }, "white 76"},
    {"calendarOtherMonthTextColor", [](const MacTheme &t) { return t.calendarOtherMonthTextColor(); }, "white 76 at 0.54"},
    {"calendarDayBackgroundColor(true)", [](const MacTheme &t) { return t.calendarDayBackgroundColor(true); }, "black"},
    {"calendarDayBackgroundColor(false)", [](const MacTheme &t) { return t.calendarDayBackgroundColor(false); }, "black"},
    {"calendarDayTextColor(true)", [](const MacTheme &t) { return t.calendarDayTextColor(true); }, "white"},
    {"calendarDayTextColor(false)", [](const MacTheme &t) { return t.calendarDayTextColor(false); }, "`accentColor`"},
    {"calendarDayMarkerColor(true)", [](const MacTheme &t) { return t.calendarDayMarkerColor(true); }, "`accentColor`"},
    {"calendarDayMarkerColor(false)", [](const MacTheme &t) { return t.calendarDayMarkerColor(false); }, "white 222"},
    {"calendarBackgroundColor", [](const MacTheme &t) { return t.calendarBackgroundColor(); }, "white 235"},
    {"calendarSelectedDayTextColor", [](const MacTheme &t) { return t.calendarSelectedDayTextColor(); }, "white"},
    {"calendarShadowColor", [](const MacTheme &t) { return t.calendarShadowColor(); }, "white at 0.8"},
    {"calendarPanelColor", [](const MacTheme &t) { return t.calendarPanelColor(); }, "white"},
    {"calendarTranslucentPanelColor", [](const MacTheme &t) { return t.calendarTranslucentPanelColor(); }, "white at 0.8"},
    {"calendarButtonColor(true)", [](const MacTheme &t) { return t.calendarButtonColor(true); }, "white"},
    {"calendarButtonColor(false)", [](const MacTheme &t) { return t.calendarButtonColor(false); }, "white 160"},
    {"calendarHeaderBackgroundColor", [](const MacTheme &t) { return t.calendarHeaderBackgroundColor(); }, "white 242"},
    {"calendarBodyBackgroundColor", [](const MacTheme &t) { return t.calendarBodyBackgroundColor(); }, "white 247"},
    {"calendarFooterBackgroundColor", [](const MacTheme &t) { return t.calendarFooterBackgroundColor(); }, "white 252"},
};
const ColorRow darkRows[] = {
    {"primaryTextColor", [](const MacTheme &t) { return t.primaryTextColor(); }, "white 221"},
    {"textColor", [](const MacTheme &t) { return t.textColor(); }, "white 221"},
    {"secondaryTextColor", [](const MacTheme &t) { return t.secondaryTextColor(); }, "RGB 136 138 140"},
    {"hintTextColor", [](const MacTheme &t) { return t.hintTextColor(); }, "white 255 at 0.5"},
    {"backgroundColor", [](const MacTheme &t) { return t.backgroundColor(); }, "RGB 39 40 42"},
    {"windowBackgroundColor", [](const MacTheme &t) { return t.windowBackgroundColor(); }, "RGB 58 61 64"},
    {"iconColor", [](const MacTheme &t) { return t.iconColor(); }, "white 159"},
    {"selectedIconColor", [](const MacTheme &t) { return t.selectedIconColor(); }, "`accentColor`"},
    {"controlHoverBackgroundColor", [](const MacTheme &t) { return t.controlHoverBackgroundColor(); }, "RGB 87 88 90"},
    {"controlBackgroundColor(true)", [](const MacTheme &t) { return t.controlBackgroundColor(true); }, "RGB 58 61 64"},
    {"controlBackgroundColor(false)", [](const MacTheme &t) { return t.controlBackgroundColor(false); }, "RGB 56 56 56"},
    {"tertiaryTextColor", [](const MacTheme &t) { return t.tertiaryTextColor(); }, "RGB 136 138 140"},
    {"strongTextColor", [](const MacTheme &t) { return t.strongTextColor(); }, "white 223"},
    {"selectionColor(true)", [](const MacTheme &t) { return t.selectionColor(true); }, "RGB 97 98 100"},
    {"selectionColor(false)", [](const MacTheme &t) { return t.selectionColor(false); }, "RGB 87 88 90"},
    {"iconTintColor", [](const MacTheme &t) { return t.iconTintColor(); }, "white 221"},
    {"buttonTintColor", [](const MacTheme &t) { return t.buttonTintColor(); }, "`accentColor`"},
    {"toolbarBackgroundColor", [](const MacTheme &t) { return t.toolbarBackgroundColor(); }, "RGB 58 61 64"},
    {"toolbarIconColor", [](const MacTheme &t) { return t.toolbarIconColor(); }, "white 186"},
    {"toolbarTextColor", [](const MacTheme &t) { return t.toolbarTextColor(); }, "white 221"},
    {"secondaryLabelColor", [](const MacTheme &t) { return t.secondaryLabelColor(); }, "white 159"},
    {"mutedIconColor", [](const MacTheme &t) { return t.mutedIconColor(); }, "white 159"},
    {"dateFilterBackgroundColor(true)", [](const MacTheme &t) { return t.dateFilterBackgroundColor(true); }, "`accentColor`"},
    {"dateFilterBackgroundColor(false)", [](const MacTheme &t) { return t.dateFilterBackgroundColor(false); }, "RGB 186 186 186"},
    {"dateFilterBorderColor(true)", [](const MacTheme &t) { return t.dateFilterBorderColor(true); }, "`accentColor`"},
    {"dateFilterBorderColor(false)", [](const MacTheme &t) { return t.dateFilterBorderColor(false); }, "RGB 186 186 186"},
    {"dateFilterIconColor(true)", [](const MacTheme &t) { return t.dateFilterIconColor(true); }, "black"},
    {"dateFilterIconColor(false)", [](const MacTheme &t) { return t.dateFilterIconColor(false); }, "white 221"},
    {"dateFilterSelectedTextColor", [](const MacTheme &t) { return t.dateFilterSelectedTextColor(); }, "black"},
    {"dateFilterPlaceholderColor", [](const MacTheme &t) { return t.dateFilterPlaceholderColor(); }, "RGB 136 138 140"},
    {"dateFilterFieldBackgroundColor(true)", [](const MacTheme &t) { return t.dateFilterFieldBackgroundColor(true); }, "RGB 39 40 42"},
    {"dateFilterFieldBackgroundColor(false)", [](const MacTheme &t) { return t.dateFilterFieldBackgroundColor(false); }, "RGB 53 54 56"},
    {"sectionListHeaderBackgroundColor", [](const MacTheme &t) { return t.sectionListHeaderBackgroundColor(); }, "RGB 58 61 64 at 0.96"},
    {"sectionListSeparatorColor", [](const MacTheme &t) { return t.sectionListSeparatorColor(); }, "`menuItemLabelColor` at 0.15"},
    {"sectionListItemDateColor", [](const MacTheme &t) { return t.sectionListItemDateColor(); }, "white 159"},
    {"sectionListItemTitleColor", [](const MacTheme &t) { return t.sectionListItemTitleColor(); }, "white 186"},
    {"sectionListItemSeparatorColor", [](const MacTheme &t) { return t.sectionListItemSeparatorColor(); }, "RGB 58 61 64"},
    {"sectionListItemBackgroundColor(true)", [](const MacTheme &t) { return t.sectionListItemBackgroundColor(true); }, "RGB 55 57 59"},
    {"sectionListItemBackgroundColor(false)", [](const MacTheme &t) { return t.sectionListItemBackgroundColor(false); }, "white 59"},
    {"sectionListItemBorderColor(true)", [](const MacTheme &t) { return t.sectionListItemBorderColor(true); }, "white 72"},
    {"sectionListItemBorderColor(false)", [](const MacTheme &t) { return t.sectionListItemBorderColor(false); }, "white 72"},
    {"sectionListItemTextColor", [](const MacTheme &t) { return t.sectionListItemTextColor(); }, "white 221"},
    {"placeholderTextColor", [](const MacTheme &t) { return t.placeholderTextColor(); }, "white 159"},
    {"sectionListItemSelectedBorderColor", [](const MacTheme &t) { return t.sectionListItemSelectedBorderColor(); }, "white 72"},
    {"sectionListItemDateColor(true)", [](const MacTheme &t) { return t.sectionListItemDateColor(true); }, "`accentColor`"},
    {"sectionListItemDateColor(false)", [](const MacTheme &t) { return t.sectionListItemDateColor(false); }, "white 130"},
    {"sectionTextColor", [](const MacTheme &t) { return t.sectionTextColor(); }, "white 221"},
    {"linkColor", [](const MacTheme &t) { return t.linkColor(); }, "RGB 91 154 248"},
    {"tokenTextColor", [](const MacTheme &t) { return t.tokenTextColor(); }, "RGB 39 40 42"},
    {"sectionListItemDividerColor", [](const MacTheme &t) { return t.sectionListItemDividerColor(); }, "RGB 58 61 64"},
    {"horizontalRuleColor", [](const MacTheme &t) { return t.horizontalRuleColor(); }, "RGB 136 138 140"},
    {"tableButtonForegroundColorForTraversingSelection", [](const MacTheme &t) { return t.tableButtonForegroundColorForTraversingSelection(); }, "RGB 39 40 42"},
    {"tableButtonForegroundColorForHighlightedCell", [](const MacTheme &t) { return t.tableButtonForegroundColorForHighlightedCell(); }, "white 130"},
    {"tableBorderColor", [](const MacTheme &t) { return t.tableBorderColor(); }, "calibrated white 0.62"},
    {"tableHeaderBackgroundColor", [](const MacTheme &t) { return t.tableHeaderBackgroundColor(); }, "calibrated white 1 at 0.1"},
    {"tableSelectedCellBackgroundColor", [](const MacTheme &t) { return t.tableSelectedCellBackgroundColor(); }, "calibrated white 1 at 0.12"},
    {"tableCellButtonBackgroundColor", [](const MacTheme &t) { return t.tableCellButtonBackgroundColor(); }, "calibrated white 1 at 0.07"},
    {"inspectorSeparatorColor", [](const MacTheme &t) { return t.inspectorSeparatorColor(); }, "RGB 58 61 64"},
    {"inspectorHeaderHoverTextColor", [](const MacTheme &t) { return t.inspectorHeaderHoverTextColor(); }, "white"},
    {"popoverTitleColor", [](const MacTheme &t) { return t.popoverTitleColor(); }, "white 186"},
    {"popoverTextColor", [](const MacTheme &t) { return t.popoverTextColor(); }, "white 234"},
    {"popoverSecondaryTextColor", [](const MacTheme &t) { return t.popoverSecondaryTextColor(); }, "white 130"},
    {"popoverLabelColor", [](const MacTheme &t) { return t.popoverLabelColor(); }, "white 186"},
    {"popoverTertiaryTextColor", [](const MacTheme &t) { return t.popoverTertiaryTextColor(); }, "white 130"},
    {"popoverPlaceholderColor", [](const MacTheme &t) { return t.popoverPlaceholderColor(); }, "white 130"},
    {"disabledTextColor", [](const MacTheme &t) { return t.disabledTextColor(); }, "RGB 136 138 140"},
    {"popoverHeaderBackgroundColor", [](const MacTheme &t) { return t.popoverHeaderBackgroundColor(); }, "RGB 48 50 52"},
    {"popoverHighlightColor", [](const MacTheme &t) { return t.popoverHighlightColor(); }, "RGB 53 54 56"},
    {"popoverIconColor", [](const MacTheme &t) { return t.popoverIconColor(); }, "white 186"},
    {"popoverSeparatorColor", [](const MacTheme &t) { return t.popoverSeparatorColor(); }, "white 93"},
    {"badgeTextColor", [](const MacTheme &t) { return t.badgeTextColor(); }, "white 159"},
    {"badgeBorderColor", [](const MacTheme &t) { return t.badgeBorderColor(); }, "white 102"},
    {"badgeStrongTextColor", [](const MacTheme &t) { return t.badgeStrongTextColor(); }, "white 221"},
    {"dimmedAccentColor", [](const MacTheme &t) { return t.dimmedAccentColor(); }, "white 221 at 0.5"},
    {"contrastColor", [](const MacTheme &t) { return t.contrastColor(); }, "black"},
    {"textFieldBackgroundColor", [](const MacTheme &t) { return t.textFieldBackgroundColor(); }, "white 76"},
    {"statusTextColor", [](const MacTheme &t) { return t.statusTextColor(); }, "RGB 136 138 140"},
    {"popUpButtonTextColor", [](const MacTheme &t) { return t.popUpButtonTextColor(); }, "white 221"},
    {"popUpButtonBorderColor", [](const MacTheme &t) { return t.popUpButtonBorderColor(); }, "white 102"},
    {"popoverBackgroundColor", [](const MacTheme &t) { return t.popoverBackgroundColor(); }, "RGB 58 61 64"},
    {"menuItemHighlightColor", [](const MacTheme &t) { return t.menuItemHighlightColor(); }, "RGB 87 88 90"},
    {"menuItemSelectedBackgroundColor", [](const MacTheme &t) { return t.menuItemSelectedBackgroundColor(); }, "RGB 53 54 56"},
    {"menuTextColor", [](const MacTheme &t) { return t.menuTextColor(); }, "white 234"},
    {"popoverSelectionColor", [](const MacTheme &t) { return t.popoverSelectionColor(); }, "white 151 at 0.25"},
    {"headerButtonTextColor", [](const MacTheme &t) { return t.headerButtonTextColor(); }, "white 159"},
    {"inspectorLabelColor", [](const MacTheme &t) { return t.inspectorLabelColor(); }, "white 159"},
    {"inspectorTextColor", [](const MacTheme &t) { return t.inspectorTextColor(); }, "white 221"},
    {"inspectorControlBackgroundColor", [](const MacTheme &t) { return t.inspectorControlBackgroundColor(); }, "RGB 39 40 42"},
    {"inspectorDividerColor", [](const MacTheme &t) { return t.inspectorDividerColor(); }, "white 102"},
    {"inspectorHeaderBackgroundColor", [](const MacTheme &t) { return t.inspectorHeaderBackgroundColor(); }, "RGB 58 61 64"},
    {"sheetBackgroundColor", [](const MacTheme &t) { return t.sheetBackgroundColor(); }, "RGB 53 54 56"},
    {"overlayBackgroundColor", [](const MacTheme &t) { return t.overlayBackgroundColor(); }, "RGB 53 54 56"},
    {"calendarGridColor", [](const MacTheme &t) { return t.calendarGridColor(); }, "white 76"},
    {"calendarWeekdayTextColor", [](const MacTheme &t) { return t.calendarWeekdayTextColor(); }, "white 135"},
    {"calendarOtherMonthTextColor", [](const MacTheme &t) { return t.calendarOtherMonthTextColor(); }, "white 135 at 0.54"},
    {"calendarDayTextColor(true)", [](const MacTheme &t) { return t.calendarDayTextColor(true); }, "white"},
    {"calendarDayTextColor(false)", [](const MacTheme &t) { return t.calendarDayTextColor(false); }, "`accentColor`"},
    {"calendarDayMarkerColor(true)", [](const MacTheme &t) { return t.calendarDayMarkerColor(true); }, "`accentColor`"},
    {"calendarDayMarkerColor(false)", [](const MacTheme &t) { return t.calendarDayMarkerColor(false); }, "RGB 39 40 42"},
    {"calendarBackgroundColor", [](const MacTheme &t) { return t.calendarBackgroundColor(); }, "RGB 45 46 48"},
    {"calendarSelectedDayTextColor", [](const MacTheme &t) { return t.calendarSelectedDayTextColor(); }, "black"},
    {"calendarShadowColor", [](const MacTheme &t) { return t.calendarShadowColor(); }, "black at 0.8"},
    {"calendarPanelColor", [](const MacTheme &t) { return t.calendarPanelColor(); }, "white 24"},
    {"calendarTranslucentPanelColor", [](const MacTheme &t) { return t.calendarTranslucentPanelColor(); }, "white 24 at 0.8"},
    {"calendarButtonColor(true)", [](const MacTheme &t) { return t.calendarButtonColor(true); }, "RGB 39 40 42"},
    {"calendarButtonColor(false)", [](const MacTheme &t) { return t.calendarButtonColor(false); }, "white 221"},
    {"calendarHeaderBackgroundColor", [](const MacTheme &t) { return t.calendarHeaderBackgroundColor(); }, "white 52"},
    {"calendarBodyBackgroundColor", [](const MacTheme &t) { return t.calendarBodyBackgroundColor(); }, "white 47"},
    {"calendarFooterBackgroundColor", [](const MacTheme &t) { return t.calendarFooterBackgroundColor(); }, "white 42"},
};

void expectRows(const MacTheme &theme, const ColorRow *begin, const ColorRow *end, const char *themeName,
                const QHash<QString, QString> &exceptions = {}) {
    for (const ColorRow *row = begin; row != end; ++row) {
        const QString expectedNotation = exceptions.value(QString::fromLatin1(row->member), QString::fromLatin1(row->expected));
        const Color expected = colorFromNotation(expectedNotation, theme);
        const Color actual = row->value(theme);
        EXPECT_TRUE(sameColor(actual, expected)) << themeName << "." << row->member << ": " << describe(actual)
                                                 << " is not " << expectedNotation.toStdString();
    }
}

} // namespace

TEST(LightThemes, EveryMemberMatchesThePalette) {
    ScratchPreferences preferences;
    expectRows(MacOndrixLightTheme(), std::begin(lightRows), std::end(lightRows), "MacOndrixLightTheme");
    // Without the desktop's translucent backgrounds the desktop-following
    // theme keeps the palette.
    expectRows(MacSystemLightTheme(false), std::begin(lightRows), std::end(lightRows), "MacSystemLightTheme");
    const QHash<QString, QString> black = {{QStringLiteral("sectionListItemTextColor"), QStringLiteral("black")},
                                           {QStringLiteral("sectionTextColor"), QStringLiteral("black")},
                                           {QStringLiteral("tokenTextColor"), QStringLiteral("black")}};
    expectRows(MacPrintTheme(), std::begin(lightRows), std::end(lightRows), "MacPrintTheme", black);
}

TEST(DarkThemes, EveryMemberMatchesThePalette) {
    ScratchPreferences preferences;
    expectRows(MacOndrixDarkTheme(), std::begin(darkRows), std::end(darkRows), "MacOndrixDarkTheme");
}

namespace {

const Color blueAccent = colorWithHSB(0.6, 0.85, 0.95, 1.0);
const Color purpleAccent = colorWithHSB(0.78, 0.7, 0.8, 1.0);

QHash<QString, QString> merged(QHash<QString, QString> base, const QHash<QString, QString> &more) {
    base.insert(more);
    return base;
}

// Rows that follow the desktop whatever the accent.
const QHash<QString, QString> alwaysTinted = {
    {QStringLiteral("dateFilterBackgroundColor(false)"), QStringLiteral("tinted 0.03 0.39")},
    {QStringLiteral("dateFilterBorderColor(false)"), QStringLiteral("tinted 0.03 0.39")},
    {QStringLiteral("sectionListItemBackgroundColor(false)"), QStringLiteral("tinted 0.09 0.15")},
    {QStringLiteral("sectionListItemBackgroundColor(true)"), QStringLiteral("tinted 0.09 0.15")},
    {QStringLiteral("popoverHighlightColor"), QStringLiteral("`controlBackgroundColor(highlighted:)` with true")},
    {QStringLiteral("sectionListItemHoverBackgroundColor(true)"), QStringLiteral("tinted 0.09 0.15")},
    {QStringLiteral("sectionListItemPressedBackgroundColor(true)"), QStringLiteral("tinted 0.09 0.15")},
    {QStringLiteral("sectionListItemHoverBackgroundColor(false)"), QStringLiteral("tinted 0.05 0.05 at 0.7")},
    {QStringLiteral("sectionListItemPressedBackgroundColor(false)"), QStringLiteral("tinted 0.05 0.05 at 0.6")},
    {QStringLiteral("popoverHeaderBackgroundColor"), QStringLiteral("tinted 0.08 0.2")},
    {QStringLiteral("textFieldBackgroundColor"), QStringLiteral("tinted 0.03 0.3")},
    {QStringLiteral("calendarBackgroundColor"), QStringLiteral("tinted 0.06 0.19")},
    {QStringLiteral("toolbarBackgroundColor"), QStringLiteral("transparent")},
};

// Rows whose greys take the accent's hue when it is not blue.
const QHash<QString, QString> notBlue = [] {
    QHash<QString, QString> rows;
    for (const char *member : {"secondaryTextColor", "tertiaryTextColor", "dateFilterPlaceholderColor", "horizontalRuleColor",
                               "disabledTextColor", "statusTextColor"})
        rows.insert(QString::fromLatin1(member), QStringLiteral("tinted 0.03 0.55"));
    for (const char *member : {"backgroundColor", "tokenTextColor", "tableButtonForegroundColorForTraversingSelection",
                               "inspectorControlBackgroundColor", "dateFilterFieldBackgroundColor(true)",
                               "calendarButtonColor(true)", "calendarDayMarkerColor(false)"})
        rows.insert(QString::fromLatin1(member), QStringLiteral("tinted 0.07 0.16"));
    for (const char *member : {"controlBackgroundColor(true)", "controlBackgroundColor(false)", "windowBackgroundColor",
                               "sectionListItemSeparatorColor", "sectionListItemDividerColor", "inspectorSeparatorColor",
                               "popoverBackgroundColor", "inspectorHeaderBackgroundColor", "popoverHighlightColor"})
        rows.insert(QString::fromLatin1(member), QStringLiteral("tinted 0.09 0.25"));
    rows.insert(QStringLiteral("sectionListHeaderBackgroundColor"), QStringLiteral("tinted 0.09 0.25 at 0.96"));
    rows.insert(QStringLiteral("selectionColor(true)"), QStringLiteral("tinted 0.05 0.39 at 0.9"));
    for (const char *member : {"selectionColor(false)", "controlHoverBackgroundColor", "menuItemHighlightColor"})
        rows.insert(QString::fromLatin1(member), QStringLiteral("tinted 0.05 0.35 at 0.9"));
    for (const char *member : {"menuItemSelectedBackgroundColor", "dateFilterFieldBackgroundColor(false)", "sheetBackgroundColor",
                               "overlayBackgroundColor"})
        rows.insert(QString::fromLatin1(member), QStringLiteral("tinted 0.05 0.22"));
    return rows;
}();

// Rows that show the desktop's colours through its translucent backgrounds.
const QHash<QString, QString> materials = [] {
    QHash<QString, QString> rows;
    for (const char *member : {"primaryTextColor", "textColor", "toolbarTextColor", "sectionListItemTextColor", "sectionTextColor",
                               "badgeStrongTextColor", "popUpButtonTextColor", "inspectorTextColor", "dateFilterIconColor(false)",
                               "iconTintColor", "calendarButtonColor(false)"})
        rows.insert(QString::fromLatin1(member), QStringLiteral("system label"));
    rows.insert(QStringLiteral("dimmedAccentColor"), QStringLiteral("system label at 0.5"));
    rows.insert(QStringLiteral("strongTextColor"), QStringLiteral("system controlText"));
    rows.insert(QStringLiteral("placeholderTextColor"), QStringLiteral("system placeholderText"));
    for (const char *member : {"inspectorDividerColor", "sectionListItemSeparatorColor", "sectionListItemDividerColor",
                               "inspectorSeparatorColor", "badgeBorderColor", "popUpButtonBorderColor", "sectionListSeparatorColor"})
        rows.insert(QString::fromLatin1(member), QStringLiteral("system separator"));
    for (const char *member : {"backgroundColor", "tokenTextColor", "tableButtonForegroundColorForTraversingSelection",
                               "inspectorControlBackgroundColor", "dateFilterFieldBackgroundColor(true)",
                               "calendarButtonColor(true)", "calendarDayMarkerColor(false)"})
        rows.insert(QString::fromLatin1(member), QStringLiteral("system controlBackground"));
    for (const char *member : {"windowBackgroundColor", "sectionListHeaderBackgroundColor"})
        rows.insert(QString::fromLatin1(member), QStringLiteral("system windowBackground"));
    for (const char *member : {"controlBackgroundColor(true)", "controlBackgroundColor(false)", "popoverBackgroundColor",
                               "inspectorHeaderBackgroundColor"})
        rows.insert(QString::fromLatin1(member), QStringLiteral("transparent"));
    rows.insert(QStringLiteral("toolbarBackgroundColor"), QStringLiteral("system grid"));
    rows.insert(QStringLiteral("popoverHighlightColor"), QStringLiteral("tinted 0.05 0.1 at 0.8"));
    rows.insert(QStringLiteral("linkColor"), QStringLiteral("system link"));
    for (const char *member : {"menuItemSelectedBackgroundColor", "dateFilterFieldBackgroundColor(false)", "sheetBackgroundColor",
                               "overlayBackgroundColor", "sectionListItemBackgroundColor(true)"})
        rows.insert(QString::fromLatin1(member), QStringLiteral("system underPageBackground"));
    return rows;
}();

} // namespace

TEST(DarkThemes, DesktopFollowingThemeForEveryAccentAndBackground) {
    ScratchPreferences preferences;
    expectRows(MacSystemDarkTheme(false, DesktopAccent{blueAccent, false}), std::begin(darkRows), std::end(darkRows),
               "MacSystemDarkTheme blue", alwaysTinted);
    expectRows(MacSystemDarkTheme(false, DesktopAccent{purpleAccent, false}), std::begin(darkRows), std::end(darkRows),
               "MacSystemDarkTheme purple", merged(alwaysTinted, notBlue));
    expectRows(MacSystemDarkTheme(true, DesktopAccent{purpleAccent, false}), std::begin(darkRows), std::end(darkRows),
               "MacSystemDarkTheme purple translucent", merged(merged(alwaysTinted, notBlue), materials));
}
