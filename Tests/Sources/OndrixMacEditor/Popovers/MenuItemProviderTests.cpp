#include <gtest/gtest.h>

#include "OndrixMacEditor/Popovers/MenuItemProvider.h"
#include "OndrixMacEditor/Themes/MacSystemDarkTheme.h"
#include "OndrixMacEditor/Themes/MacSystemLightTheme.h"
#include "Sources/OndrixMacEditor/Themes/ThemeTestSupport.h"
#include "StyleKit/Graphics/ColorOperations.h"

using namespace ondrix;

TEST(MenuItemProvider, NoteIconsAreFilledTogetherOnlyWhenTheThemeChanged) {
    themetests::ScratchPreferences preferences;
    EXPECT_EQ(MenuItemProvider::noteImage(false, SectionType::regular), nullptr);  // before the first fill

    const auto purple = std::make_shared<MacSystemLightTheme>(true, DesktopAccent{colorWithHSB(0.78, 0.7, 0.8, 1), false});
    MenuItemProvider::updateNoteImagesIfNeeded(purple);
    const ImagePtr regular = MenuItemProvider::noteImage(false, SectionType::regular);
    ASSERT_NE(regular, nullptr);
    EXPECT_EQ(regular->size(), QSizeF(14, 14));
    EXPECT_FALSE(regular->isTemplate());
    for (const bool completed : {false, true}) {
        for (const SectionType type : {SectionType::onTheOndrix, SectionType::regular})
            EXPECT_NE(MenuItemProvider::noteImage(completed, type), nullptr);
    }
    EXPECT_NE(MenuItemProvider::noteImage(true, SectionType::regular), MenuItemProvider::noteImage(false, SectionType::regular));

    // A new theme object with the same accent, class and backgrounds: no refill.
    MenuItemProvider::updateNoteImagesIfNeeded(
        std::make_shared<MacSystemLightTheme>(true, DesktopAccent{colorWithHSB(0.78, 0.7, 0.8, 1), false}));
    EXPECT_EQ(MenuItemProvider::noteImage(false, SectionType::regular), regular);

    // Another class refills, tinted with the new accent.
    MenuItemProvider::updateNoteImagesIfNeeded(
        std::make_shared<MacSystemDarkTheme>(true, DesktopAccent{colorWithHSB(0.3, 0.8, 0.8, 1), false}));
    const ImagePtr refilled = MenuItemProvider::noteImage(false, SectionType::onTheOndrix);
    EXPECT_NE(refilled, nullptr);
    const QImage pixels = refilled->render(2.0);
    const QColor centre = pixels.pixelColor(14, 14);
    EXPECT_NEAR(centre.hueF(), 0.3, 0.02);  // the filled dot in the new accent
}
