#pragma once
#include "OndrixMacEditorExport.h"
#include <QString>
#include <any>
#include <memory>
#include <optional>

#include "Models/SectionType.h"
#include "StyleKit/Graphics/Image.h"

namespace ondrix {

class MacTheme;
class MenuActionTarget;
class MenuItem;
class Section;
class SidebarItem;

/// What the share extension's menus show for notes. Here: the four note
/// icons, the upcoming-dot glyph in the state of a note, drawn from the theme
/// and tinted with its accent. They are filled together before a menu that
/// lists notes is built, and only when the theme changed since the last fill;
/// a theme change alone leaves them as they were.
class ONDRIX_MAC_EDITOR_EXPORT MenuItemProvider {
public:
    MenuItemProvider() = delete;

    // Empty until the first fill.
    static ImagePtr onTheOndrixNoteImage;
    static ImagePtr regularNoteImage;
    static ImagePtr completedOnTheOndrixNoteImage;
    static ImagePtr completedRegularNoteImage;
    /// The theme of the last fill.
    static std::shared_ptr<const MacTheme> noteImagesTheme;

    /// Fills the four icons from `theme` when it differs from the theme of
    /// the last fill (in accent, class or translucent backgrounds).
    static void updateNoteImagesIfNeeded(const std::shared_ptr<const MacTheme> &theme);
    /// The icon for a note, as the slots hold it now (none before the first fill).
    [[nodiscard]] static ImagePtr noteImage(bool completed, SectionType type);

    static constexpr double noteImageSize = 14;

    /// Fills the note icons for the current theme when it changed.
    static void refreshIconsIfNeeded();
    /// An archive shows its note count; an untitled item the untitled name.
    [[nodiscard]] static QString menuTitle(const SidebarItem &item);
    /// A project, category, archive or built-in overview: its title in the
    /// 13-point system font and its menu icon; the identifier as represented
    /// object unless one is given.
    [[nodiscard]] static std::shared_ptr<MenuItem> menuItem(const SidebarItem &item, std::shared_ptr<MenuActionTarget> target,
                                                            const std::optional<QString> &action,
                                                            std::any representedObject = {});
    /// A note: its title (a template's name for a note of the templates
    /// store) cut to 50 characters, in the light 13-point font, with its note icon.
    [[nodiscard]] static std::shared_ptr<MenuItem> menuItem(const Section &section, const std::optional<QString> &toolTip,
                                                            std::shared_ptr<MenuActionTarget> target,
                                                            const std::optional<QString> &action,
                                                            std::any representedObject = {});
    /// A disabled line naming a category or the archive, in the 12-point font.
    [[nodiscard]] static std::shared_ptr<MenuItem> headerMenuItem(const SidebarItem &item, std::shared_ptr<MenuActionTarget> target,
                                                                  const std::optional<QString> &action,
                                                                  std::any representedObject = {});
    /// A disabled line of text.
    [[nodiscard]] static std::shared_ptr<MenuItem> placeholderMenuItem(const QString &title, double fontSize);
};

} // namespace ondrix
