#include "OndrixMacEditor/Popovers/MenuItemProvider.h"

#include "OndrixMacEditor/Themes/MacTheme.h"
#include "OndrixMacEditor/Themes/ThemeManager.h"

namespace ondrix {

ImagePtr MenuItemProvider::onTheOndrixNoteImage;
ImagePtr MenuItemProvider::regularNoteImage;
ImagePtr MenuItemProvider::completedOnTheOndrixNoteImage;
ImagePtr MenuItemProvider::completedRegularNoteImage;
std::shared_ptr<const MacTheme> MenuItemProvider::noteImagesTheme;

namespace {

ImagePtr noteIcon(const MacTheme &theme, double dotScale, double innerRingScale, double checkmarkDotScale, double checkmarkScale) {
    const ImagePtr glyph = theme.imageOfUpcomingDot(0, dotScale, innerRingScale, checkmarkDotScale, checkmarkScale, 0)
                               ->coloredVariant(theme.accentColor(), CompositingOperation::sourceAtop);
    const QSizeF size(MenuItemProvider::noteImageSize, MenuItemProvider::noteImageSize);
    ImagePtr icon = Image::withSize(size, glyph->isFlipped(), [glyph](const QRectF &destination) { return glyph->draw(destination); });
    icon->setTemplate(false);
    return icon;
}

} // namespace

void MenuItemProvider::updateNoteImagesIfNeeded(const std::shared_ptr<const MacTheme> &theme) {
    if (!theme)
        return;
    if (noteImagesTheme
        && !ThemeManager::themeDiffers(*theme, noteImagesTheme.get(), noteImagesTheme->accentColor()))
        return;
    onTheOndrixNoteImage = noteIcon(*theme, 1, 0, 0, 0);
    regularNoteImage = noteIcon(*theme, 0, 0.85, 0, 0);
    completedOnTheOndrixNoteImage = noteIcon(*theme, 0, 0, 0.9, 0);
    completedRegularNoteImage = noteIcon(*theme, 0, 0, 0, 1.2);
    noteImagesTheme = theme;
}

ImagePtr MenuItemProvider::noteImage(bool completed, SectionType type) {
    if (type == SectionType::onTheOndrix)
        return completed ? completedOnTheOndrixNoteImage : onTheOndrixNoteImage;
    return completed ? completedRegularNoteImage : regularNoteImage;
}

} // namespace ondrix
