/*
 * Builds the dark landscape as one tree of layers with keyframe animations attached, then hangs
 * that tree under m_root. The first constructor sizes the widget to the 1000 × 700 scene and
 * builds the tree; the derived view's constructor runs after it, so the layers already exist when
 * it looks one up by animation key. That second step completes the island's tint animation and
 * then calls prepareScene. Parents take over their sublayers through std::move, so a layer has to
 * be fully configured before it is added.
 */
#include "OndrixMacEditor/EmptySectionList/EmptySectionListKiteExportView_dark.h"

namespace ondrix {

namespace {

using Timing = SceneAnimation::Timing;

} // namespace

EmptySectionListKiteExportView_dark::EmptySectionListKiteExportView_dark(QWidget *parent) : LandscapeView(parent) {
    resize(1000, 700);
    setupLayers();
}

void EmptySectionListKiteExportView_dark::setupLayers() {
    const QImage stars = requiredImage(QStringLiteral("stars.png"));
    const QImage clouds = requiredImage(QStringLiteral("clouds.png"));
    const QImage islandShadow = requiredImage(QStringLiteral("island_shadow_dark.png"));
    const QImage island = requiredImage(QStringLiteral("island_dark.png"));

    const QColor transparent(0, 0, 0, 0);
    const QColor moonWhite = sceneColor(1, 1, 1, 0.9);
    const QColor dawn = sceneColor(0.979987, 0.894399, 0.713722, 1);
    const QColor dusk = sceneColor(0.917323, 0.780596, 0.705899, 1);
    const QColor islandTint = sceneColor(0.34902, 0.364706, 0.392157, 1);
    const QColor skyTop = sceneColor(0.999999, 0.999974, 0.999991, 1);
    const QColor skyBottom = sceneColor(0.428255, 0.46658, 0.540269, 1);
    const QColor clearNight = sceneColor(0.161361, 0.207716, 0.317752, 0);
    const QColor clearSky = sceneColor(0.136, 0.374, 0.68, 0);
    // Gives a gradient keyframe its upper and lower colour. The upper one is fully transparent, so
    // while the animation runs the colour gathers towards the horizon.
    const auto colorPair = [&](const QColor &second) { return QVariant(QVariantList{transparent, second}); };

    auto background = makeLayer(QStringLiteral("Background"), QSizeF(1000, 700), QPointF(0, 0), QPointF(0, 0));
    background->masksToBounds = true;
    background->backgroundColor = transparent;

    auto gradient = makeLayer(QStringLiteral("Gradient"), QSizeF(1000, 450), QPointF(0, 0), QPointF(0, 0));
    gradient->opacity = 0.53;
    gradient->gradientColors = {skyTop, skyBottom};
    // The first stop, 0.253594 of 450, lies about 114 down, so the blend runs from there to the
    // layer's lower edge.
    gradient->gradientLocations = {0.253594, 1};
    gradient->gradientStart = QPointF(0, 0);
    gradient->gradientEnd = QPointF(0, 1);
    // Seven colour pairs match seven key times by index, so both lists must change together.
    // Repeating a pair holds it: moonWhite from 0.2 to 0.35, skyBottom from 0.6 to 0.85. Dawn
    // stands at both 0 and 1, so the end of the cycle meets its start without a jump.
    gradient->animations.push_back(SceneAnimation::keyframe(
        QStringLiteral("colorsAnimation"), QStringLiteral("colors"),
        {colorPair(dawn), colorPair(moonWhite), colorPair(moonWhite), colorPair(dusk), colorPair(skyBottom), colorPair(skyBottom),
         colorPair(dawn)},
        {0, 0.2, 0.35, 0.45, 0.6, 0.85, 1}, Timing::easeInEaseOut));
    background->addSublayer(std::move(gradient));

    auto universe = makeLayer(QStringLiteral("Universe"), QSizeF(1000, 450), QPointF(500, 225));
    universe->masksToBounds = true;
    universe->backgroundColor = clearNight;
    auto sky = makeLayer(QStringLiteral("Sky"), QSizeF(811, 811), QPointF(500, 510));
    sky->backgroundColor = clearSky;
    // 6.29 is just over 2π (about 6.283), so the sky makes one full turn and carries its
    // sublayers, moon and sun, round with it. The moon is given the opposite range, 0 to -6.29, to
    // cancel that turn and stay upright.
    sky->animations.push_back(SceneAnimation::basic(QStringLiteral("transformRotationZAnimation"), QStringLiteral("transform.rotation.z"),
                                                    0.0, 6.29, Timing::easeInEaseOut));
    sky->addSublayer(makeMoon(QStringLiteral("Moon"), QStringLiteral("MoonPhase"), QPointF(209, 60), moonWhite, 0.7,
                              QStringLiteral("transformRotationZAnimation1"), 0.0, -6.29));
    auto sunLayer = makeSun(QStringLiteral("Sun"), QStringLiteral("fillColorAnimation"));
    sunLayer->opacity = 0.37;
    sunLayer->animations.push_back(SceneAnimation::keyframe(QStringLiteral("opacityAnimation"), QStringLiteral("opacity"),
                                                            {0.3, 1.0, 0.2}, {0, 0.34, 0.5}, Timing::linear));
    sky->addSublayer(std::move(sunLayer));
    universe->addSublayer(std::move(sky));
    background->addSublayer(std::move(universe));

    auto starsLayer = makeLayer(QStringLiteral("Stars"), QSizeF(1000, 289), QPointF(0, 80), QPointF(0, 0));
    starsLayer->opacity = 0.42;
    starsLayer->contents = stars;
    // Stars fade from 0.2 to nothing by key time 0.1, then return to 0.5 between 0.48 and 0.5. The
    // repeated 0.0 keeps them out in between; with only one they would brighten slowly over the
    // whole stretch.
    starsLayer->animations.push_back(SceneAnimation::keyframe(QStringLiteral("opacityAnimation1"), QStringLiteral("opacity"),
                                                              {0.2, 0.0, 0.0, 0.5}, {0, 0.1, 0.48, 0.5}, Timing::easeInEaseOut));
    background->addSublayer(std::move(starsLayer));

    auto cloudsLayer = makeLayer(QStringLiteral("clouds"), QSizeF(369, 170), QPointF(513, 223), QPointF(0, 0));
    cloudsLayer->opacity = 0.2;
    cloudsLayer->contents = clouds;
    cloudsLayer->linearBurnCompositing = true;
    background->addSublayer(std::move(cloudsLayer));

    auto sea = makeLayer(QStringLiteral("Sea"), QSizeF(1000, 250), QPointF(500, 575));
    sea->masksToBounds = true;
    sea->backgroundColor = transparent;
    auto skyReflection = makeSkyReflection(QStringLiteral("opacityAnimation2"));
    // Hiding this layer takes the moon and sun reflections with it, since both are its sublayers.
    // The star reflection is added to the sea itself and is not affected.
    skyReflection->hidden = true;
    skyReflection->addSublayer(makeMoon(QStringLiteral("MoonReflection"), QStringLiteral("MoonPhaseReflection"), QPointF(208, 58),
                                        moonWhite, 0.9, QStringLiteral("transformRotationZAnimation3"), -6.29, 0.0));
    skyReflection->addSublayer(makeSun(QStringLiteral("SunReflection"), QStringLiteral("fillColorAnimation1")));
    sea->addSublayer(std::move(skyReflection));
    sea->addSublayer(makeStarsReflection(stars, QStringLiteral("opacityAnimation3")));
    background->addSublayer(std::move(sea));

    // Anchor (0.5, 1) pins the bottom centre to (500, 450), so the island's foot meets the sea's
    // upper edge: centre 575 less half of its height of 250 is also 450.
    auto islandScene = makeLayer(QStringLiteral("IslandScene"), QSizeF(1000, 450), QPointF(500, 450), QPointF(0.5, 1));
    islandScene->addSublayer(makeIslandShadow(QSizeF(823.915936, 429.999994), QPointF(500, 448), islandShadow,
                                              QStringLiteral("opacityAnimation4")));
    auto islandLayer = makeLayer(QStringLiteral("Island"), QSizeF(834, 420), QPointF(500, 450), QPointF(0.5, 1));
    islandLayer->contents = island;
    islandLayer->contentsGravity = SceneLayer::Gravity::top;
    // The filter's name is part of the key path set in prepareAnimations, so the two strings must
    // stay in step.
    islandLayer->filters = {SceneFilter{QStringLiteral("CIColorMonochrome"), 0, islandTint, 1}};
    islandLayer->animations.push_back(SceneAnimation::keyframe(QStringLiteral("boundsAnimation"), QStringLiteral("bounds"),
                                                               {QRectF(0, 0, 0, 0), QRectF(0, 0, 400, 400)}, {}, Timing::linear));
    // The key path stays empty here; prepareAnimations finds the animation by this key and fills
    // it in.
    islandLayer->animations.push_back(SceneAnimation::keyframe(
        QStringLiteral("filtersColorMonochromeInputColorAnimation"), QString(),
        {sceneColor(0.450332, 0.411001, 0.327975, 1), sceneColor(1, 1, 1, 1), sceneColor(0.574242, 0.488652, 0.441892, 1),
         sceneColor(0.486712, 0.530269, 0.614015, 1), sceneColor(0.373291, 0.406698, 0.470928, 1),
         sceneColor(0.530777, 0.484421, 0.386564, 1)},
        {0, 0.339184, 0.53, 0.62, 0.76, 1}, Timing::linear));
    islandScene->addSublayer(std::move(islandLayer));
    auto shade = makeLayer(QStringLiteral("IslandShade"), QSizeF(834, 420), QPointF(500, 241), QPointF(0.5, 1));
    shade->contents = islandShadow;
    shade->contentsGravity = SceneLayer::Gravity::top;
    shade->opacity = 0;
    shade->hidden = true;
    shade->transform = sceneShear(0, -1);
    shade->animations.push_back(SceneAnimation::keyframe(QStringLiteral("opacityAnimation5"), QStringLiteral("opacity"),
                                                         {0.9, 0.2, 0.4, 0.8}, {0, 0.35, 0.7, 0.9}, Timing::linear));
    islandScene->addSublayer(std::move(shade));
    background->addSublayer(std::move(islandScene));

    m_root->addSublayer(std::move(background));
}

EmptySectionListOverlayDarkBackgroundView::EmptySectionListOverlayDarkBackgroundView(QWidget *parent)
    : EmptySectionListKiteExportView_dark(parent) {
    prepareAnimations();
}

// Points the tint animation at the filter's input colour, which has to happen before prepareScene.
// If no layer carries the key, the tint is skipped and the scene is still prepared.
void EmptySectionListOverlayDarkBackgroundView::prepareAnimations() {
    const QString key = QStringLiteral("filtersColorMonochromeInputColorAnimation");
    if (SceneLayer *island = m_root->layerWithAnimation(key))
        island->animation(key)->keyPath = QStringLiteral("filters.CIColorMonochrome.inputColor");
    prepareScene();
}

} // namespace ondrix
