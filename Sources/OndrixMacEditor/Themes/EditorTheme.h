/*
 * Declares the interface through which views ask for their colours, flags and images without
 * knowing which theme is active. A concrete theme has to supply every pure member before it can be
 * created, while the remaining members resolve through virtual calls back into the same object.
 * Getters are const and hand colours back by value, so a caller that keeps one does not see a
 * later change of theme and has to ask again. State such as selected, focused or today is passed
 * in by the caller and is not remembered here.
 */
#pragma once
#include <QString>
#include <memory>
#include <optional>

#include "StyleKit/Graphics/Image.h"

namespace ondrix {

/// A named image filter with its parameters, applied by whoever draws with
/// it (the dark themes invert attachment previews).
struct ImageFilter {
    QString name;
};

/// The colours, flags and images every view of the editor draws with, in the
/// drawing library's colour and image types (the note library's `Theme` has
/// the colours its style sheets need, in its own colour type). A
/// theme is immutable: a change of appearance makes a new theme object.
/// Colours are made anew on each call; a member that depends on a flag takes
/// it as its argument. Members without `= 0` have shared defaults derived
/// from the others.
class EditorTheme {
public:
    // Virtual so that deleting a theme through a base pointer runs the concrete theme's
    // destructor; the body is out of line in EditorTheme.cpp.
    virtual ~EditorTheme();

    // The root of the accent family: the default accent background, border, hover, pressed and
    // info badge colours are all worked out from it, so overriding this one member recolours them
    // together.
    [[nodiscard]] virtual Color accentColor() const = 0;
    // By default a very pale tint of the accent at full brightness, or a light grey when the
    // accent has no saturation. It is light whatever the theme's background is, so a dark theme
    // that needs a dark fill has to override it.
    [[nodiscard]] virtual Color accentBackgroundColor() const;
    // By default stronger than the background tint: 36 percent of the accent's saturation against
    // 4, with the brightness raised by 30 percent and capped at 1.
    [[nodiscard]] virtual Color accentBorderColor() const;
    // The default mixes the accent with white and the pressed one mixes it with black, both by the
    // same 0.1, so the two states move in opposite directions from the resting colour.
    [[nodiscard]] virtual Color accentColorOnHover() const;
    [[nodiscard]] virtual Color accentColorOnPressed() const;
    [[nodiscard]] virtual Color primaryTextColor() const = 0;
    // Also the base of the default attachment border and of the fill behind attachment images,
    // which reuse it at low alpha. Changing it therefore affects attachment cards too.
    [[nodiscard]] virtual Color textColor() const = 0;
    // The default attachment titles and unscheduled reminder icons take this colour.
    [[nodiscard]] virtual Color secondaryTextColor() const = 0;
    [[nodiscard]] virtual Color hintTextColor() const = 0;
    // Four defaults return this colour: the section list, the inspector, the attachment container
    // and the info badge's text. The last one makes badge text look cut out of the badge, and it
    // stays readable only while the accent contrasts with the background.
    [[nodiscard]] virtual Color backgroundColor() const = 0;
    [[nodiscard]] virtual Color windowBackgroundColor() const = 0;
    [[nodiscard]] virtual Color iconColor() const = 0;
    [[nodiscard]] virtual Color selectedIconColor() const = 0;
    [[nodiscard]] virtual Color controlHoverBackgroundColor() const = 0;
    [[nodiscard]] virtual Color controlBackgroundColor(bool highlighted) const = 0;
    // The default date filter text and completed reminder icons take this colour, which sets
    // completed reminders apart from unscheduled ones only if it differs from secondaryTextColor.
    [[nodiscard]] virtual Color tertiaryTextColor() const = 0;
    [[nodiscard]] virtual Color strongTextColor() const = 0;
    [[nodiscard]] virtual Color selectionColor(bool focused) const = 0;
    [[nodiscard]] virtual Color iconTintColor() const = 0;
    // An image getter's result can go straight to drawImage, which paints nothing when the pointer
    // is null.
    [[nodiscard]] virtual ImagePtr imageOfSidebarIconOnTheOndrixDynamic(double ringScale, double dotScale, double innerRingScale, double dotOpacity, double ringOpacity) const = 0;
    [[nodiscard]] virtual ImagePtr imageOfIconToday(double ringScale, double dotScale, double innerRingScale, double dotOpacity, double ringOpacity) const = 0;
    [[nodiscard]] virtual ImagePtr imageOfIconTrash(double trashLidYOffset, double trashLidAngle) const = 0;
    [[nodiscard]] virtual ImagePtr imageOfIconArchive(double archivedYOffset) const = 0;
    // The dot's colour and its visibility are separate arguments, so an implementation has to cope
    // with a shown dot that has no colour as well as with a colour for a hidden dot.
    [[nodiscard]] virtual ImagePtr imageOfProject(const std::optional<Color> &dotColor, bool showDot, int numberOfSections) const = 0;
    [[nodiscard]] virtual Color buttonTintColor() const = 0;
    [[nodiscard]] virtual Color toolbarBackgroundColor() const = 0;
    [[nodiscard]] virtual Color toolbarIconColor() const = 0;
    [[nodiscard]] virtual Color toolbarTextColor() const = 0;
    [[nodiscard]] virtual Color secondaryLabelColor() const = 0;
    [[nodiscard]] virtual Color mutedIconColor() const = 0;
    [[nodiscard]] virtual ImagePtr plusButtonImage() const = 0;
    [[nodiscard]] virtual ImagePtr plusButtonHoverImage() const = 0;
    [[nodiscard]] virtual ImagePtr emptyTrashButtonImage() const = 0;
    [[nodiscard]] virtual ImagePtr emptyTrashButtonHoverImage() const = 0;
    [[nodiscard]] virtual ImagePtr searchButtonImage() const = 0;
    [[nodiscard]] virtual ImagePtr searchButtonActiveImage() const = 0;
    [[nodiscard]] virtual ImagePtr clearButtonImage() const = 0;
    [[nodiscard]] virtual Color dateFilterBackgroundColor(bool selected) const = 0;
    [[nodiscard]] virtual Color dateFilterBorderColor(bool selected) const = 0;
    [[nodiscard]] virtual Color dateFilterIconColor(bool selected) const = 0;
    [[nodiscard]] virtual Color dateFilterSelectedTextColor() const = 0;
    [[nodiscard]] virtual Color dateFilterPlaceholderColor() const = 0;
    [[nodiscard]] virtual Color dateFilterFieldBackgroundColor(bool enabled) const = 0;
    [[nodiscard]] virtual ImagePtr imageOfDateFilter(double scale, double crossScale) const = 0;
    [[nodiscard]] virtual Color dateFilterTextColor() const;
    [[nodiscard]] virtual Color sectionListHeaderBackgroundColor() const = 0;
    [[nodiscard]] virtual Color sectionListSeparatorColor() const = 0;
    [[nodiscard]] virtual Color sectionListBackgroundColor() const;
    // Overloaded with the version taking isToday. A class that overrides only one of the two hides
    // the other from calls made through that class's own type, so override both together.
    [[nodiscard]] virtual Color sectionListItemDateColor() const = 0;
    [[nodiscard]] virtual Color sectionListItemTitleColor() const = 0;
    [[nodiscard]] virtual Color sectionListItemSeparatorColor() const = 0;
    [[nodiscard]] virtual Color sectionListItemBackgroundColor(bool selected) const = 0;
    [[nodiscard]] virtual Color sectionListItemBorderColor(bool selected) const = 0;
    [[nodiscard]] virtual Color sectionListItemHoverBackgroundColor(bool selected) const = 0;
    [[nodiscard]] virtual Color sectionListItemPressedBackgroundColor(bool selected) const = 0;
    [[nodiscard]] virtual Color sectionListItemTextColor() const = 0;
    [[nodiscard]] virtual Color placeholderTextColor() const = 0;
    [[nodiscard]] virtual Color sectionListItemSelectedBorderColor() const = 0;
    [[nodiscard]] virtual Color sectionListItemDateColor(bool isToday) const = 0;
    [[nodiscard]] virtual Color sectionTextColor() const = 0;
    [[nodiscard]] virtual Color linkColor() const = 0;
    // The default is a fixed yellow that follows no other member: a pale one for ordinary rows and
    // a much more saturated one for selected rows. A theme whose row text is light may need its
    // own value.
    [[nodiscard]] virtual Color sectionListItemSearchMatchColor(bool whenSelected) const;
    [[nodiscard]] virtual Color tokenTextColor() const = 0;
    [[nodiscard]] virtual Color sectionListItemDividerColor() const = 0;
    [[nodiscard]] virtual ImagePtr imageOfUpcomingDot(double ringScale, double dotScale, double innerRingScale, double checkmarkDotScale, double checkmarkScale, double checkmarkRingScale) const = 0;
    [[nodiscard]] virtual ImagePtr imageOfCalendarLink(int dayInMonth) const = 0;
    [[nodiscard]] virtual ImagePtr imageOfSort(bool ascending) const = 0;
    [[nodiscard]] virtual Color horizontalRuleColor() const = 0;
    [[nodiscard]] virtual Color tableButtonForegroundColorForTraversingSelection() const = 0;
    [[nodiscard]] virtual Color tableButtonForegroundColorForHighlightedCell() const = 0;
    [[nodiscard]] virtual Color tableBorderColor() const = 0;
    [[nodiscard]] virtual Color tableHeaderBackgroundColor() const = 0;
    [[nodiscard]] virtual Color tableSelectedCellBackgroundColor() const = 0;
    [[nodiscard]] virtual Color tableCellButtonBackgroundColor() const = 0;
    // A plain flag that is not worked out from the background's brightness, so each concrete theme
    // has to answer it to match its own palette.
    [[nodiscard]] virtual bool drawAttachmentsWithDarkAppearance() const = 0;
    // Attachment cards and inline reminder icons in note text. The themes
    // name no colours of their own for them: by default they follow the
    // theme's text and background colours, so they read in light and dark.
    [[nodiscard]] virtual Color attachmentTitleColor() const;
    // The default is the text colour at 0.05 alpha, so it darkens a light page slightly and
    // lightens a dark one, without a separate value for each.
    [[nodiscard]] virtual Color attachmentBehindImageColor() const;
    // Same idea as the fill behind images but at 0.16 alpha, which keeps the edge visible against
    // that fill.
    [[nodiscard]] virtual Color attachmentBorderColor() const;
    [[nodiscard]] virtual Color attachmentContainerBackgroundColor() const;
    [[nodiscard]] virtual Color unscheduledReminderColor() const;
    [[nodiscard]] virtual Color completedReminderColor() const;
    [[nodiscard]] virtual Color inspectorBackgroundColor() const;
    [[nodiscard]] virtual Color inspectorSeparatorColor() const = 0;
    [[nodiscard]] virtual Color inspectorHeaderTextColor() const;
    [[nodiscard]] virtual Color inspectorHeaderHoverTextColor() const = 0;
    // Follows the hover text by default, so the header's image and its title change colour
    // together under the pointer.
    [[nodiscard]] virtual Color inspectorHeaderHoverImageColor() const;
    [[nodiscard]] virtual Color popoverTitleColor() const = 0;
    // Default menu item text comes from here, so popovers and menus share one text colour until a
    // theme overrides menuItemTextColor. It is not derived from textColor.
    [[nodiscard]] virtual Color popoverTextColor() const = 0;
    [[nodiscard]] virtual Color popoverSecondaryTextColor() const = 0;
    // Feeds the default menu item label, and through it any colour a theme builds on
    // menuItemLabelColor, as MacOndrixDarkTheme does for its section list separator.
    [[nodiscard]] virtual Color popoverLabelColor() const = 0;
    [[nodiscard]] virtual Color popoverTertiaryTextColor() const = 0;
    [[nodiscard]] virtual Color popoverPlaceholderColor() const = 0;
    [[nodiscard]] virtual Color disabledTextColor() const = 0;
    [[nodiscard]] virtual Color popoverHeaderBackgroundColor() const = 0;
    // Doubles as the calendar's highlight unless calendarHighlightColor is overridden.
    [[nodiscard]] virtual Color popoverHighlightColor() const = 0;
    [[nodiscard]] virtual Color popoverIconColor() const = 0;
    [[nodiscard]] virtual Color popoverSeparatorColor() const = 0;
    [[nodiscard]] virtual ImagePtr imageOfCalendarWithDots(const QString &month, int dayInMonth) const = 0;
    [[nodiscard]] virtual ImagePtr imageOfCalendarInspector(int dayInMonth) const = 0;
    // Day and weekday arrive as text, so the caller does the formatting and localizing;
    // imageOfCalendarInspector takes the day as a number instead.
    [[nodiscard]] virtual ImagePtr imageOfCalendarWithDate(const QString &dayNumber, const QString &weekDay) const = 0;
    [[nodiscard]] virtual ImagePtr imageOfCalendarWithRange(const QString &month) const = 0;
    [[nodiscard]] virtual ImagePtr imageOfOpenInCalendar(const QString &dayNumber, const QString &month) const = 0;
    [[nodiscard]] virtual ImagePtr imageOfLinkedMultipleNotesSelected() const = 0;
    // The default is the accent itself; its text defaults to the editor background.
    [[nodiscard]] virtual Color infoBadgeColor() const;
    [[nodiscard]] virtual Color infoBadgeHoverColor() const;
    [[nodiscard]] virtual Color infoBadgePressedColor() const;
    [[nodiscard]] virtual Color infoBadgeTextColor() const;
    [[nodiscard]] virtual Color badgeTextColor() const = 0;
    [[nodiscard]] virtual Color badgeBorderColor() const = 0;
    [[nodiscard]] virtual Color badgeStrongTextColor() const = 0;
    [[nodiscard]] virtual Color dimmedAccentColor() const = 0;
    [[nodiscard]] virtual Color contrastColor() const = 0;
    [[nodiscard]] virtual Color textFieldBackgroundColor() const = 0;
    [[nodiscard]] virtual Color statusTextColor() const = 0;
    // Can be null, which means that no filter applies: MacOndrixDarkTheme returns null. Test the
    // pointer before reading the filter's name.
    [[nodiscard]] virtual std::shared_ptr<ImageFilter> imageInversionFilter() const = 0;
    [[nodiscard]] virtual Color popUpButtonTextColor() const = 0;
    // Transparent by default, so what lies behind the button shows through and
    // popUpButtonTextColor has to be readable on that surface.
    [[nodiscard]] virtual Color popUpButtonBackgroundColor() const;
    [[nodiscard]] virtual Color popUpButtonBorderColor() const = 0;
    [[nodiscard]] virtual ImagePtr communityButtonImage() const = 0;
    [[nodiscard]] virtual ImagePtr communityButtonActiveImage() const = 0;
    [[nodiscard]] virtual Color popoverBackgroundColor() const = 0;
    [[nodiscard]] virtual Color menuItemHighlightColor() const = 0;
    [[nodiscard]] virtual Color menuItemSelectedBackgroundColor() const = 0;
    [[nodiscard]] virtual Color menuTextColor() const = 0;
    [[nodiscard]] virtual Color menuItemTextColor() const;
    [[nodiscard]] virtual Color menuItemLabelColor() const;
    [[nodiscard]] virtual Color menuItemDisabledColor() const;
    [[nodiscard]] virtual Color popoverSelectionColor() const = 0;
    [[nodiscard]] virtual Color headerButtonTextColor() const = 0;
    [[nodiscard]] virtual Color inspectorLabelColor() const = 0;
    [[nodiscard]] virtual Color inspectorTextColor() const = 0;
    [[nodiscard]] virtual Color inspectorControlBackgroundColor() const = 0;
    // The only colour here that may be missing, so check it before use. colorValue turns an empty
    // one into an invalid QVariant, which keeps the difference between no fill and a transparent
    // fill.
    [[nodiscard]] virtual std::optional<Color> inspectorSectionBackgroundColor() const = 0;
    [[nodiscard]] virtual Color inspectorDividerColor() const = 0;
    [[nodiscard]] virtual Color inspectorHeaderBackgroundColor() const = 0;
    [[nodiscard]] virtual Color sheetBackgroundColor() const = 0;
    [[nodiscard]] virtual Color overlayBackgroundColor() const = 0;
    [[nodiscard]] virtual Color calendarGridColor() const = 0;
    [[nodiscard]] virtual Color calendarWeekdayTextColor() const = 0;
    [[nodiscard]] virtual Color calendarOtherMonthTextColor() const = 0;
    [[nodiscard]] virtual Color calendarDayBackgroundColor(bool selected) const = 0;
    // Asked with the same isToday as calendarDayMarkerColor, and the two have to contrast with
    // each other for both values of the flag.
    [[nodiscard]] virtual Color calendarDayTextColor(bool isToday) const = 0;
    [[nodiscard]] virtual Color calendarHighlightColor() const;
    [[nodiscard]] virtual Color calendarDayMarkerColor(bool isToday) const = 0;
    [[nodiscard]] virtual Color calendarBackgroundColor() const = 0;
    [[nodiscard]] virtual Color calendarSelectedDayTextColor() const = 0;
    [[nodiscard]] virtual Color calendarShadowColor() const = 0;
    [[nodiscard]] virtual Color calendarPanelColor() const = 0;
    [[nodiscard]] virtual Color calendarTranslucentPanelColor() const = 0;
    // The colour comes from the caller and not from the theme, so the result differs per argument
    // and an image kept for reuse has to be kept per colour.
    [[nodiscard]] virtual ImagePtr imageOfMiniCalendarColor(const Color &calendarColor) const = 0;
    [[nodiscard]] virtual ImagePtr imageOfCalendarDate(const Color &activeColor, int dayInMonth) const = 0;
    // Falls back to textFieldBackgroundColor, so calendar fields look like the other text fields
    // by default.
    [[nodiscard]] virtual Color calendarTextFieldBackgroundColor() const;
    [[nodiscard]] virtual Color calendarButtonColor(bool enabled) const = 0;
    [[nodiscard]] virtual Color calendarHeaderBackgroundColor() const = 0;
    [[nodiscard]] virtual Color calendarBodyBackgroundColor() const = 0;
    [[nodiscard]] virtual Color calendarFooterBackgroundColor() const = 0;
};

} // namespace ondrix
