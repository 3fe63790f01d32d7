#pragma once
#include "OndrixNoteTextExport.h"
#include <QString>
#include <memory>
#include <optional>
#include "OrvexFoundation/Core/Color.h"

namespace ondrix {

/// A colour from hue, saturation, brightness (each 0 to 1) and alpha.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT orvex::Color colorWithHue(double hue, double saturation, double brightness, double alpha);
/// Hue, saturation and brightness of a colour, each 0 to 1.
struct ONDRIX_NOTE_TEXT_EXPORT HueSaturationBrightness {
    double hue;
    double saturation;
    double brightness;
};
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT HueSaturationBrightness hueSaturationBrightness(const orvex::Color &color);
/// `fraction` of the way from `color` to `with` (alpha too).
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT orvex::Color blended(const orvex::Color &color, double fraction, const orvex::Color &with);
/// A light tint of a colour for backgrounds: a twenty-fifth of its
/// saturation at full brightness; light grey for a grey.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT orvex::Color backgroundTint(const orvex::Color &color);
/// A medium tint of a colour for borders: about a third of its saturation,
/// a little brighter; mid grey for a grey.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT orvex::Color borderTint(const orvex::Color &color);

/// A named image filter with its parameters, applied by whoever draws with
/// it (the dark themes invert attachment previews).
struct ONDRIX_NOTE_TEXT_EXPORT ImageFilter {
    QString name;
};

/// The colours and flags of an application theme, the one description of a
/// look that the note library and the editor's views share. A theme
/// supplies its base colours; the accent tints, hover and pressed states,
/// search-match colours and the colours that by default equal another one
/// of the theme follow from them, each read through the theme, so a theme
/// that gives its own value for a source changes what follows from it. A
/// theme is immutable: a change of appearance makes a new theme object.
/// Colours are made anew on each call; a member that depends on a flag takes
/// it as its argument. Members without `= 0` have these shared defaults.
class ONDRIX_NOTE_TEXT_EXPORT Theme {
public:
    virtual ~Theme();

    [[nodiscard]] virtual orvex::Color accentColor() const = 0;
    [[nodiscard]] virtual orvex::Color accentBackgroundColor() const;
    [[nodiscard]] virtual orvex::Color accentBorderColor() const;
    [[nodiscard]] virtual orvex::Color accentColorOnHover() const;
    [[nodiscard]] virtual orvex::Color accentColorOnPressed() const;
    [[nodiscard]] virtual orvex::Color primaryTextColor() const = 0;
    [[nodiscard]] virtual orvex::Color textColor() const = 0;
    [[nodiscard]] virtual orvex::Color secondaryTextColor() const = 0;
    [[nodiscard]] virtual orvex::Color hintTextColor() const = 0;
    [[nodiscard]] virtual orvex::Color backgroundColor() const = 0;
    [[nodiscard]] virtual orvex::Color windowBackgroundColor() const = 0;
    [[nodiscard]] virtual orvex::Color iconColor() const = 0;
    [[nodiscard]] virtual orvex::Color selectedIconColor() const = 0;
    [[nodiscard]] virtual orvex::Color controlHoverBackgroundColor() const = 0;
    [[nodiscard]] virtual orvex::Color controlBackgroundColor(bool highlighted) const = 0;
    [[nodiscard]] virtual orvex::Color tertiaryTextColor() const = 0;
    [[nodiscard]] virtual orvex::Color strongTextColor() const = 0;
    [[nodiscard]] virtual orvex::Color selectionColor(bool focused) const = 0;
    [[nodiscard]] virtual orvex::Color iconTintColor() const = 0;
    [[nodiscard]] virtual orvex::Color buttonTintColor() const = 0;
    [[nodiscard]] virtual orvex::Color toolbarBackgroundColor() const = 0;
    [[nodiscard]] virtual orvex::Color toolbarIconColor() const = 0;
    [[nodiscard]] virtual orvex::Color toolbarTextColor() const = 0;
    [[nodiscard]] virtual orvex::Color secondaryLabelColor() const = 0;
    [[nodiscard]] virtual orvex::Color mutedIconColor() const = 0;
    [[nodiscard]] virtual orvex::Color dateFilterBackgroundColor(bool selected) const = 0;
    [[nodiscard]] virtual orvex::Color dateFilterBorderColor(bool selected) const = 0;
    [[nodiscard]] virtual orvex::Color dateFilterIconColor(bool selected) const = 0;
    [[nodiscard]] virtual orvex::Color dateFilterSelectedTextColor() const = 0;
    [[nodiscard]] virtual orvex::Color dateFilterPlaceholderColor() const = 0;
    [[nodiscard]] virtual orvex::Color dateFilterFieldBackgroundColor(bool enabled) const = 0;
    [[nodiscard]] virtual orvex::Color dateFilterTextColor() const;
    [[nodiscard]] virtual orvex::Color sectionListHeaderBackgroundColor() const = 0;
    [[nodiscard]] virtual orvex::Color sectionListSeparatorColor() const = 0;
    [[nodiscard]] virtual orvex::Color sectionListBackgroundColor() const;
    [[nodiscard]] virtual orvex::Color sectionListItemDateColor() const = 0;
    [[nodiscard]] virtual orvex::Color sectionListItemTitleColor() const = 0;
    [[nodiscard]] virtual orvex::Color sectionListItemSeparatorColor() const = 0;
    [[nodiscard]] virtual orvex::Color sectionListItemBackgroundColor(bool selected) const = 0;
    [[nodiscard]] virtual orvex::Color sectionListItemBorderColor(bool selected) const = 0;
    [[nodiscard]] virtual orvex::Color sectionListItemHoverBackgroundColor(bool selected) const = 0;
    [[nodiscard]] virtual orvex::Color sectionListItemPressedBackgroundColor(bool selected) const = 0;
    [[nodiscard]] virtual orvex::Color sectionListItemTextColor() const = 0;
    [[nodiscard]] virtual orvex::Color placeholderTextColor() const = 0;
    [[nodiscard]] virtual orvex::Color sectionListItemSelectedBorderColor() const = 0;
    [[nodiscard]] virtual orvex::Color sectionListItemDateColor(bool isToday) const = 0;
    [[nodiscard]] virtual orvex::Color sectionTextColor() const = 0;
    [[nodiscard]] virtual orvex::Color linkColor() const = 0;
    [[nodiscard]] virtual orvex::Color sectionListItemSearchMatchColor(bool whenSelected) const;
    [[nodiscard]] virtual orvex::Color tokenTextColor() const = 0;
    [[nodiscard]] virtual orvex::Color sectionListItemDividerColor() const = 0;
    [[nodiscard]] virtual orvex::Color horizontalRuleColor() const = 0;
    [[nodiscard]] virtual orvex::Color tableButtonForegroundColorForTraversingSelection() const = 0;
    [[nodiscard]] virtual orvex::Color tableButtonForegroundColorForHighlightedCell() const = 0;
    [[nodiscard]] virtual orvex::Color tableBorderColor() const = 0;
    [[nodiscard]] virtual orvex::Color tableHeaderBackgroundColor() const = 0;
    [[nodiscard]] virtual orvex::Color tableSelectedCellBackgroundColor() const = 0;
    [[nodiscard]] virtual orvex::Color tableCellButtonBackgroundColor() const = 0;
    [[nodiscard]] virtual bool drawAttachmentsWithDarkAppearance() const = 0;
    // Attachment cards and inline reminder icons in note text. The themes
    // name no colours of their own for them: by default they follow the
    // theme's text and background colours, so they read in light and dark.
    [[nodiscard]] virtual orvex::Color attachmentTitleColor() const;
    [[nodiscard]] virtual orvex::Color attachmentBehindImageColor() const;
    [[nodiscard]] virtual orvex::Color attachmentBorderColor() const;
    [[nodiscard]] virtual orvex::Color attachmentContainerBackgroundColor() const;
    [[nodiscard]] virtual orvex::Color unscheduledReminderColor() const;
    [[nodiscard]] virtual orvex::Color completedReminderColor() const;
    [[nodiscard]] virtual orvex::Color inspectorBackgroundColor() const;
    [[nodiscard]] virtual orvex::Color inspectorSeparatorColor() const = 0;
    [[nodiscard]] virtual orvex::Color inspectorHeaderTextColor() const;
    [[nodiscard]] virtual orvex::Color inspectorHeaderHoverTextColor() const = 0;
    [[nodiscard]] virtual orvex::Color inspectorHeaderHoverImageColor() const;
    [[nodiscard]] virtual orvex::Color popoverTitleColor() const = 0;
    [[nodiscard]] virtual orvex::Color popoverTextColor() const = 0;
    [[nodiscard]] virtual orvex::Color popoverSecondaryTextColor() const = 0;
    [[nodiscard]] virtual orvex::Color popoverLabelColor() const = 0;
    [[nodiscard]] virtual orvex::Color popoverTertiaryTextColor() const = 0;
    [[nodiscard]] virtual orvex::Color popoverPlaceholderColor() const = 0;
    [[nodiscard]] virtual orvex::Color disabledTextColor() const = 0;
    [[nodiscard]] virtual orvex::Color popoverHeaderBackgroundColor() const = 0;
    [[nodiscard]] virtual orvex::Color popoverHighlightColor() const = 0;
    [[nodiscard]] virtual orvex::Color popoverIconColor() const = 0;
    [[nodiscard]] virtual orvex::Color popoverSeparatorColor() const = 0;
    [[nodiscard]] virtual orvex::Color infoBadgeColor() const;
    [[nodiscard]] virtual orvex::Color infoBadgeHoverColor() const;
    [[nodiscard]] virtual orvex::Color infoBadgePressedColor() const;
    [[nodiscard]] virtual orvex::Color infoBadgeTextColor() const;
    [[nodiscard]] virtual orvex::Color badgeTextColor() const = 0;
    [[nodiscard]] virtual orvex::Color badgeBorderColor() const = 0;
    [[nodiscard]] virtual orvex::Color badgeStrongTextColor() const = 0;
    [[nodiscard]] virtual orvex::Color dimmedAccentColor() const = 0;
    [[nodiscard]] virtual orvex::Color contrastColor() const = 0;
    [[nodiscard]] virtual orvex::Color textFieldBackgroundColor() const = 0;
    [[nodiscard]] virtual orvex::Color statusTextColor() const = 0;
    [[nodiscard]] virtual std::shared_ptr<ImageFilter> imageInversionFilter() const = 0;
    [[nodiscard]] virtual orvex::Color popUpButtonTextColor() const = 0;
    [[nodiscard]] virtual orvex::Color popUpButtonBackgroundColor() const;
    [[nodiscard]] virtual orvex::Color popUpButtonBorderColor() const = 0;
    [[nodiscard]] virtual orvex::Color popoverBackgroundColor() const = 0;
    [[nodiscard]] virtual orvex::Color menuItemHighlightColor() const = 0;
    [[nodiscard]] virtual orvex::Color menuItemSelectedBackgroundColor() const = 0;
    [[nodiscard]] virtual orvex::Color menuTextColor() const = 0;
    [[nodiscard]] virtual orvex::Color menuItemTextColor() const;
    [[nodiscard]] virtual orvex::Color menuItemLabelColor() const;
    [[nodiscard]] virtual orvex::Color menuItemDisabledColor() const;
    [[nodiscard]] virtual orvex::Color popoverSelectionColor() const = 0;
    [[nodiscard]] virtual orvex::Color headerButtonTextColor() const = 0;
    [[nodiscard]] virtual orvex::Color inspectorLabelColor() const = 0;
    [[nodiscard]] virtual orvex::Color inspectorTextColor() const = 0;
    [[nodiscard]] virtual orvex::Color inspectorControlBackgroundColor() const = 0;
    [[nodiscard]] virtual std::optional<orvex::Color> inspectorSectionBackgroundColor() const = 0;
    [[nodiscard]] virtual orvex::Color inspectorDividerColor() const = 0;
    [[nodiscard]] virtual orvex::Color inspectorHeaderBackgroundColor() const = 0;
    [[nodiscard]] virtual orvex::Color sheetBackgroundColor() const = 0;
    [[nodiscard]] virtual orvex::Color overlayBackgroundColor() const = 0;
    [[nodiscard]] virtual orvex::Color calendarGridColor() const = 0;
    [[nodiscard]] virtual orvex::Color calendarWeekdayTextColor() const = 0;
    [[nodiscard]] virtual orvex::Color calendarOtherMonthTextColor() const = 0;
    [[nodiscard]] virtual orvex::Color calendarDayBackgroundColor(bool selected) const = 0;
    [[nodiscard]] virtual orvex::Color calendarDayTextColor(bool isToday) const = 0;
    [[nodiscard]] virtual orvex::Color calendarHighlightColor() const;
    [[nodiscard]] virtual orvex::Color calendarDayMarkerColor(bool isToday) const = 0;
    [[nodiscard]] virtual orvex::Color calendarBackgroundColor() const = 0;
    [[nodiscard]] virtual orvex::Color calendarSelectedDayTextColor() const = 0;
    [[nodiscard]] virtual orvex::Color calendarShadowColor() const = 0;
    [[nodiscard]] virtual orvex::Color calendarPanelColor() const = 0;
    [[nodiscard]] virtual orvex::Color calendarTranslucentPanelColor() const = 0;
    [[nodiscard]] virtual orvex::Color calendarTextFieldBackgroundColor() const;
    [[nodiscard]] virtual orvex::Color calendarButtonColor(bool enabled) const = 0;
    [[nodiscard]] virtual orvex::Color calendarHeaderBackgroundColor() const = 0;
    [[nodiscard]] virtual orvex::Color calendarBodyBackgroundColor() const = 0;
    [[nodiscard]] virtual orvex::Color calendarFooterBackgroundColor() const = 0;

protected:
    Theme() = default;
};

} // namespace ondrix
