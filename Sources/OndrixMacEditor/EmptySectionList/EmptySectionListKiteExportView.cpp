#include "OndrixMacEditor/EmptySectionList/EmptySectionListKiteExportView.h"

namespace ondrix {

namespace {

using Timing = SceneAnimation::Timing;

QTransform shear(double m21, double m22) { return QTransform(1, 0, 0, m21, m22, 0, 0, 0, 1); }

} // namespace

EmptySectionListKiteExportView::EmptySectionListKiteExportView(QWidget *parent) : LandscapeView(parent) {
    resize(1000, 700);
    setupLayers();
}

void EmptySectionListKiteExportView::setupLayers() {
    const QImage stars = requiredImage(QStringLiteral("stars.png"));
    const QImage clouds = requiredImage(QStringLiteral("clouds.png"));
    const QImage islandShadow = requiredImage(QStringLiteral("island_shadow.png"));
    const QImage island = requiredImage(QStringLiteral("island.png"));

    const QColor skyTop = sceneColor(0.999999, 0.999974, 0.999991, 1);
    const QColor skyBottom = sceneColor(0.428255, 0.46658, 0.540269, 1);
    const QColor nightSea = sceneColor(0.161361, 0.207716, 0.317752, 1);
    const QColor clearNight = sceneColor(0.161361, 0.207716, 0.317752, 0);
    const QColor clearSky = sceneColor(0.136, 0.374, 0.68, 0);
    const QColor sun = sceneColor(0.975916, 0.843542, 0.572539, 1);
    const QColor sunAfternoon = sceneColor(0.963938, 0.7222, 0.184127, 1);
    const QColor sunEvening = sceneColor(0.869896, 0.541818, 0.133195, 1);
    const QColor seaDay = sceneColor(0.819726, 0.890204, 0.862755, 1);
    const QColor seaAfternoon = sceneColor(0.690399, 0.819638, 0.764727, 1);
    const QColor hazeClear = sceneColor(0.999999, 0.999974, 0.999991, 0);
    const QColor haze = sceneColor(0.999999, 0.999974, 0.999991, 0.506208);
    const QVariantList sunColors = {sun, sunAfternoon, sunEvening};
    const QList<double> sunTimes = {0, 0.46, 0.5};

    auto background = makeLayer(QStringLiteral("Background"), QSizeF(1000, 700), QPointF(0, 0), QPointF(0, 0));
    background->masksToBounds = true;
    background->backgroundColor = QColor(Qt::white);

    auto gradient = makeLayer(QStringLiteral("Gradient"), QSizeF(1000, 650), QPointF(0, -50), QPointF(0, 0));
    gradient->gradientColors = {skyTop, skyBottom};
    gradient->gradientLocations = {0, 1};
    gradient->gradientStart = QPointF(0, 0);
    gradient->gradientEnd = QPointF(0, 1);
    // The colours come from the scene view.
    gradient->animations.push_back(SceneAnimation::keyframe(QStringLiteral("colorsAnimation"), QStringLiteral("colors"), {},
                                                            {0, 0.2, 0.35, 0.45, 0.6, 0.85, 1}, Timing::easeInEaseOut));
    background->addSublayer(std::move(gradient));

    auto universe = makeLayer(QStringLiteral("Universe"), QSizeF(1000, 700), QPointF(500, 350));
    universe->masksToBounds = true;
    universe->backgroundColor = clearNight;
    auto sky = makeLayer(QStringLiteral("Sky"), QSizeF(811, 811), QPointF(500, 511));
    sky->backgroundColor = clearSky;
    sky->animations.push_back(SceneAnimation::basic(QStringLiteral("transformRotationZAnimation"), QStringLiteral("transform.rotation.z"),
                                                    0.0, 6.29, Timing::easeInEaseOut));
    auto moon = makeLayer(QStringLiteral("Moon"), QSizeF(120, 120), QPointF(744, 406));
    moon->opacity = 0.9;
    moon->path = discPath();
    moon->fillColor = Qt::white;
    moon->mask = makeLayer(QStringLiteral("MoonPhase"), QSizeF(240, 240), QPointF(209, 60));
    moon->mask->path = shadowMaskPath();
    moon->animations.push_back(SceneAnimation::basic(QStringLiteral("transformRotationZAnimation1"), QStringLiteral("transform.rotation.z"),
                                                     0.0, -6.29, Timing::easeInEaseOut));
    sky->addSublayer(std::move(moon));
    auto sunLayer = makeLayer(QStringLiteral("Sun"), QSizeF(120, 120), QPointF(70, 406));
    sunLayer->path = discPath();
    sunLayer->fillColor = sun;
    sunLayer->animations.push_back(SceneAnimation::keyframe(QStringLiteral("fillcolorAnimation"), QStringLiteral("fillColor"), sunColors,
                                                            sunTimes, Timing::linear));
    sky->addSublayer(std::move(sunLayer));
    universe->addSublayer(std::move(sky));
    background->addSublayer(std::move(universe));

    auto starsLayer = makeLayer(QStringLiteral("Stars"), QSizeF(1000, 289), QPointF(0, 80), QPointF(0, 0));
    starsLayer->opacity = 0.51;
    starsLayer->contents = stars;
    starsLayer->animations.push_back(SceneAnimation::keyframe(QStringLiteral("opacityAnimation"), QStringLiteral("opacity"),
                                                              {0.7, 0.0, 0.0, 0.9}, {0, 0.1, 0.48, 0.5}, Timing::easeInEaseOut));
    background->addSublayer(std::move(starsLayer));

    auto cloudsLayer = makeLayer(QStringLiteral("clouds"), QSizeF(369, 170), QPointF(513, 223), QPointF(0, 0));
    cloudsLayer->opacity = 0.2;
    cloudsLayer->contents = clouds;
    cloudsLayer->linearBurnCompositing = true;
    background->addSublayer(std::move(cloudsLayer));

    auto sea = makeLayer(QStringLiteral("Sea"), QSizeF(1000, 250), QPointF(500, 575));
    sea->masksToBounds = true;
    sea->backgroundColor = nightSea;
    sea->animations.push_back(SceneAnimation::keyframe(QStringLiteral("backgroundcolorAnimation"), QStringLiteral("backgroundColor"),
                                                       {seaDay, seaAfternoon, nightSea, nightSea, seaDay}, {0, 0.42, 0.5, 0.8, 1},
                                                       Timing::easeInEaseOut));
    auto skyReflection = makeLayer(QStringLiteral("SkyReflection"), QSizeF(811, 811), QPointF(500, -58));
    skyReflection->opacity = 0.23;
    skyReflection->backgroundColor = clearSky;
    skyReflection->animations.push_back(SceneAnimation::basic(QStringLiteral("transformRotationZAnimation2"),
                                                              QStringLiteral("transform.rotation.z"), 6.29, 0.0, Timing::easeInEaseOut));
    skyReflection->animations.push_back(SceneAnimation::keyframe(QStringLiteral("opacityAnimation1"), QStringLiteral("opacity"),
                                                                 {0.2, 0.0, 0.0, 0.15, 0.0, 0.0, 0.15, 0.0},
                                                                 {0.03, 0.2, 0.4, 0.5, 0.55, 0.82, 0.9, 0.97}, Timing::linear));
    auto moonReflection = makeLayer(QStringLiteral("MoonReflection"), QSizeF(120, 120), QPointF(744, 406));
    moonReflection->opacity = 0.9;
    moonReflection->path = discPath();
    moonReflection->fillColor = Qt::white;
    moonReflection->mask = makeLayer(QStringLiteral("MoonPhaseReflection"), QSizeF(240, 240), QPointF(208, 58));
    moonReflection->mask->path = shadowMaskPath();
    moonReflection->animations.push_back(SceneAnimation::basic(QStringLiteral("transformRotationZAnimation3"),
                                                               QStringLiteral("transform.rotation.z"), -6.29, 0.0, Timing::easeInEaseOut));
    skyReflection->addSublayer(std::move(moonReflection));
    auto sunReflection = makeLayer(QStringLiteral("SunReflection"), QSizeF(120, 120), QPointF(70, 406));
    sunReflection->path = discPath();
    sunReflection->fillColor = sun;
    sunReflection->animations.push_back(SceneAnimation::keyframe(QStringLiteral("fillcolorAnimation1"), QStringLiteral("fillColor"),
                                                                 sunColors, sunTimes, Timing::linear));
    skyReflection->addSublayer(std::move(sunReflection));
    sea->addSublayer(std::move(skyReflection));
    auto starsReflection = makeLayer(QStringLiteral("StarsReflection"), QSizeF(1000, 288), QPointF(500, 256), QPointF(0.5, 0));
    starsReflection->opacity = 0.51;
    starsReflection->transform = shear(0, -0.7);
    starsReflection->contents = stars;
    starsReflection->animations.push_back(SceneAnimation::keyframe(QStringLiteral("opacityAnimation2"), QStringLiteral("opacity"),
                                                                   {0.0, 0.0, 0.0, 0.1}, {0, 0.1, 0.48, 0.5}, Timing::easeInEaseOut));
    sea->addSublayer(std::move(starsReflection));
    auto seaReflection = makeLayer(QStringLiteral("Sea Reflection"), QSizeF(1000, 250), QPointF(500, 125));
    seaReflection->gradientColors = {hazeClear, haze};
    seaReflection->gradientLocations = {0, 1};
    sea->addSublayer(std::move(seaReflection));
    background->addSublayer(std::move(sea));

    auto shadow = makeLayer(QStringLiteral("IslandShadow"), QSizeF(833, 418), QPointF(500, 449));
    shadow->opacity = 0.12;
    shadow->transform = shear(0.842056, 0.2);
    shadow->contents = islandShadow;
    shadow->contentsGravity = SceneLayer::Gravity::top;
    shadow->animations.push_back(SceneAnimation::keyframe(
        QStringLiteral("transformAnimation"), QStringLiteral("transform"),
        {shear(1, 0.1), shear(0, 0.15), shear(-1, 0.1), shear(1, 0.1), shear(0, 0.15), shear(-1, 0.1)}, {0, 0.37, 0.49, 0.5, 0.7, 1},
        Timing::linear));
    shadow->animations.push_back(SceneAnimation::keyframe(QStringLiteral("opacityAnimation3"), QStringLiteral("opacity"),
                                                          {0.0, 0.05, 0.2, 0.05, 0.0, 0.0, 0.2, 0.1, 0.0},
                                                          {0, 0.1, 0.37, 0.48, 0.49, 0.5, 0.7, 0.95, 1}, Timing::linear));
    background->addSublayer(std::move(shadow));

    auto islandLayer = makeLayer(QStringLiteral("Island"), QSizeF(833, 418), QPointF(500, 450), QPointF(0.5, 1));
    islandLayer->contents = island;
    islandLayer->contentsGravity = SceneLayer::Gravity::top;
    islandLayer->filters = {SceneFilter{QStringLiteral("CIExposureAdjust"), -0.7866010273972606, QColor(), 1}};
    // The key path comes from the scene view.
    islandLayer->animations.push_back(SceneAnimation::keyframe(QStringLiteral("filtersExposureAdjustInputevAnimation"), QString(),
                                                               {0.0, -1.6, -1.6, 0.0}, {0.45, 0.5, 0.7, 0.9}, Timing::linear));
    background->addSublayer(std::move(islandLayer));

    m_root->addSublayer(std::move(background));
}

EmptySectionListOverlayBackgroundView::EmptySectionListOverlayBackgroundView(QWidget *parent)
    : EmptySectionListKiteExportView(parent) {
    prepareAnimations();
}

void EmptySectionListOverlayBackgroundView::prepareAnimations() {
    if (SceneLayer *gradient = m_root->layerWithAnimation(QStringLiteral("colorsAnimation"))) {
        const auto pair = [](double r, double g, double b) {
            return QVariant(QVariantList{QColor(Qt::white), sceneColor(r, g, b, 1)});
        };
        gradient->animation(QStringLiteral("colorsAnimation"))->values = {
            pair(0.994, 0.868, 0.63), QVariant(QVariantList{QColor(Qt::white), QColor(Qt::white)}),
            QVariant(QVariantList{QColor(Qt::white), QColor(Qt::white)}), pair(0.926, 0.724, 0.635),
            pair(0.428, 0.467, 0.54), pair(0.428, 0.467, 0.54), pair(0.994, 0.868, 0.63)};
    }
    if (SceneLayer *island = m_root->layerWithAnimation(QStringLiteral("filtersExposureAdjustInputevAnimation")))
        island->animation(QStringLiteral("filtersExposureAdjustInputevAnimation"))->keyPath = QStringLiteral("filters.CIExposureAdjust.inputEV");
    prepareScene();
}

} // namespace ondrix
