/*
 * Declares a dark theme whose colours depend on two inputs fixed at construction: whether
 * background materials are used, and the desktop accent. Public getters that share a colour are
 * defined inline and forward to one private helper or to another getter, so a change to
 * labelColor(), mutedTextColor() or baseBackgroundColor() reaches a whole group at once. Getters
 * with their own rule are defined in the source file. The two preference accessors fill a cache on
 * first use; the colours themselves are worked out on each call.
 */
#pragma once
#include "OndrixMacEditorExport.h"
#include "OndrixMacEditor/Themes/MacOndrixDarkTheme.h"

namespace ondrix {

/// The dark theme that follows the desktop: its accent colour tints the dark
/// greys unless the accent is blue, and the desktop's semantic colours show
/// where the window's translucent background shows through.
class ONDRIX_MAC_EDITOR_EXPORT MacSystemDarkTheme : public MacOndrixDarkTheme {
public:
    // The flag has to be given, while the accent falls back to DesktopAccent::standard(). Neither
    // follows later desktop changes by itself in this class, so a new setting calls for a new
    // theme object.
    explicit MacSystemDarkTheme(bool useBackgroundMaterials, DesktopAccent desktopAccent = DesktopAccent::standard());

    [[nodiscard]] bool useBackgroundMaterials() const override { return m_materials; }
    // Const although it may write: the first call fills m_useSystemBlueAccent, and later calls
    // return that value.
    [[nodiscard]] bool useSystemBlueAccent() const;
    [[nodiscard]] bool useOndrixOrangeAccent() const;

    // Both appearances are the same dark one, so vibrant areas do not switch to a separate
    // appearance name.
    [[nodiscard]] AppearanceName appearance() const override { return AppearanceName::darkAqua; }
    [[nodiscard]] AppearanceName vibrantAppearance() const override { return AppearanceName::darkAqua; }

    [[nodiscard]] Color accentColor() const override;
    // This and the other getters that forward to labelColor() must stay in step. To give one of
    // them its own colour, change its override here and leave the helper alone.
    [[nodiscard]] Color primaryTextColor() const override { return labelColor(); }
    [[nodiscard]] Color textColor() const override { return labelColor(); }
    [[nodiscard]] Color toolbarTextColor() const override { return labelColor(); }
    [[nodiscard]] Color sectionListItemTextColor() const override { return labelColor(); }
    [[nodiscard]] Color sectionTextColor() const override { return labelColor(); }
    [[nodiscard]] Color badgeStrongTextColor() const override { return labelColor(); }
    [[nodiscard]] Color popUpButtonTextColor() const override { return labelColor(); }
    [[nodiscard]] Color inspectorTextColor() const override { return labelColor(); }
    // Black when selected, because dateFilterBackgroundColor() then fills with the accent;
    // otherwise the label colour.
    [[nodiscard]] Color dateFilterIconColor(bool selected) const override;
    [[nodiscard]] Color dimmedAccentColor() const override;
    [[nodiscard]] Color strongTextColor() const override;
    [[nodiscard]] Color placeholderTextColor() const override;
    [[nodiscard]] Color inspectorDividerColor() const override;
    [[nodiscard]] Color iconTintColor() const override;
    [[nodiscard]] Color calendarButtonColor(bool enabled) const override;
    // The muted group ignores materials: it gets a tinted grey, or rgb(136, 138, 140) when the
    // desktop accent is blue.
    [[nodiscard]] Color secondaryTextColor() const override { return mutedTextColor(); }
    [[nodiscard]] Color tertiaryTextColor() const override { return mutedTextColor(); }
    [[nodiscard]] Color dateFilterPlaceholderColor() const override { return mutedTextColor(); }
    [[nodiscard]] Color horizontalRuleColor() const override { return mutedTextColor(); }
    [[nodiscard]] Color disabledTextColor() const override { return mutedTextColor(); }
    [[nodiscard]] Color statusTextColor() const override { return mutedTextColor(); }
    [[nodiscard]] Color backgroundColor() const override { return baseBackgroundColor(); }
    // Token text takes the page background's colour, so it is dark here and changes whenever
    // backgroundColor() does.
    [[nodiscard]] Color tokenTextColor() const override { return baseBackgroundColor(); }
    [[nodiscard]] Color tableButtonForegroundColorForTraversingSelection() const override { return baseBackgroundColor(); }
    [[nodiscard]] Color inspectorControlBackgroundColor() const override { return baseBackgroundColor(); }
    [[nodiscard]] Color dateFilterFieldBackgroundColor(bool enabled) const override;
    [[nodiscard]] Color calendarDayMarkerColor(bool isToday) const override;
    // Empty when materials are used, otherwise the same value as backgroundColor().
    [[nodiscard]] std::optional<Color> inspectorSectionBackgroundColor() const override;
    [[nodiscard]] Color windowBackgroundColor() const override;
    // Transparent with materials. Several other getters use controlBackgroundColor(true) as their
    // fallback without materials, so a change here also reaches the window, separators, headers
    // and popover highlight.
    [[nodiscard]] Color controlBackgroundColor(bool highlighted) const override;
    [[nodiscard]] Color toolbarBackgroundColor() const override;
    [[nodiscard]] Color sectionListHeaderBackgroundColor() const override;
    [[nodiscard]] Color sectionListItemSeparatorColor() const override { return separatorColor(); }
    [[nodiscard]] Color sectionListItemDividerColor() const override { return separatorColor(); }
    [[nodiscard]] Color inspectorSeparatorColor() const override { return separatorColor(); }
    // Popovers and inspector headers become transparent with materials, so they need something
    // drawn behind them in that mode.
    [[nodiscard]] Color popoverBackgroundColor() const override { return headerBackgroundColor(); }
    [[nodiscard]] Color inspectorHeaderBackgroundColor() const override { return headerBackgroundColor(); }
    [[nodiscard]] Color popoverHighlightColor() const override;
    [[nodiscard]] Color selectionColor(bool focused) const override;
    // Hover and menu highlight reuse the unfocused selection, the darker of its two shades.
    [[nodiscard]] Color controlHoverBackgroundColor() const override { return selectionColor(false); }
    [[nodiscard]] Color menuItemHighlightColor() const override { return selectionColor(false); }
    [[nodiscard]] Color dateFilterBackgroundColor(bool selected) const override;
    [[nodiscard]] Color dateFilterBorderColor(bool selected) const override;
    [[nodiscard]] Color sectionListSeparatorColor() const override;
    [[nodiscard]] Color sectionListItemBackgroundColor(bool selected) const override;
    [[nodiscard]] Color sectionListItemHoverBackgroundColor(bool selected) const override;
    [[nodiscard]] Color sectionListItemPressedBackgroundColor(bool selected) const override;
    // Returns the same grey as sectionListItemSelectedBorderColor(), so the border does not show
    // which row is selected.
    [[nodiscard]] Color sectionListItemBorderColor(bool selected) const override;
    [[nodiscard]] Color sectionListItemSelectedBorderColor() const override;
    [[nodiscard]] Color linkColor() const override;
    [[nodiscard]] Color popoverHeaderBackgroundColor() const override;
    [[nodiscard]] Color badgeBorderColor() const override { return borderSeparatorColor(); }
    [[nodiscard]] Color popUpButtonBorderColor() const override { return borderSeparatorColor(); }
    [[nodiscard]] Color textFieldBackgroundColor() const override;
    [[nodiscard]] Color menuItemSelectedBackgroundColor() const override;
    // Sheets and overlays share one colour, which without materials is also that of a selected
    // menu item.
    [[nodiscard]] Color sheetBackgroundColor() const override { return underPageColor(); }
    [[nodiscard]] Color overlayBackgroundColor() const override { return underPageColor(); }
    [[nodiscard]] Color calendarDayBackgroundColor(bool selected) const override;
    [[nodiscard]] Color calendarBackgroundColor() const override;

private:
    /// The theme's accent with saturation and brightness replaced.
    [[nodiscard]] Color tinted(double saturation, double brightness) const;
    /// The desktop's accent is not blue, so the greys take its hue.
    [[nodiscard]] bool tintsGreys() const;
    // The system label colour with materials, otherwise a fixed light grey of 221; it never takes
    // the accent's tint.
    [[nodiscard]] Color labelColor() const;
    [[nodiscard]] Color mutedTextColor() const;
    [[nodiscard]] Color baseBackgroundColor() const;
    // Without materials this equals controlBackgroundColor(true), so a separator drawn on that
    // background would not be visible.
    [[nodiscard]] Color separatorColor() const;
    [[nodiscard]] Color headerBackgroundColor() const;
    // Differs from separatorColor() only without materials, where it is a fixed grey of 102 that
    // stands out from the control background.
    [[nodiscard]] Color borderSeparatorColor() const;
    [[nodiscard]] Color underPageColor() const;

    // Set by the constructor and not changed afterwards, so one theme object does not mix the two
    // modes.
    bool m_materials;
    // Empty means not read yet, which is different from a stored false. Mutable so that the const
    // accessor can fill it.
    mutable std::optional<bool> m_useSystemBlueAccent;
    mutable std::optional<bool> m_useOndrixOrangeAccent;
};

} // namespace ondrix
