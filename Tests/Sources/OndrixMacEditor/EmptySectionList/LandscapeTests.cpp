#include <QColor>
#include <QImage>
#include <gtest/gtest.h>

#include "OndrixMacEditor/EmptySectionList/EmptySectionListKiteExportView.h"
#include "OndrixMacEditor/EmptySectionList/EmptySectionListKiteExportView_dark.h"

using namespace ondrix;

namespace {

QVariant valueAt(const LandscapeView &view, const char *key) {
    const auto entry = view.layerTreeAnimations().value(QString::fromLatin1(key));
    EXPECT_NE(entry.second, nullptr) << key;
    return entry.second ? entry.second->valueAt(view.progress()) : QVariant();
}

} // namespace

TEST(Landscape, LightSceneStartsAtATenthOfItsRun) {
    EmptySectionListOverlayBackgroundView scene;
    EXPECT_FLOAT_EQ(scene.progress(), 0.2f);
    EXPECT_EQ(scene.layerTreeAnimations().size(), 14);
    EXPECT_DOUBLE_EQ(valueAt(scene, "opacityAnimation").toDouble(), 0.0);   // stars
    EXPECT_NEAR(valueAt(scene, "opacityAnimation3").toDouble(), 0.05, 1e-6);  // island shadow
    ASSERT_NE(scene.rootLayer().layerWithName(QStringLiteral("MoonPhase")), nullptr);
    ASSERT_NE(scene.rootLayer().layerWithName(QStringLiteral("MoonPhaseReflection")), nullptr);
    // The scene view completes the island's filter path and the sky colours.
    EXPECT_EQ(scene.layerTreeAnimations().value(QStringLiteral("filtersExposureAdjustInputevAnimation")).second->keyPath,
              QStringLiteral("filters.CIExposureAdjust.inputEV"));
    EXPECT_EQ(scene.layerTreeAnimations().value(QStringLiteral("colorsAnimation")).second->values.size(), 7);
}

TEST(Landscape, LightSceneAtSunset) {
    EmptySectionListOverlayBackgroundView scene;
    scene.setProgress(1.0f);
    const QColor evening = QColor::fromRgbF(0.869896f, 0.541818f, 0.133195f);
    const QColor sun = valueAt(scene, "fillcolorAnimation").value<QColor>();
    EXPECT_NEAR(sun.redF(), evening.redF(), 1e-3);
    EXPECT_NEAR(sun.greenF(), evening.greenF(), 1e-3);
    const QColor sea = valueAt(scene, "backgroundcolorAnimation").value<QColor>();
    EXPECT_NEAR(sea.blueF(), 0.317752, 1e-3);  // the night sea
    EXPECT_DOUBLE_EQ(valueAt(scene, "filtersExposureAdjustInputevAnimation").toDouble(), -1.6);
}

TEST(Landscape, DarkSceneStartsAtATenthOfItsRun) {
    EmptySectionListOverlayDarkBackgroundView scene;
    EXPECT_EQ(scene.layerTreeAnimations().size(), 16);
    EXPECT_EQ(scene.rootLayer().layerWithName(QStringLiteral("Sea Reflection")), nullptr);
    ASSERT_NE(scene.rootLayer().layerWithName(QStringLiteral("MoonPhaseReflection")), nullptr);
    EXPECT_NEAR(valueAt(scene, "boundsAnimation").toRectF().width(), 40, 1e-4);
    EXPECT_NEAR(valueAt(scene, "boundsAnimation").toRectF().height(), 40, 1e-4);
    const QColor tint = valueAt(scene, "filtersColorMonochromeInputColorAnimation").value<QColor>();
    const double f = 0.1 / 0.339184;
    EXPECT_NEAR(tint.redF(), 0.450332 + (1 - 0.450332) * f, 1e-3);
}

TEST(Landscape, KeyFramesHoldTheirEndsAndEaseTheWholeRun) {
    const SceneAnimation late = SceneAnimation::keyframe(QStringLiteral("a"), QStringLiteral("opacity"), {0.2, 0.0}, {0.03, 0.2},
                                                         SceneAnimation::Timing::linear);
    EXPECT_DOUBLE_EQ(late.valueAt(0.0).toDouble(), 0.2);
    EXPECT_DOUBLE_EQ(late.valueAt(2.0).toDouble(), 0.0);
    const SceneAnimation eased = SceneAnimation::basic(QStringLiteral("b"), QStringLiteral("transform.rotation.z"), 0.0, 1.0,
                                                       SceneAnimation::Timing::easeInEaseOut);
    EXPECT_NEAR(eased.valueAt(1.0).toDouble(), 0.5, 1e-6);
    EXPECT_LT(eased.valueAt(0.4).toDouble(), 0.2);
}

TEST(Landscape, DaySkyIsBrightAndNightSkyIsDark) {
    EmptySectionListOverlayBackgroundView scene;
    const auto skyBrightness = [&](float progress) {
        scene.setProgress(progress);
        const QImage image = scene.renderImage(QSize(500, 350), 1.0);
        if (qEnvironmentVariableIsSet("ONDRIX_LANDSCAPE_DIR"))
            image.save(qEnvironmentVariable("ONDRIX_LANDSCAPE_DIR") + QStringLiteral("/light-%1.png").arg(progress));
        return image.pixelColor(20, 180).lightnessF();
    };
    EXPECT_GT(skyBrightness(0.7f), skyBrightness(1.3f) + 0.2);
}

TEST(Landscape, TheMoonsShadowCoversTheMoonAtSixtyAndLeavesItLitAtMinusSixty) {
    EmptySectionListOverlayBackgroundView scene;
    scene.setProgress(1.3f);  // midnight: the moon stands high over the island
    const auto moonLight = [&](double offset) {
        scene.setLayerPositionX(QStringLiteral("MoonPhase"), offset);
        const QImage image = scene.renderImage(QSize(500, 350), 1.0);
        double light = 0;
        for (int y = 60; y < 95; ++y) {
            for (int x = 228; x < 262; ++x)
                light += image.pixelColor(x, y).lightnessF();
        }
        return light / (35 * 34);
    };
    const double full = moonLight(-60);
    const double covered = moonLight(60);
    const double crescent = moonLight(0);
    EXPECT_GT(full, 0.9);
    EXPECT_LT(covered, full - 0.1);
    EXPECT_GT(crescent, covered);
    EXPECT_LT(crescent, full);
}

TEST(Landscape, HitTestingFindsTheFrontmostLayer) {
    EmptySectionListKiteExportView illustration;
    illustration.resize(1000, 700);
    // The island stands in front of the sea and the sky.
    const SceneLayer *island = illustration.layerAt(QPointF(500, 420));
    ASSERT_NE(island, nullptr);
    EXPECT_EQ(island->name, QStringLiteral("Island"));
    const SceneLayer *sea = illustration.layerAt(QPointF(60, 680));
    ASSERT_NE(sea, nullptr);
    EXPECT_EQ(sea->name, QStringLiteral("Sea Reflection"));
    EXPECT_EQ(illustration.layerAt(QPointF(2000, 2000)), nullptr);
}
