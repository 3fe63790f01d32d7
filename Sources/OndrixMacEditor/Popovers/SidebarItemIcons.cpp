/*
 * Picks the image for a sidebar item. Documents with an icon parameter get the theme's project
 * image from menuIcon, which hands the rest to themedIcon; that one looks up named artwork and
 * tints it. Both give null when there is no image to show.
 */
#include "OndrixMacEditor/Popovers/SidebarItemIcons.h"

#include <cmath>
#include "DataSources/Sidebar/SidebarItem.h"
#include "OndrixMacEditor/SidebarColorName.h"
#include "OndrixMacEditor/Themes/MacTheme.h"
#include "OndrixMacEditor/Themes/ThemeManager.h"
#include "StyleKit/StyleKit.h"
#include "StyleKit/StyleKitImage.h"

namespace ondrix {

ImagePtr SidebarItemIcons::themedIcon(const SidebarItem &item) {
    if (!item.iconName())
        return nullptr;
    const auto image = StyleKitImage::fromRawValue(*item.iconName());
    if (!image)
        return nullptr;
    const auto theme = ThemeManager::shared().theme();
    ImagePtr icon = theme->image(*image, QSizeF(16, 16));
    if (!icon || !item.color())
        return icon;
    const auto tint = sidebarColor(*item.color());
    // The sourceAtop operation paints the tint only where the icon already has coverage, so its
    // shape stays. Text that is no colour leaves the icon untinted.
    return tint ? icon->coloredVariant(*tint, CompositingOperation::sourceAtop) : icon;
}

ImagePtr SidebarItemIcons::menuIcon(const SidebarItem &item) {
    if (item.type().kind() != SidebarItemType::Kind::document || !item.iconParameter())
        return themedIcon(item);
    std::optional<Color> projectColor;
    if (const auto parent = item.parent(); parent && parent->color())
        projectColor = sidebarColor(*parent->color());
    const auto theme = ThemeManager::shared().theme();
    // Halves round away from zero, so a parameter of 2.5 is passed as 3.
    ImagePtr image = theme->imageOfProject(projectColor.value_or(StyleKit::categoryRed()), item.iconFlag().value_or(false),
                                           int(std::lround(*item.iconParameter())));
    if (!image)
        return nullptr;
    ImagePtr sized = image->resized(QSizeF(16, 16));
    sized->setTemplate(false);
    return sized;
}

} // namespace ondrix
