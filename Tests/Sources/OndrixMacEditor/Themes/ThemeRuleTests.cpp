#include <gtest/gtest.h>

#include "LibraryManager/Preferences/Preferences.h"
#include "OndrixMacEditor/Themes/MacOndrixDarkTheme.h"
#include "OndrixMacEditor/Themes/MacOndrixLightTheme.h"
#include "OndrixMacEditor/Themes/MacPrintTheme.h"
#include "OndrixMacEditor/Themes/MacSystemDarkTheme.h"
#include "OndrixMacEditor/Themes/MacSystemLightTheme.h"
#include "OndrixMacEditor/Themes/ThemeColors.h"
#include "OndrixMacEditor/Themes/ThemePreferenceKeys.h"
#include "Sources/OndrixMacEditor/Themes/ThemeTestSupport.h"
#include "StyleKit/StyleKit.h"
#include "StyleKit/StyleKitCache.h"

using namespace ondrix;
using namespace ondrix::ThemeColors;
using namespace themetests;

namespace {

const Color purple = colorWithHSB(0.78, 0.7, 0.8, 1.0);
const Color blue = colorWithHSB(0.6, 0.85, 0.95, 1.0);

DesktopAccent accentOf(const Color &color, bool graphite = false) { return DesktopAccent{color, graphite}; }

#define EXPECT_COLOR(actual, expected) \
    EXPECT_TRUE(sameColor((actual), (expected))) << #actual << " = " << describe(actual) << ", wanted " << describe(expected)

} // namespace

TEST(ThemeRules, GraphiteTintTurnsTheAccentGreyUnlessThePreferenceKeepsIt) {
    ScratchPreferences preferences;
    const DesktopAccent graphite = accentOf(StyleKit::accentColor(), true);
    EXPECT_COLOR(MacOndrixLightTheme(graphite).accentColor(), white(120));
    EXPECT_COLOR(MacOndrixDarkTheme(graphite).accentColor(), white(120));
    EXPECT_COLOR(MacSystemLightTheme(true, graphite).accentColor(), white(120));
    EXPECT_COLOR(MacOndrixLightTheme(accentOf(StyleKit::accentColor())).accentColor(), StyleKit::accentColor());

    Preferences::set(true, ThemePreferenceKeys::useOrangeUnderGraphite());
    EXPECT_COLOR(MacOndrixLightTheme(graphite).accentColor(), StyleKit::accentColor());
    EXPECT_COLOR(MacPrintTheme(graphite).accentColor(), StyleKit::accentColor());
}

TEST(ThemeRules, PreferencesAreReadOncePerTheme) {
    ScratchPreferences preferences;
    const MacOndrixLightTheme theme(accentOf(StyleKit::accentColor(), true));
    EXPECT_COLOR(theme.accentColor(), white(120));
    Preferences::set(true, ThemePreferenceKeys::useOrangeUnderGraphite());
    EXPECT_COLOR(theme.accentColor(), white(120));
    EXPECT_COLOR(MacOndrixLightTheme(accentOf(StyleKit::accentColor(), true)).accentColor(), StyleKit::accentColor());
}

TEST(ThemeRules, DesktopAccentIsFollowedUnlessItIsTheApplicationsOwn) {
    ScratchPreferences preferences;
    EXPECT_COLOR(MacSystemLightTheme(true, accentOf(purple)).accentColor(), purple);
    EXPECT_COLOR(MacSystemDarkTheme(true, accentOf(purple)).accentColor(), purple);
    // A desktop accent within the hue tolerance of the application's own
    // accent counts as the application's.
    const Color nearlyOwn = modify(StyleKit::accentColor(), hueComponent(StyleKit::accentColor()) + 0.005, 0.2, 0.3, std::nullopt);
    EXPECT_COLOR(MacSystemLightTheme(true, accentOf(nearlyOwn)).accentColor(), StyleKit::accentColor());
}

TEST(ThemeRules, AccentDerivedDefaults) {
    ScratchPreferences preferences;
    const MacSystemLightTheme theme(true, accentOf(purple));
    EXPECT_COLOR(theme.accentBackgroundColor(), colorWithHSB(hueComponent(purple), 0.7 * 0.04, 1.0, 1.0));
    EXPECT_COLOR(theme.accentBorderColor(), colorWithHSB(hueComponent(purple), 0.7 * 0.36, 1.0, 1.0));
    EXPECT_COLOR(theme.accentColorOnHover(), blendedColor(purple, 0.1, SystemColor::white));
    EXPECT_COLOR(theme.accentColorOnPressed(), blendedColor(purple, 0.1, SystemColor::black));
    // A grey accent has no saturation to keep.
    const MacSystemLightTheme grey(true, accentOf(white(128)));
    EXPECT_COLOR(grey.accentBackgroundColor(), whiteFraction(0.97));
    EXPECT_COLOR(grey.accentBorderColor(), whiteFraction(0.8));
    EXPECT_COLOR(theme.sectionListItemSearchMatchColor(true), Color(1, 0.91, 0.05));
    EXPECT_COLOR(theme.sectionListItemSearchMatchColor(false), Color(1, 0.98, 0.66));
    EXPECT_COLOR(theme.menuItemTextColor(), theme.popoverTextColor());
    EXPECT_COLOR(theme.dateFilterTextColor(), theme.tertiaryTextColor());
}

TEST(ThemeRules, LightThemeWithTranslucentBackgrounds) {
    ScratchPreferences preferences;
    const MacSystemLightTheme with(true), without(false);
    EXPECT_COLOR(with.controlBackgroundColor(true), transparent);
    EXPECT_COLOR(with.controlBackgroundColor(false), transparent);
    EXPECT_COLOR(without.controlBackgroundColor(false), white(250));
    // The inspector stays opaque while the control background turns transparent.
    EXPECT_COLOR(with.inspectorControlBackgroundColor(), rgb(245, 246, 248));
    EXPECT_COLOR(*with.inspectorSectionBackgroundColor(), rgb(245, 246, 248));
    EXPECT_COLOR(with.tertiaryTextColor(), systemColor(SystemColorName::secondaryLabel, false));
    EXPECT_COLOR(without.tertiaryTextColor(), rgb(136, 138, 140));
    EXPECT_COLOR(with.strongTextColor(), systemColor(SystemColorName::controlText, false));
    EXPECT_COLOR(without.strongTextColor(), SystemColor::black);
}

TEST(ThemeRules, DarkThemeWithTranslucentBackgrounds) {
    ScratchPreferences preferences;
    const MacSystemDarkTheme theme(true, accentOf(blue));
    const auto sys = [](SystemColorName name) { return systemColor(name, true); };
    EXPECT_COLOR(theme.controlBackgroundColor(true), transparent);
    EXPECT_COLOR(theme.popoverBackgroundColor(), transparent);
    EXPECT_FALSE(theme.inspectorSectionBackgroundColor().has_value());
    EXPECT_COLOR(theme.textColor(), sys(SystemColorName::label));
    EXPECT_COLOR(theme.dimmedAccentColor(), withAlpha(sys(SystemColorName::label), 0.5));
    EXPECT_COLOR(theme.backgroundColor(), sys(SystemColorName::controlBackground));
    EXPECT_COLOR(theme.windowBackgroundColor(), sys(SystemColorName::windowBackground));
    EXPECT_COLOR(theme.sheetBackgroundColor(), sys(SystemColorName::underPageBackground));
    EXPECT_COLOR(theme.linkColor(), sys(SystemColorName::link));
    EXPECT_COLOR(theme.sectionListItemBackgroundColor(true), sys(SystemColorName::underPageBackground));
    EXPECT_COLOR(theme.toolbarBackgroundColor(), sys(SystemColorName::grid));
    EXPECT_EQ(theme.appearance(), AppearanceName::darkAqua);
    EXPECT_EQ(theme.vibrantAppearance(), AppearanceName::darkAqua);
}

TEST(ThemeRules, DarkThemeWithoutTranslucentBackgroundsTintsGreysWithANonBlueAccent) {
    ScratchPreferences preferences;
    const MacSystemDarkTheme tinted(false, accentOf(purple));
    const auto tint = [](double s, double b) { return modify(purple, std::nullopt, s, b, std::nullopt); };
    EXPECT_COLOR(tinted.backgroundColor(), tint(0.07, 0.16));
    EXPECT_COLOR(tinted.tokenTextColor(), tint(0.07, 0.16));
    EXPECT_COLOR(tinted.secondaryTextColor(), tint(0.03, 0.55));
    EXPECT_COLOR(tinted.controlBackgroundColor(true), tint(0.09, 0.25));
    EXPECT_COLOR(tinted.windowBackgroundColor(), tint(0.09, 0.25));
    EXPECT_COLOR(tinted.selectionColor(true), withAlpha(tint(0.05, 0.39), 0.9));
    EXPECT_COLOR(tinted.menuItemHighlightColor(), withAlpha(tint(0.05, 0.35), 0.9));
    EXPECT_COLOR(tinted.menuItemSelectedBackgroundColor(), tint(0.05, 0.22));
    EXPECT_COLOR(*tinted.inspectorSectionBackgroundColor(), tint(0.07, 0.16));
    EXPECT_COLOR(tinted.textColor(), white(221));
    EXPECT_COLOR(tinted.dateFilterBackgroundColor(true), purple);

    // With a blue accent the greys stay neutral.
    const MacSystemDarkTheme neutral(false, accentOf(blue));
    EXPECT_COLOR(neutral.backgroundColor(), rgb(39, 40, 42));
    EXPECT_COLOR(neutral.secondaryTextColor(), rgb(136, 138, 140));
    EXPECT_COLOR(neutral.controlBackgroundColor(true), rgb(58, 61, 64));
    EXPECT_COLOR(neutral.controlBackgroundColor(false), rgb(56, 56, 56));
    EXPECT_COLOR(neutral.selectionColor(true), rgb(97, 98, 100));
    EXPECT_COLOR(neutral.sheetBackgroundColor(), rgb(53, 54, 56));
    EXPECT_COLOR(neutral.sectionListHeaderBackgroundColor(), withAlpha(rgb(58, 61, 64), 0.96));
}

TEST(ThemeRules, CalendarDayOfAGreyAccentIsBlack) {
    ScratchPreferences preferences;
    EXPECT_COLOR(MacSystemDarkTheme(false, accentOf(white(128))).calendarDayBackgroundColor(true), SystemColor::black);
    EXPECT_COLOR(MacSystemDarkTheme(false, accentOf(purple)).calendarDayBackgroundColor(true),
                 systemColor(SystemColorName::windowBackground, true));
}

TEST(ThemeRules, AppearancesAndFilters) {
    ScratchPreferences preferences;
    EXPECT_EQ(MacOndrixDarkTheme().appearance(), AppearanceName::aqua);
    EXPECT_EQ(MacOndrixDarkTheme().vibrantAppearance(), AppearanceName::vibrantDark);
    EXPECT_EQ(MacOndrixDarkTheme().scrollerKnobStyle(), ScrollerKnobStyle::light);
    EXPECT_EQ(MacOndrixLightTheme().scrollerKnobStyle(), ScrollerKnobStyle::dark);
    const MacOndrixLightTheme light;
    const auto first = light.imageInversionFilter();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->name, QStringLiteral("CIColorInvert"));
    EXPECT_NE(first, light.imageInversionFilter());  // a new filter on every call
    EXPECT_FALSE(MacOndrixDarkTheme().imageInversionFilter());
    EXPECT_TRUE(MacOndrixDarkTheme().drawAttachmentsWithDarkAppearance());
}

TEST(ThemedImages, DarkThemesUseTheDarkSiblingWhereOneExists) {
    ScratchPreferences preferences;
    const MacOndrixDarkTheme dark;
    const MacOndrixLightTheme light;
    EXPECT_EQ(dark.themedImage(StyleKitImage::clearButton), StyleKitImage(StyleKitImage::clearButton_dark));
    EXPECT_EQ(dark.themedImage(StyleKitImage::searchButton), StyleKitImage(StyleKitImage::searchButton));
    EXPECT_EQ(light.themedImage(StyleKitImage::clearButton), StyleKitImage(StyleKitImage::clearButton));
    EXPECT_FALSE(dark.image(QStringLiteral("no such image")).has_value());
}

TEST(ThemedImages, RestingGlyphsAreCachedAndAnimationFramesAreNot) {
    ScratchPreferences preferences;
    StyleKitCache::shared().images.clear();
    const MacSystemLightTheme theme(true);
    const ImagePtr project = theme.imageOfProject(Color(1, 0, 0), true, 3);
    EXPECT_EQ(theme.imageOfProject(Color(1, 0, 0), true, 3), project);
    EXPECT_NE(theme.imageOfProject(Color(0, 1, 0), true, 3), project);
    EXPECT_TRUE(StyleKitCache::shared().images.contains(QStringLiteral("theme_light_imageOfProject_3_true_1.0_0.0_0.0")));

    const ImagePtr resting = theme.imageOfIconToday(0, 1, 0.3, 1, 0);
    EXPECT_EQ(theme.imageOfIconToday(0, 1, 0.7, 1, 0), resting);  // inner ring does not matter at rest
    EXPECT_NE(theme.imageOfIconToday(0.5, 1, 1, 1, 0.5), theme.imageOfIconToday(0.5, 1, 1, 1, 0.5));

    const ImagePtr dot = theme.imageOfUpcomingDot(1, 0, 0.85, 0, 0, 0);
    EXPECT_EQ(theme.imageOfUpcomingDot(1, 0, 0.85, 0, 0, 0), dot);
    EXPECT_TRUE(StyleKitCache::shared().images.contains(QStringLiteral("theme_imageOfUpcomingDot_1.0_0.0_0.85_0.0_0.0_0.0")));
    // The completed note icons lie outside the cached values.
    EXPECT_NE(theme.imageOfUpcomingDot(0, 0, 0, 0.9, 0, 0), theme.imageOfUpcomingDot(0, 0, 0, 0.9, 0, 0));

    const MacSystemDarkTheme dark(true);
    EXPECT_NE(dark.imageOfIconTrash(0, 0), theme.imageOfIconTrash(0, 0));
    EXPECT_TRUE(StyleKitCache::shared().images.contains(QStringLiteral("theme_dark_imageOfIconTrash")));
    EXPECT_EQ(theme.imageOfLinkedMultipleNotesSelected()->size(), QSizeF(20, 16));
    StyleKitCache::shared().images.clear();
}

TEST(ThemedImages, TintedButtonsTakeTheirColourOnTheGlyphOnly) {
    ScratchPreferences preferences;
    const MacSystemLightTheme theme(true, accentOf(purple));
    const QImage plus = theme.plusButtonImage()->render(2.0);
    ASSERT_EQ(plus.size(), QSize(52, 52));
    int tinted = 0, clear = 0;
    for (int y = 0; y < plus.height(); ++y) {
        for (int x = 0; x < plus.width(); ++x) {
            const QColor pixel = QColor::fromRgba(plus.pixel(x, y));
            if (pixel.alpha() == 0) {
                ++clear;
            } else if (pixel.alpha() == 255) {
                ++tinted;
                EXPECT_NEAR(pixel.hueF(), hueComponent(purple), 0.02);
            }
        }
    }
    EXPECT_GT(tinted, 20);
    EXPECT_GT(clear, 20);
}

namespace {

// A theme that gives its own value for one source colour.
class DarkBackgroundLightTheme final : public MacOndrixLightTheme {
public:
    using MacOndrixLightTheme::MacOndrixLightTheme;
    [[nodiscard]] Color backgroundColor() const override { return whiteFraction(0.1); }
};

} // namespace

TEST(ThemeRules, DefaultsFollowTheThemesOwnColours) {
    ScratchPreferences preferences;
    const MacOndrixLightTheme theme;
    EXPECT_COLOR(theme.infoBadgeColor(), theme.accentColor());
    EXPECT_COLOR(theme.infoBadgeHoverColor(), theme.accentColorOnHover());
    EXPECT_COLOR(theme.infoBadgePressedColor(), theme.accentColorOnPressed());
    EXPECT_EQ(theme.popUpButtonBackgroundColor().alpha(), 0);

    const DarkBackgroundLightTheme dark;
    EXPECT_COLOR(dark.infoBadgeTextColor(), whiteFraction(0.1));
    EXPECT_COLOR(dark.sectionListBackgroundColor(), dark.infoBadgeTextColor());
    EXPECT_COLOR(dark.inspectorBackgroundColor(), dark.infoBadgeTextColor());
    EXPECT_COLOR(dark.attachmentContainerBackgroundColor(), whiteFraction(0.1));

    // Each default names one other colour of the theme, and the nine
    // sources are nine different members.
    const QList<std::pair<Color, Color>> sourced{
        {theme.infoBadgeTextColor(), theme.backgroundColor()},
        {theme.dateFilterTextColor(), theme.tertiaryTextColor()},
        {theme.inspectorHeaderTextColor(), theme.secondaryLabelColor()},
        {theme.inspectorHeaderHoverImageColor(), theme.inspectorHeaderHoverTextColor()},
        {theme.menuItemTextColor(), theme.popoverTextColor()},
        {theme.menuItemLabelColor(), theme.popoverLabelColor()},
        {theme.menuItemDisabledColor(), theme.disabledTextColor()},
        {theme.calendarHighlightColor(), theme.popoverHighlightColor()},
        {theme.calendarTextFieldBackgroundColor(), theme.textFieldBackgroundColor()},
    };
    for (qsizetype row = 0; row < sourced.size(); ++row)
        EXPECT_COLOR(sourced.at(row).first, sourced.at(row).second) << "row " << row;
}
