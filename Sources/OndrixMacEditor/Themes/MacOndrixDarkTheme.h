/*
 * Declares a concrete dark theme on top of MacTheme. Short answers such as the appearance names
 * and flags are given inline, while the colours are defined in MacOndrixDarkTheme.cpp. No image
 * getter is declared here, so artwork comes from the base class, and members of EditorTheme that
 * are not overridden, such as the attachment and reminder colours, keep the inherited behaviour
 * and follow this palette through virtual calls. A new pure member in EditorTheme has to be
 * implemented here or in MacTheme, or this class can no longer be created.
 */
#pragma once
#include "OndrixMacEditorExport.h"
#include "OndrixMacEditor/Themes/MacTheme.h"

namespace ondrix {

/// The editor's own dark palette.
class ONDRIX_MAC_EDITOR_EXPORT MacOndrixDarkTheme : public MacTheme {
public:
    // Explicit, so a DesktopAccent does not turn into a theme by accident. Without an argument the
    // theme starts from the standard accent settings.
    explicit MacOndrixDarkTheme(DesktopAccent desktopAccent = DesktopAccent::standard());

    [[nodiscard]] AppearanceName appearance() const override { return AppearanceName::aqua; }
    [[nodiscard]] AppearanceName vibrantAppearance() const override { return AppearanceName::vibrantDark; }
    // A light knob, because the surfaces it scrolls over are dark in this palette.
    [[nodiscard]] ScrollerKnobStyle scrollerKnobStyle() const override { return ScrollerKnobStyle::light; }
    // Keep this in step with the palette: the colours below are meant for dark surfaces, and
    // artwork made for light ones would not match them.
    [[nodiscard]] bool usesDarkArtwork() const override { return true; }

    // Delegates to graphiteRuleAccent() instead of naming a literal, so the accent is the one part
    // of the palette decided outside this class's own source.
    [[nodiscard]] Color accentColor() const override;
    // Hover, pressed and resting fills of a row form one set; a change to
    // sectionListItemBackgroundColor calls for a look at all three.
    [[nodiscard]] Color sectionListItemHoverBackgroundColor(bool selected) const override;
    [[nodiscard]] Color sectionListItemPressedBackgroundColor(bool selected) const override;
    // Passing true gives a system colour and false a fixed grey, so only the unselected fill is
    // certain to stay the same wherever it is drawn.
    [[nodiscard]] Color calendarDayBackgroundColor(bool selected) const override;
    [[nodiscard]] bool drawAttachmentsWithDarkAppearance() const override { return true; }
    // Null on purpose of the interface's contract: this theme offers no inversion filter, although
    // it asks for attachments to be drawn with the dark appearance.
    [[nodiscard]] std::shared_ptr<ImageFilter> imageInversionFilter() const override { return nullptr; }
    // The return type allows no value, but this override has one every time, so inspector sections
    // get a fill in this theme.
    [[nodiscard]] std::optional<Color> inspectorSectionBackgroundColor() const override;
    [[nodiscard]] Color primaryTextColor() const override;
    // Has the same value as primaryTextColor but is a separate getter, and the attachment defaults
    // build on this one and not on primaryTextColor.
    [[nodiscard]] Color textColor() const override;
    [[nodiscard]] Color secondaryTextColor() const override;
    [[nodiscard]] Color hintTextColor() const override;
    [[nodiscard]] Color backgroundColor() const override;
    [[nodiscard]] Color windowBackgroundColor() const override;
    [[nodiscard]] Color iconColor() const override;
    [[nodiscard]] Color selectedIconColor() const override;
    // Shares its grey with menuItemHighlightColor and with the unfocused selection, so hovered and
    // highlighted items look alike.
    [[nodiscard]] Color controlHoverBackgroundColor() const override;
    [[nodiscard]] Color controlBackgroundColor(bool highlighted) const override;
    [[nodiscard]] Color tertiaryTextColor() const override;
    [[nodiscard]] Color strongTextColor() const override;
    [[nodiscard]] Color selectionColor(bool focused) const override;
    [[nodiscard]] Color iconTintColor() const override;
    // Returns the accent, as selectedIconColor does, so tinted buttons and selected icons stay in
    // the same colour.
    [[nodiscard]] Color buttonTintColor() const override;
    [[nodiscard]] Color toolbarBackgroundColor() const override;
    [[nodiscard]] Color toolbarIconColor() const override;
    [[nodiscard]] Color toolbarTextColor() const override;
    [[nodiscard]] Color secondaryLabelColor() const override;
    [[nodiscard]] Color mutedIconColor() const override;
    [[nodiscard]] Color dateFilterBackgroundColor(bool selected) const override;
    [[nodiscard]] Color dateFilterBorderColor(bool selected) const override;
    [[nodiscard]] Color dateFilterIconColor(bool selected) const override;
    [[nodiscard]] Color dateFilterSelectedTextColor() const override;
    [[nodiscard]] Color dateFilterPlaceholderColor() const override;
    [[nodiscard]] Color dateFilterFieldBackgroundColor(bool enabled) const override;
    [[nodiscard]] Color sectionListHeaderBackgroundColor() const override;
    // Computed from another getter at call time, so a subclass that overrides menuItemLabelColor
    // or popoverLabelColor also shifts this separator.
    [[nodiscard]] Color sectionListSeparatorColor() const override;
    [[nodiscard]] Color sectionListItemDateColor() const override;
    [[nodiscard]] Color sectionListItemTitleColor() const override;
    [[nodiscard]] Color sectionListItemSeparatorColor() const override;
    [[nodiscard]] Color sectionListItemBackgroundColor(bool selected) const override;
    [[nodiscard]] Color sectionListItemBorderColor(bool selected) const override;
    [[nodiscard]] Color sectionListItemTextColor() const override;
    [[nodiscard]] Color placeholderTextColor() const override;
    [[nodiscard]] Color sectionListItemSelectedBorderColor() const override;
    // Both overloads are overridden, which keeps both callable through this class's own type.
    [[nodiscard]] Color sectionListItemDateColor(bool isToday) const override;
    [[nodiscard]] Color sectionTextColor() const override;
    [[nodiscard]] Color linkColor() const override;
    [[nodiscard]] Color tokenTextColor() const override;
    [[nodiscard]] Color sectionListItemDividerColor() const override;
    [[nodiscard]] Color horizontalRuleColor() const override;
    [[nodiscard]] Color tableButtonForegroundColorForTraversingSelection() const override;
    [[nodiscard]] Color tableButtonForegroundColorForHighlightedCell() const override;
    [[nodiscard]] Color tableBorderColor() const override;
    [[nodiscard]] Color tableHeaderBackgroundColor() const override;
    // The table's header, selected cell and button fills are translucent, so they add up where
    // they overlap and change with the surface below them.
    [[nodiscard]] Color tableSelectedCellBackgroundColor() const override;
    [[nodiscard]] Color tableCellButtonBackgroundColor() const override;
    [[nodiscard]] Color inspectorSeparatorColor() const override;
    [[nodiscard]] Color inspectorHeaderHoverTextColor() const override;
    [[nodiscard]] Color popoverTitleColor() const override;
    [[nodiscard]] Color popoverTextColor() const override;
    [[nodiscard]] Color popoverSecondaryTextColor() const override;
    [[nodiscard]] Color popoverLabelColor() const override;
    [[nodiscard]] Color popoverTertiaryTextColor() const override;
    [[nodiscard]] Color popoverPlaceholderColor() const override;
    [[nodiscard]] Color disabledTextColor() const override;
    [[nodiscard]] Color popoverHeaderBackgroundColor() const override;
    [[nodiscard]] Color popoverHighlightColor() const override;
    [[nodiscard]] Color popoverIconColor() const override;
    [[nodiscard]] Color popoverSeparatorColor() const override;
    [[nodiscard]] Color badgeTextColor() const override;
    [[nodiscard]] Color badgeBorderColor() const override;
    [[nodiscard]] Color badgeStrongTextColor() const override;
    [[nodiscard]] Color dimmedAccentColor() const override;
    // Black, because this palette puts it against light or accent-filled areas; textColor is the
    // one meant for dark surfaces.
    [[nodiscard]] Color contrastColor() const override;
    [[nodiscard]] Color textFieldBackgroundColor() const override;
    [[nodiscard]] Color statusTextColor() const override;
    [[nodiscard]] Color popUpButtonTextColor() const override;
    [[nodiscard]] Color popUpButtonBorderColor() const override;
    [[nodiscard]] Color popoverBackgroundColor() const override;
    [[nodiscard]] Color menuItemHighlightColor() const override;
    [[nodiscard]] Color menuItemSelectedBackgroundColor() const override;
    [[nodiscard]] Color menuTextColor() const override;
    [[nodiscard]] Color popoverSelectionColor() const override;
    [[nodiscard]] Color headerButtonTextColor() const override;
    [[nodiscard]] Color inspectorLabelColor() const override;
    [[nodiscard]] Color inspectorTextColor() const override;
    [[nodiscard]] Color inspectorControlBackgroundColor() const override;
    [[nodiscard]] Color inspectorDividerColor() const override;
    [[nodiscard]] Color inspectorHeaderBackgroundColor() const override;
    [[nodiscard]] Color sheetBackgroundColor() const override;
    [[nodiscard]] Color overlayBackgroundColor() const override;
    [[nodiscard]] Color calendarGridColor() const override;
    [[nodiscard]] Color calendarWeekdayTextColor() const override;
    [[nodiscard]] Color calendarOtherMonthTextColor() const override;
    [[nodiscard]] Color calendarDayTextColor(bool isToday) const override;
    // Read together with calendarDayTextColor for the same day, with the same isToday, or the
    // number can end up in its marker's own colour.
    [[nodiscard]] Color calendarDayMarkerColor(bool isToday) const override;
    [[nodiscard]] Color calendarBackgroundColor() const override;
    [[nodiscard]] Color calendarSelectedDayTextColor() const override;
    [[nodiscard]] Color calendarShadowColor() const override;
    [[nodiscard]] Color calendarPanelColor() const override;
    // The opaque and translucent panels differ only in alpha, so a caller picks by whether content
    // behind the panel should show.
    [[nodiscard]] Color calendarTranslucentPanelColor() const override;
    [[nodiscard]] Color calendarButtonColor(bool enabled) const override;
    // The three calendar areas are separate getters with close greys; change them as a set to keep
    // the even steps between them.
    [[nodiscard]] Color calendarHeaderBackgroundColor() const override;
    [[nodiscard]] Color calendarBodyBackgroundColor() const override;
    [[nodiscard]] Color calendarFooterBackgroundColor() const override;
};

} // namespace ondrix
