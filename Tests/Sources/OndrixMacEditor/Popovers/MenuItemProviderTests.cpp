/*
 * These tests check how notes and sidebar items become menu items and where their icons come from.
 * Note icons are kept in a cache shared by the whole class: updateNoteImagesIfNeeded fills it for
 * a theme and noteImage only reads from it. The first test therefore expects an empty cache and
 * must run before anything else in the process fills it. The other tests build sidebar items or
 * notes and look at the titles, payloads, fonts, states and icons derived from them.
 */
#include <gtest/gtest.h>

#include "OndrixMacEditor/Popovers/MenuItemProvider.h"
#include "OndrixMacEditor/Themes/MacSystemDarkTheme.h"
#include "OndrixMacEditor/Themes/MacSystemLightTheme.h"
#include "Sources/OndrixMacEditor/Themes/ThemeTestSupport.h"
#include "StyleKit/Graphics/ColorOperations.h"

using namespace ondrix;

TEST(MenuItemProvider, NoteIconsAreFilledTogetherOnlyWhenTheThemeChanged) {
    themetests::ScratchPreferences preferences;
    // Reading never fills the cache, so a caller that skips the update gets null.
    EXPECT_EQ(MenuItemProvider::noteImage(false, SectionType::regular), nullptr);  // before the first fill

    const auto purple = std::make_shared<MacSystemLightTheme>(true, DesktopAccent{colorWithHSB(0.78, 0.7, 0.8, 1), false});
    MenuItemProvider::updateNoteImagesIfNeeded(purple);
    const ImagePtr regular = MenuItemProvider::noteImage(false, SectionType::regular);
    ASSERT_NE(regular, nullptr);
    EXPECT_EQ(regular->size(), QSizeF(14, 14));
    EXPECT_FALSE(regular->isTemplate());
    // One update must provide all four combinations of completion and section type.
    for (const bool completed : {false, true}) {
        for (const SectionType type : {SectionType::onTheOndrix, SectionType::regular})
            EXPECT_NE(MenuItemProvider::noteImage(completed, type), nullptr);
    }
    // The completed and the open icon must be different images, not one image stored under both
    // keys.
    EXPECT_NE(MenuItemProvider::noteImage(true, SectionType::regular), MenuItemProvider::noteImage(false, SectionType::regular));

    // A new theme object with the same accent, class and backgrounds: no refill.
    MenuItemProvider::updateNoteImagesIfNeeded(
        std::make_shared<MacSystemLightTheme>(true, DesktopAccent{colorWithHSB(0.78, 0.7, 0.8, 1), false}));
    // The same pointer as before shows that the cached icon was kept; a refill would have made a
    // new image.
    EXPECT_EQ(MenuItemProvider::noteImage(false, SectionType::regular), regular);

    // Another class refills, tinted with the new accent.
    MenuItemProvider::updateNoteImagesIfNeeded(
        std::make_shared<MacSystemDarkTheme>(true, DesktopAccent{colorWithHSB(0.3, 0.8, 0.8, 1), false}));
    const ImagePtr refilled = MenuItemProvider::noteImage(false, SectionType::onTheOndrix);
    EXPECT_NE(refilled, nullptr);
    // At scale 2 the 14-point icon is 28 pixels wide, so (14, 14) is its middle.
    const QImage pixels = refilled->render(2.0);
    const QColor centre = pixels.pixelColor(14, 14);
    // Only the hue is compared, with some slack for the rounding of colour channels. The light
    // theme's accent had hue 0.78, so an icon left from the first fill would fail here.
    EXPECT_NEAR(centre.hueF(), 0.3, 0.02);  // the filled dot in the new accent
}

#include "DataSources/Sidebar/SidebarItem.h"
#include "LibraryManager/Components/BucketManager/StoreManager.h"
#include "Models/Section.h"
#include "OndrixMacEditor/Popovers/MenuItem.h"
#include "OndrixMacEditor/Popovers/SidebarItemIcons.h"
#include "OndrixMacEditor/SidebarColorName.h"

TEST(MenuItemProvider, SidebarItemsGiveTitlesIconsAndIdentifiers) {
    auto archive = SidebarItem::archiveForCategory(nullptr);
    // Without children the title carries no count.
    EXPECT_EQ(MenuItemProvider::menuTitle(*archive), QStringLiteral("Archive"));
    auto archived = SidebarItem::create();
    auto hidden = SidebarItem::create();
    hidden->setIsHidden(true);
    // Two children are set but one of them is hidden, so the count in the title is 1.
    archive->setChildren({archived, hidden});
    EXPECT_EQ(MenuItemProvider::menuTitle(*archive), QStringLiteral("Archive (1)"));  // visible children only
    // An item without a title still needs something readable in the menu, hence the substitute.
    EXPECT_EQ(MenuItemProvider::menuTitle(*SidebarItem::create()), QStringLiteral("Untitled"));

    auto project = SidebarItem::withTitle(QStringLiteral("Garden"), QStringLiteral("P"), QStringLiteral("sidebarIconRibbon"), nullptr);
    const auto item = MenuItemProvider::menuItem(*project, nullptr, std::nullopt);
    // The payload is the item's identifier, not its title, so an action can find the item again
    // even if titles repeat.
    EXPECT_EQ(std::any_cast<QString>(item->representedObject), QStringLiteral("P"));
    EXPECT_EQ(item->attributedTitle()->font->pointSizeF(), 13);
    EXPECT_TRUE(item->image);

    const auto header = MenuItemProvider::headerMenuItem(*project, nullptr, std::nullopt);
    // A header keeps its text in the attributed title alone. Code that reads the plain title of a
    // header gets an empty string.
    EXPECT_TRUE(header->title.isEmpty());
    EXPECT_EQ(header->attributedTitle()->string, QStringLiteral("Garden"));
    EXPECT_TRUE(header->state.testFlag(MenuItem::StateFlag::disabled));
    EXPECT_FALSE(header->image);  // only an archive header shows its icon
    EXPECT_TRUE(MenuItemProvider::headerMenuItem(*archive, nullptr, std::nullopt)->image);

    // The second argument is the font size in points; ordinary items use 13.
    const auto placeholder = MenuItemProvider::placeholderMenuItem(QStringLiteral("Nothing"), 16);
    EXPECT_EQ(placeholder->attributedTitle()->font->pointSizeF(), 16);
    // The whole state is compared, so disabled must be the only flag set.
    EXPECT_EQ(placeholder->state, MenuItem::State(MenuItem::StateFlag::disabled));
}

TEST(MenuItemProvider, NotesAreCutToFiftyCharactersAndTemplatesShowTheirName) {
    Section note;
    note.setTitle(QString(60, QLatin1Char('a')));
    const auto item = MenuItemProvider::menuItem(note, QStringLiteral("Garden"), nullptr, QStringLiteral("pick:"));
    // The 60 characters are cut to the first 50 and an ellipsis is added, so the title has 51 in
    // all.
    EXPECT_EQ(item->title, QString(50, QLatin1Char('a')) + QChar(0x2026));
    EXPECT_EQ(item->toolTip, QStringLiteral("Garden"));
    // The payload is the note's identifier, which the cut does not affect.
    EXPECT_EQ(std::any_cast<QString>(item->representedObject), note.identifier());
    Section templateNote;
    // Belonging to the templates store is what makes the menu show the template identifier; this
    // note was given no title of its own.
    templateNote.setStoreIdentifier(StoreManager::templatesStoreIdentifier());
    templateNote.setTemplateIdentifier(QStringLiteral("Weekly review"));
    EXPECT_EQ(MenuItemProvider::menuItem(templateNote, std::nullopt, nullptr, std::nullopt)->title, QStringLiteral("Weekly review"));
}

TEST(SidebarItemIcons, TintsFollowColourNamesAndHexAndFallBack) {
    EXPECT_EQ(sidebarColorNameFromRawValue(QStringLiteral("iCalRed")), SidebarColorName::iCalRed);
    // Names must match in full: "Red" is not accepted as short for "iCalRed". Hex strings are
    // understood by sidebarColor, and any text that is neither yields no colour.
    EXPECT_EQ(sidebarColorNameFromRawValue(QStringLiteral("Red")), std::nullopt);
    EXPECT_EQ(sidebarColor(QStringLiteral("#ff0000")), Color(1, 0, 0, 1));
    EXPECT_EQ(sidebarColor(QStringLiteral("no colour")), std::nullopt);

    // An unknown artwork name gives no icon at all, whereas an unusable colour below only costs
    // the tint.
    auto unknown = SidebarItem::withTitle(QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("noSuchArtwork"), nullptr);
    EXPECT_FALSE(SidebarItemIcons::themedIcon(*unknown));
    auto plain = SidebarItem::withTitle(QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("sidebarIconTrash"), nullptr);
    EXPECT_TRUE(SidebarItemIcons::themedIcon(*plain));
    plain->setColor(QStringLiteral("not a colour"));
    EXPECT_TRUE(SidebarItemIcons::themedIcon(*plain));  // untinted, still there

    // No artwork name is set here: for a document, menuIcon still produces an icon, 16 points
    // square.
    auto project = SidebarItem::create();
    project->setType(SidebarItemType::plain(SidebarItemType::Kind::document));
    project->setIconParameter(3);
    const ImagePtr icon = SidebarItemIcons::menuIcon(*project);  // no category: category red
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->size(), QSizeF(16, 16));
}
