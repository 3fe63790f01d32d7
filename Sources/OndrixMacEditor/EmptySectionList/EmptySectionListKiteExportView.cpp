/*
 * Builds the layer tree of an animated seascape with sky, stars, clouds, sea and island, in two
 * stages. setupLayers() creates the layers and attaches named animations, two of them incomplete.
 * The overlay view then finds those two by name, fills in the gradient colours and the exposure
 * key path, and calls prepareScene(). A name changed in only one of the two stages makes the
 * lookup fail, and that animation stays incomplete without any error.
 */
#include "OndrixMacEditor/EmptySectionList/EmptySectionListKiteExportView.h"

namespace ondrix {

namespace {

using Timing = SceneAnimation::Timing;

} // namespace

EmptySectionListKiteExportView::EmptySectionListKiteExportView(QWidget *parent) : LandscapeView(parent) {
    // The same size as the Background layer, in whose coordinates the scene is laid out.
    resize(1000, 700);
    setupLayers();
}

void EmptySectionListKiteExportView::setupLayers() {
    // This image is used twice, for the Stars layer and for its reflection in the sea.
    const QImage stars = requiredImage(QStringLiteral("stars.png"));
    const QImage clouds = requiredImage(QStringLiteral("clouds.png"));
    const QImage islandShadow = requiredImage(QStringLiteral("island_shadow.png"));
    const QImage island = requiredImage(QStringLiteral("island.png"));

    const QColor skyTop = sceneColor(0.999999, 0.999974, 0.999991, 1);
    const QColor skyBottom = sceneColor(0.428255, 0.46658, 0.540269, 1);
    // clearNight repeats this colour with alpha 0, as hazeClear does for haze, so a gradient from
    // hazeClear to haze varies in opacity only.
    const QColor nightSea = sceneColor(0.161361, 0.207716, 0.317752, 1);
    const QColor clearNight = sceneColor(0.161361, 0.207716, 0.317752, 0);
    const QColor clearSky = sceneColor(0.136, 0.374, 0.68, 0);
    const QColor seaDay = sceneColor(0.819726, 0.890204, 0.862755, 1);
    const QColor seaAfternoon = sceneColor(0.690399, 0.819638, 0.764727, 1);
    const QColor hazeClear = sceneColor(0.999999, 0.999974, 0.999991, 0);
    const QColor haze = sceneColor(0.999999, 0.999974, 0.999991, 0.506208);

    auto background = makeLayer(QStringLiteral("Background"), QSizeF(1000, 700), QPointF(0, 0), QPointF(0, 0));
    background->masksToBounds = true;
    background->backgroundColor = QColor(Qt::white);

    // The colour animation below gets seven key times but no values. prepareAnimations() supplies
    // one colour pair per time, so the two counts must change together.
    auto gradient = makeLayer(QStringLiteral("Gradient"), QSizeF(1000, 650), QPointF(0, -50), QPointF(0, 0));
    gradient->gradientColors = {skyTop, skyBottom};
    gradient->gradientLocations = {0, 1};
    gradient->gradientStart = QPointF(0, 0);
    gradient->gradientEnd = QPointF(0, 1);
    // The colours come from the scene view.
    gradient->animations.push_back(SceneAnimation::keyframe(QStringLiteral("colorsAnimation"), QStringLiteral("colors"), {},
                                                            {0, 0.2, 0.35, 0.45, 0.6, 0.85, 1}, Timing::easeInEaseOut));
    // The layer is moved into its parent here, so whatever is set through the local pointer has to
    // come before this call. The same holds for the layers below.
    background->addSublayer(std::move(gradient));

    auto universe = makeLayer(QStringLiteral("Universe"), QSizeF(1000, 700), QPointF(500, 350));
    universe->masksToBounds = true;
    universe->backgroundColor = clearNight;
    auto sky = makeLayer(QStringLiteral("Sky"), QSizeF(811, 811), QPointF(500, 511));
    sky->backgroundColor = clearSky;
    // 6.29 is just over two pi, so the sky makes about one full turn.
    sky->animations.push_back(SceneAnimation::basic(QStringLiteral("transformRotationZAnimation"), QStringLiteral("transform.rotation.z"),
                                                    0.0, 6.29, Timing::easeInEaseOut));
    // The moon turns by the same amount against the sky that carries it, which keeps it upright:
    // with the sky at 3.145 the moon is at -3.145, and the sum is 0.
    sky->addSublayer(makeMoon(QStringLiteral("Moon"), QStringLiteral("MoonPhase"), QPointF(209, 60), Qt::white, 0.9,
                              QStringLiteral("transformRotationZAnimation1"), 0.0, -6.29));
    sky->addSublayer(makeSun(QStringLiteral("Sun"), QStringLiteral("fillcolorAnimation")));
    universe->addSublayer(std::move(sky));
    background->addSublayer(std::move(universe));

    auto starsLayer = makeLayer(QStringLiteral("Stars"), QSizeF(1000, 289), QPointF(0, 80), QPointF(0, 0));
    starsLayer->opacity = 0.51;
    starsLayer->contents = stars;
    // The stars fade from 0.7 to nothing by time 0.1, stay dark until 0.48 and jump to 0.9 by 0.5.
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
    // The sea goes from day through afternoon at 0.42 to night between 0.5 and 0.8, then back. The
    // first and last colours are equal, so the end of the cycle matches its start.
    sea->animations.push_back(SceneAnimation::keyframe(QStringLiteral("backgroundcolorAnimation"), QStringLiteral("backgroundColor"),
                                                       {seaDay, seaAfternoon, nightSea, nightSea, seaDay}, {0, 0.42, 0.5, 0.8, 1},
                                                       Timing::easeInEaseOut));
    // Number suffixes keep the animation names distinct, which matters because layers are looked
    // up by animation name.
    auto skyReflection = makeSkyReflection(QStringLiteral("opacityAnimation1"));
    // The reflected moon turns from -6.29 to 0, the opposite direction to the moon in the sky.
    skyReflection->addSublayer(makeMoon(QStringLiteral("MoonReflection"), QStringLiteral("MoonPhaseReflection"), QPointF(208, 58),
                                        Qt::white, 0.9, QStringLiteral("transformRotationZAnimation3"), -6.29, 0.0));
    skyReflection->addSublayer(makeSun(QStringLiteral("SunReflection"), QStringLiteral("fillcolorAnimation1")));
    sea->addSublayer(std::move(skyReflection));
    sea->addSublayer(makeStarsReflection(stars, QStringLiteral("opacityAnimation2")));
    // Positions count from the parent layer: (500, 125) is the middle of the 1000 by 250 sea, so
    // the haze covers all of it.
    auto seaReflection = makeLayer(QStringLiteral("Sea Reflection"), QSizeF(1000, 250), QPointF(500, 125));
    seaReflection->gradientColors = {hazeClear, haze};
    seaReflection->gradientLocations = {0, 1};
    sea->addSublayer(std::move(seaReflection));
    background->addSublayer(std::move(sea));

    background->addSublayer(makeIslandShadow(QSizeF(833, 418), QPointF(500, 449), islandShadow, QStringLiteral("opacityAnimation3")));

    auto islandLayer = makeLayer(QStringLiteral("Island"), QSizeF(833, 418), QPointF(500, 450), QPointF(0.5, 1));
    islandLayer->contents = island;
    islandLayer->contentsGravity = SceneLayer::Gravity::top;
    // The filter's name is part of the key path that prepareAnimations() sets, so the two must
    // stay the same.
    islandLayer->filters = {SceneFilter{QStringLiteral("CIExposureAdjust"), -0.7866010273972606, QColor(), 1}};
    // The key path comes from the scene view.
    islandLayer->animations.push_back(SceneAnimation::keyframe(QStringLiteral("filtersExposureAdjustInputevAnimation"), QString(),
                                                               {0.0, -1.6, -1.6, 0.0}, {0.45, 0.5, 0.7, 0.9}, Timing::linear));
    background->addSublayer(std::move(islandLayer));

    m_root->addSublayer(std::move(background));
}

EmptySectionListOverlayBackgroundView::EmptySectionListOverlayBackgroundView(QWidget *parent)
    : EmptySectionListKiteExportView(parent) {
    // The base constructor has already run setupLayers(), so the layers to complete exist by now.
    prepareAnimations();
}

void EmptySectionListOverlayBackgroundView::prepareAnimations() {
    if (SceneLayer *gradient = m_root->layerWithAnimation(QStringLiteral("colorsAnimation"))) {
        const auto pair = [](double r, double g, double b) {
            return QVariant(QVariantList{QColor(Qt::white), sceneColor(r, g, b, 1)});
        };
        // Seven pairs for the seven key times: warm at 0, plain white at 0.2 and 0.35, reddish at
        // 0.45, grey-blue from 0.6 to 0.85, and the opening pair again at 1.
        gradient->animation(QStringLiteral("colorsAnimation"))->values = {
            pair(0.994, 0.868, 0.63), QVariant(QVariantList{QColor(Qt::white), QColor(Qt::white)}),
            QVariant(QVariantList{QColor(Qt::white), QColor(Qt::white)}), pair(0.926, 0.724, 0.635),
            pair(0.428, 0.467, 0.54), pair(0.428, 0.467, 0.54), pair(0.994, 0.868, 0.63)};
    }
    // The animation was created with an empty key path; this one names the exposure input of the
    // island's filter.
    if (SceneLayer *island = m_root->layerWithAnimation(QStringLiteral("filtersExposureAdjustInputevAnimation")))
        island->animation(QStringLiteral("filtersExposureAdjustInputevAnimation"))->keyPath = QStringLiteral("filters.CIExposureAdjust.inputEV");
    // Comes last, after both animations have been completed, and runs even when a lookup found
    // nothing.
    prepareScene();
}

} // namespace ondrix
