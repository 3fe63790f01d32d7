/*
 * Checks the colour arithmetic behind themes: the light background and border tints made from an
 * accent colour, and the blending of two colours. Tints of saturated accents are read back as hue,
 * saturation and brightness, greys and blends as components.
 */
#include <gtest/gtest.h>
#include "TextTransformation/ScreenStyleSheets/Theme.h"

using namespace ondrix;
using orvex::Color;

namespace {

// Compares with a small tolerance because conversions between colour models round. The
// expectations are non-fatal, so one run reports each component that differs.
void expectNear(const Color &actual, const Color &expected) {
    EXPECT_NEAR(actual.red(), expected.red(), 1e-9);
    EXPECT_NEAR(actual.green(), expected.green(), 1e-9);
    EXPECT_NEAR(actual.blue(), expected.blue(), 1e-9);
    EXPECT_NEAR(actual.alpha(), expected.alpha(), 1e-9);
}

} // namespace

// The defaults of a whole theme are checked on the editor's real themes;
// here the tint rules they are built from.
TEST(ThemeTests, AccentTints) {
    // Full saturation shows the scaling directly: 1 becomes 0.04 for the background and 0.36 for
    // the border.
    const Color saturated = colorWithHue(0.6, 1, 0.8, 1);
    const HueSaturationBrightness background = hueSaturationBrightness(backgroundTint(saturated));
    EXPECT_NEAR(background.saturation, 0.04, 1e-9);
    EXPECT_NEAR(background.brightness, 1, 1e-9);
    EXPECT_NEAR(background.hue, 0.6, 1e-9);
    const HueSaturationBrightness border = hueSaturationBrightness(borderTint(saturated));
    EXPECT_NEAR(border.saturation, 0.36, 1e-9);
    EXPECT_NEAR(border.brightness, 1, 1e-9); // 0.8 × 1.3, limited

    // Without saturation the tints are fixed greys and opaque, although the accent's alpha is 0.3.
    const Color grey(0.5, 0.5, 0.5, 0.3);
    expectNear(backgroundTint(grey), Color(0.97, 0.97, 0.97, 1));
    expectNear(borderTint(grey), Color(0.8, 0.8, 0.8, 1));
    // Below the limit the factor shows: 0.5 × 1.3 = 0.65. Unlike with grey, the alpha of 0.5 is
    // kept.
    EXPECT_NEAR(hueSaturationBrightness(borderTint(colorWithHue(0.1, 0.5, 0.5, 0.5))).brightness, 0.65, 1e-9);
    EXPECT_EQ(borderTint(colorWithHue(0.1, 0.5, 0.5, 0.5)).alpha(), 0.5);
}

TEST(ThemeTests, BlendingMovesEveryComponentTowardsTheOther) {
    // Each component covers a tenth of its distance: red goes from 0.2 to 0.2 + 0.1 × 0.8 = 0.28.
    expectNear(blended(Color(0.2, 0.4, 0.6, 1), 0.1, Color(1, 1, 1, 1)), Color(0.28, 0.46, 0.64, 1));
    expectNear(blended(Color(0.2, 0.4, 0.6, 1), 0.1, Color(0, 0, 0, 1)), Color(0.18, 0.36, 0.54, 1));
    // Fractions outside 0…1 are limited.
    expectNear(blended(Color(0.2, 0.4, 0.6, 1), 2, Color(0, 0, 0, 0)), Color(0, 0, 0, 0));
}
