#pragma once
#include "OndrixMacEditorExport.h"
#include <QString>
#include <QStringList>
#include <optional>

namespace ondrix {

enum class ListStylePreference;

/// Which set of style buttons an item joins; the set decides how the item is
/// highlighted when the selection's styles change.
enum class TouchBarButtonGroup { none, paragraph, list, inline_ };

/// How one formatting button of the body editor's Touch Bar is made.
struct ONDRIX_MAC_EDITOR_EXPORT TouchBarButtonDescription {
    QString identifier;
    /// The localisation key of the title, also the customisation label.
    QString titleKey;
    /// The StyleKit image drawn at 22 by 22 points as a template; a button
    /// without one shows its title.
    std::optional<QString> imageName;
    /// The editor command the button sends.
    QString action;
    int width = 45;
    /// The raw value of the style tag the button stands for (100 link,
    /// 200 reminder, 300 table).
    std::optional<int> tag;
    TouchBarButtonGroup group = TouchBarButtonGroup::none;

    friend bool operator==(const TouchBarButtonDescription &, const TouchBarButtonDescription &) = default;
};

/// The fixed identifiers and lists of the body editor's Touch Bar.
namespace TouchBarItems {

inline constexpr char customizationIdentifier[] = "SectionTextViewTouchBar";
/// The item identifier both scrubbers register their text items under.
inline constexpr char scrubberItemIdentifier[] = "tag";

// Items the host provides itself.
inline constexpr char systemCharacterPicker[] = "system.characterPicker";
inline constexpr char systemCandidateList[] = "system.candidateList";
inline constexpr char systemFlexibleSpace[] = "system.flexibleSpace";
inline constexpr char systemOtherItemsProxy[] = "system.otherItemsProxy";

inline constexpr char tagsPopover[] = "tagsPopover";
inline constexpr char peoplePopover[] = "peoplePopover";
inline constexpr char tagScrubber[] = "tagScrubber";
inline constexpr char personScrubber[] = "personScrubber";
inline constexpr char newTag[] = "newTag";
inline constexpr char newPerson[] = "newPerson";
inline constexpr char toggleBulletList[] = "toggleBulletList";

/// What the user may place on the bar, in order (26).
[[nodiscard]] ONDRIX_MAC_EDITOR_EXPORT const QStringList &allowedIdentifiers();
/// What the bar shows until the user customises it, in order (18).
[[nodiscard]] ONDRIX_MAC_EDITOR_EXPORT const QStringList &defaultIdentifiers();
/// The items inside the tags and the people popover.
[[nodiscard]] ONDRIX_MAC_EDITOR_EXPORT const QStringList &tagsPopoverIdentifiers();
[[nodiscard]] ONDRIX_MAC_EDITOR_EXPORT const QStringList &peoplePopoverIdentifiers();

/// The button made for `identifier`, or none when it is no button. The
/// bullet-list button follows the list-style preference.
[[nodiscard]] ONDRIX_MAC_EDITOR_EXPORT std::optional<TouchBarButtonDescription> buttonDescription(const QString &identifier, ListStylePreference listStyle);
/// The bullet-list button's image for the list-style preference.
[[nodiscard]] ONDRIX_MAC_EDITOR_EXPORT QString bulletListImageName(ListStylePreference listStyle);

} // namespace TouchBarItems

} // namespace ondrix
