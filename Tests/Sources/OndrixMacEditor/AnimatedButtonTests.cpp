#include <QSignalSpy>
#include <QTest>
#include <QVariantAnimation>
#include <gtest/gtest.h>

#include "OndrixMacEditor/AnimatedLayer.h"
#include "OndrixMacEditor/DotAnimationLayer.h"
#include "OndrixMacEditor/DotButton.h"
#include "OndrixMacEditor/DotCheckbox.h"
#include "OndrixMacEditor/StarButton.h"
#include "OndrixMacEditor/Themes/MacTheme.h"
#include "OndrixMacEditor/Themes/ThemeManager.h"
#include "StyleKit/StyleKitCache.h"

using namespace ondrix;
using State = SpringButton::ControlState;

namespace {

std::array<double, 6> shownScales(const DotButton &button) {
    std::array<double, 6> scales{};
    for (int index = 0; index < 6; ++index)
        scales[size_t(index)] = button.animationLayer().scale(DotAnimationLayer::scaleKeys().at(index));
    return scales;
}

} // namespace

TEST(DotButton, TargetScalesForEveryModeAndState) {
    const struct {
        bool enabled, on, checkmark;
        std::array<double, 6> scales;  // ring, dot, inner ring, check-mark dot, check mark, check-mark ring
    } cases[] = {
        {true, true, false, {1, 1, 0, 0, 0, 0}},
        {true, false, false, {1, 0, 0.85, 0, 0, 0}},
        {false, true, false, {0, 1, 0, 0, 0, 0}},
        {false, false, false, {0, 0, 1.0, 0, 0, 0}},
        {true, true, true, {1, 0, 0, 0.95, 0, 0}},
        {true, false, true, {1, 0, 0, 0, 1.0, 0.85}},
        {false, true, true, {0, 0, 0, 1.0, 0, 0}},
        {false, false, true, {0, 0, 0, 0, 1.3, 0}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DotButton::targetScales(c.enabled, c.on, c.checkmark), c.scales) << c.enabled << c.on << c.checkmark;
}

TEST(DotButton, PlainSettersApplyAtOnceAndAnimatedOnesRunAnEaseOutOfAFifthAndAHalf) {
    DotButton button;
    EXPECT_EQ(shownScales(button), DotButton::targetScales(true, false, false));  // first display without animation
    const int before = button.animationLayer().animationsStarted();

    button.setState(State::on);
    EXPECT_EQ(button.animationLayer().animationsStarted(), before);
    EXPECT_EQ(shownScales(button), DotButton::targetScales(true, true, false));

    button.setState(State::off, true);
    const int started = button.animationLayer().animationsStarted() - before;
    EXPECT_EQ(started, 2);  // the dot shrinks, the inner ring grows
    QVariantAnimation *dot = button.animationLayer().animation(QStringLiteral("dotScale"));
    ASSERT_NE(dot, nullptr);
    EXPECT_EQ(dot->duration(), 150);
    EXPECT_EQ(dot->startValue().toDouble(), 1.0);
    EXPECT_EQ(dot->easingCurve(), LayerTransaction::easeOut());

    // The same value again opens nothing.
    const int now = button.animationLayer().animationsStarted();
    button.setState(State::off, true);
    button.setShowsCheckMark(false, true);
    button.setEnabledState(true, true);
    EXPECT_EQ(button.animationLayer().animationsStarted(), now);
}

TEST(DotButton, MixedStateIsDrawnAsOff) {
    DotButton button;
    button.setState(State::mixed);
    EXPECT_EQ(shownScales(button), DotButton::targetScales(true, false, false));
}

TEST(DotButton, ImplicitAnimationIsArmedForTheNextUpdateOnly) {
    DotButton button;
    button.allowImplicitContentAnimations();
    const int before = button.animationLayer().animationsStarted();
    button.setState(State::on);
    EXPECT_GT(button.animationLayer().animationsStarted(), before);
}

TEST(DotButton, ClicksToggleAndADoubleClickSendsTheDoubleAction) {
    DotButton button;
    button.resize(34, 34);
    int doubles = 0;
    QSignalSpy actions(&button, &SpringButton::action);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(button.state(), State::on);
    EXPECT_TRUE(button.animationLayer().isAnimating(QStringLiteral("dotScale")));
    EXPECT_EQ(actions.count(), 1);

    button.setDoubleAction([&] { ++doubles; });
    QTest::mouseDClick(&button, Qt::LeftButton);
    EXPECT_EQ(doubles, 1);
    EXPECT_EQ(button.state(), State::on);

    button.setEnabled(false);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(button.state(), State::on);
    EXPECT_EQ(shownScales(button), DotButton::targetScales(false, true, false));
}

TEST(DotCheckbox, ClickAnimatesOverAFifthAndCodeDoesNot) {
    DotCheckbox box;
    box.setText(QStringLiteral("Upcoming"));
    box.resize(box.sizeHint());
    box.setState(State::on);
    EXPECT_EQ(box.animationLayer().scale(QStringLiteral("dotScale")), 1.0);
    EXPECT_FALSE(box.animationLayer().isAnimating(QStringLiteral("dotScale")));
    EXPECT_EQ(box.animationLayer().scale(QStringLiteral("innerRingScale")), 0.85);
    EXPECT_EQ(box.animationLayer().scale(QStringLiteral("ringScale")), 0.0);

    QTest::mouseClick(&box, Qt::LeftButton);
    EXPECT_EQ(box.state(), State::off);
    QVariantAnimation *dot = box.animationLayer().animation(QStringLiteral("dotScale"));
    ASSERT_NE(dot, nullptr);
    EXPECT_EQ(dot->duration(), 200);

    const int width = box.sizeHint().width();
    box.setImagePadding(16);
    EXPECT_EQ(box.sizeHint().width(), width + 10);
    box.setEnabled(false);
    EXPECT_DOUBLE_EQ(box.alphaValue(), 0.2);
}

TEST(StarButton, ThePlainSetterAnimatesOverThreeTenths) {
    StarButton star;
    EXPECT_EQ(star.animationLayer().value(QStringLiteral("scale")).toDouble(), 0.0);
    EXPECT_EQ(star.animationLayer().value(QStringLiteral("outlineScale")).toDouble(), 1.0);
    EXPECT_TRUE(star.animationLayer().hasRestingValues());
    EXPECT_EQ(star.animationLayer().restingImageKey(), QStringLiteral("imageOfStarButton_0.0_1.0_0.0"));

    star.setState(State::on);
    QVariantAnimation *scale = star.animationLayer().animation(QStringLiteral("scale"));
    ASSERT_NE(scale, nullptr);
    EXPECT_EQ(scale->duration(), 300);
    EXPECT_EQ(star.animationLayer().value(QStringLiteral("outlineScale")).toDouble(), 0.0);
    scale->setCurrentTime(150);
    EXPECT_FALSE(star.animationLayer().hasRestingValues());

    const int started = star.animationLayer().animationsStarted();
    star.setState(State::on);
    EXPECT_EQ(star.animationLayer().animationsStarted(), started);
    star.setState(State::mixed, false);
    EXPECT_EQ(star.animationLayer().value(QStringLiteral("scale")).toDouble(), 0.0);
}

TEST(StarButton, RestingImagesComeFromTheThemeCache) {
    StarButton star;
    star.resize(24, 24);
    star.setState(State::on, false);
    StyleKitCache::shared().images.clear();
    star.grab();
    EXPECT_TRUE(StyleKitCache::shared().images.contains(QStringLiteral("imageOfStarButton_1.0_0.0_0.0")));
    StyleKitCache::shared().images.clear();
}
