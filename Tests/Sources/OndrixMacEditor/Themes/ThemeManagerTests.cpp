/*
 * Runs ThemeManager against a fake desktop and checks which theme class it installs, when it emits
 * themeChange and when it empties the StyleKit image cache. A typical test sets the desktop and
 * stored preference, builds a manager, then alters the fake, emits one of its signals and drains
 * the event loop before looking at the outcome. Other tests call updateTheme directly, and the
 * last one calls the static comparison themeDiffers without a manager. The cache is reached
 * through a shared instance, so entries put there can outlive the test that added them.
 */
#include <QCoreApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "LibraryManager/Preferences/Preferences.h"
#include "OndrixMacEditor/Themes/MacOndrixLightTheme.h"
#include "OndrixMacEditor/Themes/MacSystemDarkTheme.h"
#include "OndrixMacEditor/Themes/MacSystemLightTheme.h"
#include "OndrixMacEditor/Themes/ThemeManager.h"
#include "OndrixMacEditor/Themes/ThemePreferenceKeys.h"
#include "Sources/OndrixMacEditor/Themes/ThemeTestSupport.h"
#include "StyleKit/StyleKitCache.h"

using namespace ondrix;
using namespace themetests;

namespace {

// GoogleTest builds a new fixture for each test, so edits to the fake desktop never carry over to
// the next one.
class ThemeManagerTests : public ::testing::Test {
protected:
    // Call this before building the manager, so that its first theme already reflects the stored
    // value.
    void setAppearancePreference(const char *value) {
        Preferences::set(QString::fromLatin1(value), ThemePreferenceKeys::appearancePreference());
    }
    /// Lets the manager handle the desktop's queued change signals.
    static void settle() { QCoreApplication::processEvents(); }

    ScratchPreferences preferences;
    // The manager is handed this same object, which is how a later edit to its fields reaches a
    // manager that already exists.
    std::shared_ptr<FakeSystemAppearance> desktop = std::make_shared<FakeSystemAppearance>();
};

// Tests for the exact dynamic type: a class derived from T gives false, and so does a null theme.
template <typename T>
bool isA(const std::shared_ptr<const MacTheme> &theme) {
    if (!theme)
        return false;
    // typeid must be applied to the theme object itself; applied to the pointer it would report
    // the shared_ptr type.
    const MacTheme &value = *theme;
    return typeid(value) == typeid(T);
}

} // namespace

TEST_F(ThemeManagerTests, FirstThemeFollowsTheDesktopSilentlyAndEmptiesTheCache) {
    desktop->dark = true;
    // A null value is enough, because the check below looks only for the key.
    StyleKitCache::shared().images.insert(QStringLiteral("stale"), nullptr);
    ThemeManager manager(desktop);
    EXPECT_TRUE(isA<MacSystemDarkTheme>(manager.theme()));
    EXPECT_TRUE(manager.theme()->useBackgroundMaterials());
    EXPECT_EQ(manager.lastUsedAccentColor(), manager.theme()->accentColor());
    EXPECT_FALSE(StyleKitCache::shared().images.contains(QStringLiteral("stale")));
}

TEST_F(ThemeManagerTests, DesktopTurningDarkReplacesTheThemeAndFiresOnce) {
    ThemeManager manager(desktop);
    ASSERT_TRUE(isA<MacSystemLightTheme>(manager.theme()));
    QSignalSpy changes(&manager, &ThemeManager::themeChange);
    // Inserted after construction, since building the first theme already empties the cache.
    StyleKitCache::shared().images.insert(QStringLiteral("light artwork"), nullptr);

    desktop->dark = true;
    emit desktop->appearanceChanged();
    EXPECT_EQ(changes.count(), 0);  // handled on the next turn of the main loop
    settle();
    EXPECT_EQ(changes.count(), 1);
    EXPECT_TRUE(isA<MacSystemDarkTheme>(manager.theme()));
    EXPECT_TRUE(StyleKitCache::shared().images.isEmpty());
}

TEST_F(ThemeManagerTests, ForcedDarkFollowsTheDesktopOnlyInItsBackgrounds) {
    setAppearancePreference("dark");
    ThemeManager manager(desktop);
    ASSERT_TRUE(isA<MacSystemDarkTheme>(manager.theme()));
    EXPECT_FALSE(manager.theme()->useBackgroundMaterials());
    QSignalSpy changes(&manager, &ThemeManager::themeChange);

    desktop->dark = true;
    emit desktop->appearanceChanged();
    settle();
    // The class stays dark, but useBackgroundMaterials goes from false to true once the desktop
    // matches the forced appearance, and that alone counts as a change.
    EXPECT_EQ(changes.count(), 1);
    EXPECT_TRUE(isA<MacSystemDarkTheme>(manager.theme()));
    EXPECT_TRUE(manager.theme()->useBackgroundMaterials());
}

TEST_F(ThemeManagerTests, AColourChangeThatChangesNothingIsSilentButInstallsANewTheme) {
    ThemeManager manager(desktop);
    // Holding the old theme keeps it alive, so its address cannot be reused and the pointer
    // comparison below is reliable.
    const std::shared_ptr<const MacTheme> before = manager.theme();
    QSignalSpy changes(&manager, &ThemeManager::themeChange);
    StyleKitCache::shared().images.insert(QStringLiteral("kept"), nullptr);

    emit desktop->colorsChanged();
    settle();
    EXPECT_EQ(changes.count(), 0);
    EXPECT_NE(manager.theme(), before);
    EXPECT_TRUE(StyleKitCache::shared().images.contains(QStringLiteral("kept")));
    // The entry survived on purpose, so it is removed here to keep it out of later tests.
    StyleKitCache::shared().images.clear();
}

TEST_F(ThemeManagerTests, ANewDesktopAccentCountsAsAChange) {
    ThemeManager manager(desktop);
    QSignalSpy changes(&manager, &ThemeManager::themeChange);
    // Only the accent moves; the desktop stays light, so neither class nor materials can account
    // for the signal.
    desktop->desktopAccent.controlAccentColor = Color(0.5, 0.2, 0.8);  // purple
    emit desktop->colorsChanged();
    settle();
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(manager.lastUsedAccentColor(), Color(0.5, 0.2, 0.8));
}

TEST_F(ThemeManagerTests, AppearancePreferenceIsMatchedExactly) {
    desktop->dark = true;
    const struct {
        const char *stored;
        bool expectDarkClass;
        bool expectMaterials;
    } cases[] = {
        {"light", false, false},  // forced light on a dark desktop: no translucent backgrounds
        {"dark", true, true},
        {"system", true, true},
        {"Dark", true, true},     // not recognised: follows the desktop
        {"", true, true},
    };
    for (const auto &c : cases) {
        setAppearancePreference(c.stored);
        // A new manager per row makes each stored value take part in choosing a first theme.
        ThemeManager manager(desktop);
        EXPECT_EQ(isA<MacSystemDarkTheme>(manager.theme()), c.expectDarkClass) << c.stored;
        EXPECT_EQ(manager.theme()->useBackgroundMaterials(), c.expectMaterials) << c.stored;
    }
}

TEST_F(ThemeManagerTests, AlwaysUsingTheSystemThemeIgnoresThePreference) {
    setAppearancePreference("dark");
    ThemeManager manager(desktop);
    ASSERT_TRUE(isA<MacSystemDarkTheme>(manager.theme()));
    // The desktop is light here, so ignoring the stored "dark" must give the light class, with
    // materials because theme and desktop agree.
    manager.setAlwaysUsesSystemTheme(true);
    manager.updateTheme(true);
    EXPECT_TRUE(isA<MacSystemLightTheme>(manager.theme()));
    EXPECT_TRUE(manager.theme()->useBackgroundMaterials());
}

TEST_F(ThemeManagerTests, AVetoLeavesEverythingAsItWas) {
    ThemeManager manager(desktop);
    const std::shared_ptr<const MacTheme> before = manager.theme();
    QSignalSpy changes(&manager, &ThemeManager::themeChange);
    // Installed after construction, so a first theme exists to be kept; without the veto, the dark
    // desktop would call for a different class.
    manager.setShouldRefreshHandler([] { return false; });
    desktop->dark = true;
    manager.updateTheme(true);
    EXPECT_EQ(manager.theme(), before);
    EXPECT_EQ(changes.count(), 0);
}

TEST_F(ThemeManagerTests, ChangeTestRules) {
    const Color accent = DesktopAccent::standard().controlAccentColor;
    const MacSystemLightTheme lightWith(true), lightWithout(false);
    const MacSystemDarkTheme darkWith(true);
    const MacOndrixLightTheme plainLight;
    // The third argument is the accent recorded earlier. With none recorded, even a theme compared
    // with itself differs.
    EXPECT_TRUE(ThemeManager::themeDiffers(lightWith, &lightWith, std::nullopt));  // nothing recorded yet
    EXPECT_TRUE(ThemeManager::themeDiffers(lightWith, &lightWith, Color(0, 0, 1)));
    // From here the recorded accent is the standard one, so each result depends on the two themes:
    // first the class differs, then only the constructor flag, then nothing.
    EXPECT_TRUE(ThemeManager::themeDiffers(darkWith, &lightWith, accent));
    EXPECT_TRUE(ThemeManager::themeDiffers(lightWith, &lightWithout, accent));
    EXPECT_FALSE(ThemeManager::themeDiffers(lightWith, &lightWith, accent));
    EXPECT_FALSE(ThemeManager::themeDiffers(plainLight, &plainLight, accent));
}
