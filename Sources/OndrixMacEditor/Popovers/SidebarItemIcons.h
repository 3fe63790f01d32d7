#pragma once
#include "OndrixMacEditorExport.h"
#include <QColor>
#include "StyleKit/Graphics/Image.h"

namespace ondrix {

class SidebarItem;

/// The icons the destination menus show for sidebar items.
class ONDRIX_MAC_EDITOR_EXPORT SidebarItemIcons {
public:
    SidebarItemIcons() = delete;

    /// The item's artwork at 16 × 16 in the current theme, tinted with its
    /// colour when that is a colour name or hex colour; none without artwork.
    [[nodiscard]] static ImagePtr themedIcon(const SidebarItem &item);
    /// A project with a note count shows the theme's project image in its
    /// category's colour (category red without one); anything else its themed icon.
    [[nodiscard]] static ImagePtr menuIcon(const SidebarItem &item);
};

} // namespace ondrix
