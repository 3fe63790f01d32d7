/*
 * Checks the colours a theme derives: the tints of an accent colour, and the defaults that Theme
 * builds from the colours its subclass supplies. PlainTheme supplies sources that are easy to tell
 * apart, and its dark variant overrides one of them to show that the derived colours follow.
 * Computed colours are mostly compared channel by channel with a tolerance, those passed through
 * unchanged by equality.
 */
#include <gtest/gtest.h>
#include "TextTransformation/ScreenStyleSheets/Theme.h"

using namespace ondrix;
using platform::Color;

namespace {

// The sources must all differ, the accent given by the test included: the pairwise comparison in
// the last test tells by this that no two defaults read the same one.
class PlainTheme : public Theme {
public:
    explicit PlainTheme(Color accent) : m_accent(accent) {}
    Color accentColor() const override { return m_accent; }
    Color backgroundColor() const override { return Color::white(); }
    Color controlBackgroundColor() const override { return Color::withWhite(0.9); }
    Color textColor() const override { return Color::black(); }
    Color secondaryTextColor() const override { return Color::withWhite(0.4); }
    Color tertiaryTextColor() const override { return Color::withWhite(0.5); }
    Color disabledTextColor() const override { return Color::withWhite(0.7); }
    Color headerTextColor() const override { return Color::withWhite(0.2); }
    Color selectionColor() const override { return Color::deviceRGB(0, 0, 1); }

private:
    Color m_accent;
};

// A theme that changes one source: what follows from it changes too.
class DarkBackgroundTheme final : public PlainTheme {
public:
    using PlainTheme::PlainTheme;
    Color backgroundColor() const override { return Color::withWhite(0.1); }
};

// Blending and hue conversion leave rounding errors in the doubles, so exact equality would fail
// on correct colours.
void expectNear(const Color &actual, const Color &expected) {
    EXPECT_NEAR(actual.red(), expected.red(), 1e-9);
    EXPECT_NEAR(actual.green(), expected.green(), 1e-9);
    EXPECT_NEAR(actual.blue(), expected.blue(), 1e-9);
    EXPECT_NEAR(actual.alpha(), expected.alpha(), 1e-9);
}

} // namespace

TEST(ThemeTests, AccentTints) {
    const Color saturated = colorWithHue(0.6, 1, 0.8, 1);
    const HueSaturationBrightness background = hueSaturationBrightness(backgroundTint(saturated));
    // The tint keeps the hue, thins the saturation to 0.04 and goes to full brightness.
    EXPECT_NEAR(background.saturation, 0.04, 1e-9);
    EXPECT_NEAR(background.brightness, 1, 1e-9);
    EXPECT_NEAR(background.hue, 0.6, 1e-9);
    const HueSaturationBrightness border = hueSaturationBrightness(borderTint(saturated));
    EXPECT_NEAR(border.saturation, 0.36, 1e-9);
    EXPECT_NEAR(border.brightness, 1, 1e-9); // 0.8 × 1.3, limited

    // Grey has no saturation, so its tints are fixed greys, and opaque ones: the alpha of 0.3 is
    // dropped.
    const Color grey = Color::withWhite(0.5, 0.3);
    expectNear(backgroundTint(grey), Color::withWhite(0.97, 1));
    expectNear(borderTint(grey), Color::withWhite(0.8, 1));
    // Below the limit the factor shows: 0.5 × 1.3 = 0.65. Unlike grey, a coloured accent keeps its
    // alpha.
    EXPECT_NEAR(hueSaturationBrightness(borderTint(colorWithHue(0.1, 0.5, 0.5, 0.5))).brightness, 0.65, 1e-9);
    EXPECT_EQ(borderTint(colorWithHue(0.1, 0.5, 0.5, 0.5)).alpha(), 0.5);
}

TEST(ThemeTests, DefaultsFollowTheThemesOwnColours) {
    const PlainTheme theme(Color::deviceRGB(0.2, 0.4, 0.6));
    // Hover goes a tenth of the way to white, 0.2 + 0.1 × 0.8 = 0.28; pressed goes a tenth of the
    // way to black, 0.2 × 0.9 = 0.18.
    expectNear(theme.accentColorOnHover(), Color::deviceRGB(0.28, 0.46, 0.64));
    expectNear(theme.accentColorOnPressed(), Color::deviceRGB(0.18, 0.36, 0.54));
    expectNear(theme.infoBadgeHoverColor(), theme.accentColorOnHover());
    EXPECT_EQ(theme.infoBadgeColor(), theme.accentColor());
    EXPECT_EQ(theme.sectionListItemSearchMatchColor(true), Color::deviceRGB(1, 0.91, 0.05, 1));
    EXPECT_EQ(theme.sectionListItemSearchMatchColor(false), Color::deviceRGB(1, 0.98, 0.66, 1));
    EXPECT_EQ(theme.popUpButtonBackgroundColor().alpha(), 0);

    const DarkBackgroundTheme dark(Color::deviceRGB(0.2, 0.4, 0.6));
    // The badge text takes the background colour, so overriding that one method changes it
    // together with the list and inspector backgrounds.
    EXPECT_EQ(dark.infoBadgeTextColor(), Color::withWhite(0.1));
    EXPECT_EQ(dark.sectionListBackgroundColor(), dark.infoBadgeTextColor());
    EXPECT_EQ(dark.inspectorBackgroundColor(), dark.infoBadgeTextColor());
    // The nine sources are nine different colours of the theme.
    const QList<Color> sourced{theme.infoBadgeTextColor(),     theme.dateFilterTextColor(),
                               theme.inspectorHeaderTextColor(), theme.inspectorHeaderHoverImageColor(),
                               theme.menuItemTextColor(),       theme.menuItemLabelColor(),
                               theme.menuItemDisabledColor(),   theme.calendarHighlightColor(),
                               theme.calendarTextFieldBackgroundColor()};
    // Compares each of the 36 pairs once; the indexes in the message name the two defaults that
    // coincide.
    for (qsizetype a = 0; a < sourced.size(); ++a)
        for (qsizetype b = a + 1; b < sourced.size(); ++b)
            EXPECT_FALSE(sourced.at(a) == sourced.at(b)) << a << " " << b;
}
