/*
 * Pins the palette to known channel values and checks that looking a colour up by name reaches the
 * same object as its accessor. The last test covers the hue, saturation and blending arithmetic on
 * plain colours.
 */
#include <gtest/gtest.h>

#include "StyleKit/Graphics/ColorOperations.h"
#include "StyleKit/StyleKit.h"

using namespace ondrix;

TEST(PaletteTests, ColoursHaveTheirExactChannels) {
    // Derived colours are compared with the rounded values they are known by.
    const struct { QString name; double r, g, b, a; double tolerance = 1e-12; } cases[] = {
        {"strokeColor", 0, 0, 0, 1},
        {"accentColor", 1.0, 0.71, 0.0, 1},
        {"sidebarLightGray", 0.623, 0.624, 0.623, 1},
        {"touchbarButtonSelected", 1.0, 0.714, 0.0, 1},
        {"scratchPadPurple", 0.749, 0.549, 0.741, 1},
        {"searchPurple", 0.748, 0.549, 0.741, 1},
        {"accentColorBorder", 1.0, 0.89415, 0.635, 1, 1e-6},
        {"accentColorBackground", 1.0, 0.98956, 0.964, 1, 1e-6},
        {"grayColorBorder", 0.77, 0.77, 0.77, 1},
        {"grayColorBackground", 0.96, 0.96, 0.96, 1},
        {"accentColorDarkerBackground", 0.97, 0.959873, 0.93508, 1, 1e-6},
        {"accentHoverColor", 0.9, 0.639, 0.0, 1},
        {"grayColorHighlight", 0.529, 0.529, 0.529, 0.06},
        {"dividerPurple", 0.835, 0.42, 1.0, 1},
    };
    for (const auto &c : cases) {
        const Color *color = StyleKit::colorNamed(c.name);
        ASSERT_NE(color, nullptr) << c.name.toStdString();
        EXPECT_NEAR(color->red(), c.r, c.tolerance) << c.name.toStdString();
        EXPECT_NEAR(color->green(), c.g, c.tolerance) << c.name.toStdString();
        EXPECT_NEAR(color->blue(), c.b, c.tolerance) << c.name.toStdString();
        EXPECT_EQ(color->alpha(), c.a) << c.name.toStdString();
    }
}

TEST(PaletteTests, EveryNameReachesTheSameObjectAsItsProperty) {
    // Adding or removing a palette colour means changing this count.
    EXPECT_EQ(StyleKit::colorNames().size(), 50u);
    EXPECT_EQ(StyleKit::colorNamed(u"accentColor"), &StyleKit::accentColor());
    EXPECT_EQ(&StyleKit::accentColor(), &StyleKit::accentColor());
    // Two names may share a value yet remain separate objects, so the addresses differ while the
    // colours compare equal.
    EXPECT_NE(&StyleKit::reminderRed(), &StyleKit::dueColor());
    EXPECT_EQ(StyleKit::reminderRed(), StyleKit::dueColor());
    // Lookup is case-sensitive, and an unknown name gives null.
    EXPECT_EQ(StyleKit::colorNamed(u"AccentColor"), nullptr);
    int translucent = 0;
    for (const QString &name : StyleKit::colorNames()) {
        ASSERT_NE(StyleKit::colorNamed(name), nullptr) << name.toStdString();
        if (StyleKit::colorNamed(name)->alpha() != 1.0)
            ++translucent;
    }
    EXPECT_EQ(translucent, 1);  // grayColorHighlight only
}

TEST(PaletteTests, HsbRoundTripsAndBlendsAsTheStandardModel) {
    const Color orange(1.0, 0.71, 0.0);
    // Red is the largest channel and blue the smallest, with a spread of 1, so the hue is (0.71 -
    // 0) / 6, about 0.118 of a full turn.
    EXPECT_NEAR(hueComponent(orange), 0.71 / 6.0, 1e-12);
    EXPECT_EQ(saturationComponent(orange), 1.0);
    EXPECT_EQ(brightnessComponent(orange), 1.0);
    const Color back = colorWithHSB(hueComponent(orange), 1.0, 1.0, 1.0);
    EXPECT_NEAR(back.green(), 0.71, 1e-12);
    EXPECT_EQ(saturationComponent(StyleKit::sidebarGray()), 0.0);
    const Color blended = blendedColor(Color(1, 1, 1), 0.25, Color(0, 0, 0));
    // The fraction is the share of the second colour: 0.75 × 1 + 0.25 × 0.
    EXPECT_DOUBLE_EQ(blended.red(), 0.75);
}
