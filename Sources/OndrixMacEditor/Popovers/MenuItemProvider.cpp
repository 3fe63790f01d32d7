/*
 * Builds the rows of the popover menus from sidebar items, notes and plain text, and keeps four
 * ready-made note icons in static slots shared by the whole process. refreshIconsIfNeeded hands
 * the current theme to updateNoteImagesIfNeeded, which redraws the slots when needed; the note
 * overload of menuItem only reads them through noteImage. A refresh therefore has to come before
 * note rows are built, or they carry no icon or one from the old theme. Rows for sidebar items
 * take their icons from SidebarItemIcons and do not depend on the slots.
 */
#include "OndrixMacEditor/Popovers/MenuItemProvider.h"

#include "DataSources/Sidebar/BuiltInSidebarItem.h"
#include "DataSources/Sidebar/SidebarItem.h"
#include "LibraryManager/Components/BucketManager/StoreManager.h"
#include "Models/Section.h"
#include "OndrixMacEditor/EditorTexts.h"
#include "OndrixMacEditor/Popovers/MenuItem.h"
#include "OndrixMacEditor/Popovers/PopoverMenuRowLayout.h"
#include "OndrixMacEditor/Popovers/SidebarItemIcons.h"
#include "OndrixMacEditor/Themes/MacTheme.h"
#include "OrvexFoundation/Text/StringUtilities.h"
#include "OndrixMacEditor/Themes/ThemeManager.h"

namespace ondrix {

ImagePtr MenuItemProvider::onTheOndrixNoteImage;
ImagePtr MenuItemProvider::regularNoteImage;
ImagePtr MenuItemProvider::completedOnTheOndrixNoteImage;
ImagePtr MenuItemProvider::completedRegularNoteImage;
std::shared_ptr<const MacTheme> MenuItemProvider::noteImagesTheme;

namespace {

// The four callers each set one scale and leave the other three at 0, so the scales choose which
// part of the glyph makes the icon. The sourceAtop tint colours only pixels the glyph already
// covers and keeps their transparency.
ImagePtr noteIcon(const MacTheme &theme, double dotScale, double innerRingScale, double checkmarkDotScale, double checkmarkScale) {
    const ImagePtr glyph = theme.imageOfUpcomingDot(0, dotScale, innerRingScale, checkmarkDotScale, checkmarkScale, 0)
                               ->coloredVariant(theme.accentColor(), CompositingOperation::sourceAtop);
    const QSizeF size(MenuItemProvider::noteImageSize, MenuItemProvider::noteImageSize);
    ImagePtr icon = glyph->resized(size);
    // A template image is recoloured by the system when drawn, which would lose the accent colour
    // just applied.
    icon->setTemplate(false);
    return icon;
}

} // namespace

void MenuItemProvider::updateNoteImagesIfNeeded(const std::shared_ptr<const MacTheme> &theme) {
    if (!theme)
        return;
    // The comparison dereferences the stored theme, so the null test has to come first; it also
    // makes the first call with a theme go on to draw.
    if (noteImagesTheme
        && !ThemeManager::themeDiffers(*theme, noteImagesTheme.get(), noteImagesTheme->accentColor()))
        return;
    onTheOndrixNoteImage = noteIcon(*theme, 1, 0, 0, 0);
    regularNoteImage = noteIcon(*theme, 0, 0.85, 0, 0);
    completedOnTheOndrixNoteImage = noteIcon(*theme, 0, 0, 0.9, 0);
    completedRegularNoteImage = noteIcon(*theme, 0, 0, 0, 1.2);
    // Stored last, so if drawing throws, the old theme stays recorded and the next call draws
    // again.
    noteImagesTheme = theme;
}

ImagePtr MenuItemProvider::noteImage(bool completed, SectionType type) {
    if (type == SectionType::onTheOndrix)
        return completed ? completedOnTheOndrixNoteImage : onTheOndrixNoteImage;
    return completed ? completedRegularNoteImage : regularNoteImage;
}

void MenuItemProvider::refreshIconsIfNeeded() { updateNoteImagesIfNeeded(ThemeManager::shared().theme()); }

QString MenuItemProvider::menuTitle(const SidebarItem &item) {
    if (item.type().kind() == SidebarItemType::Kind::archive) {
        // Hidden children are left out: five children with two hidden give a count of 3, and none
        // visible gives the title without a number. The archive's own title is not used.
        int visibleChildren = 0;
        for (const auto &child : item.children())
            visibleChildren += child->isHidden() ? 0 : 1;
        if (visibleChildren >= 1)
            return localizedText(QStringLiteral("menus.archivedCountMenuTitle"), QStringLiteral("Archive (%1)")).arg(visibleChildren);
        return localizedText(QStringLiteral("menus.archiveMenuTitle"), QStringLiteral("Archive"));
    }
    // Only a missing title is replaced; one that is present but empty is returned as it is.
    return item.title().value_or(localizedText(QStringLiteral("general.untitledName"), QStringLiteral("Untitled")));
}

std::shared_ptr<MenuItem> MenuItemProvider::menuItem(const SidebarItem &item, std::shared_ptr<MenuActionTarget> target,
                                                     const std::optional<QString> &action, std::any representedObject) {
    const QString title = menuTitle(item);
    // The default argument is an empty any, so has_value tells whether the caller supplied an
    // object. Readers of the fallback have to any_cast to the exact type identifier() returns.
    auto menuItem = MenuItem::create(title, std::move(target), action, nullptr,
                                     representedObject.has_value() ? std::move(representedObject) : std::any(item.identifier()));
    menuItem->setAttributedTitle(MenuItemAttributedTitle{title, PopoverMenuRowLayout::systemFont(13, QFont::Normal)});
    menuItem->image = SidebarItemIcons::menuIcon(item);
    // Only this built-in item gets the accent here; the others keep the icon as SidebarItemIcons
    // delivers it.
    if (menuItem->image && item.identifier() == identifier(BuiltInSidebarItem::onTheOndrix))
        menuItem->image = menuItem->image->coloredVariant(ThemeManager::shared().theme()->accentColor(), CompositingOperation::sourceAtop);
    return menuItem;
}

std::shared_ptr<MenuItem> MenuItemProvider::menuItem(const Section &section, const std::optional<QString> &toolTip,
                                                     std::shared_ptr<MenuActionTarget> target, const std::optional<QString> &action,
                                                     std::any representedObject) {
    QString source = section.title();
    if (section.storeIdentifier() == StoreManager::templatesStoreIdentifier() && section.templateIdentifier())
        source = *section.templateIdentifier();
    const QString title = orvex::truncate(source, 50, QStringLiteral("\u2026"));
    auto menuItem = MenuItem::create(title, std::move(target), action, nullptr,
                                     representedObject.has_value() ? std::move(representedObject) : std::any(section.identifier()));
    menuItem->setAttributedTitle(MenuItemAttributedTitle{title, PopoverMenuRowLayout::systemFont(13, QFont::Light)});
    menuItem->image = noteImage(section.isCompleted(), section.type());
    if (toolTip)
        menuItem->toolTip = toolTip;
    return menuItem;
}

std::shared_ptr<MenuItem> MenuItemProvider::headerMenuItem(const SidebarItem &item, std::shared_ptr<MenuActionTarget> target,
                                                           const std::optional<QString> &action, std::any representedObject) {
    auto menuItem = MenuItem::create(std::nullopt, std::move(target), action, nullptr,
                                     representedObject.has_value() ? std::move(representedObject) : std::any(item.identifier()));
    // Taken from the item's own title rather than from menuTitle, so an archive header shows no
    // count.
    const QString title = item.title().value_or(localizedText(QStringLiteral("general.untitledName"), QStringLiteral("Untitled")));
    menuItem->setAttributedTitle(MenuItemAttributedTitle{title, PopoverMenuRowLayout::systemFont(12, QFont::Normal)});
    menuItem->title.clear();  // the plain title stays empty
    menuItem->state = MenuItem::StateFlag::disabled;
    if (item.type().kind() == SidebarItemType::Kind::archive)
        menuItem->image = SidebarItemIcons::themedIcon(item);
    return menuItem;
}

std::shared_ptr<MenuItem> MenuItemProvider::placeholderMenuItem(const QString &title, double fontSize) {
    auto menuItem = MenuItem::create();
    menuItem->setAttributedTitle(MenuItemAttributedTitle{title, PopoverMenuRowLayout::systemFont(fontSize, QFont::Normal)});
    menuItem->state = MenuItem::StateFlag::disabled;
    return menuItem;
}

} // namespace ondrix
