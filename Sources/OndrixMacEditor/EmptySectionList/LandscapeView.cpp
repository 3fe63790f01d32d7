/*
 * Shows a tree of layers, laid out on a 1000 × 700 design, in a widget, and builds the parts that
 * landscapes share. Painting and hit testing both go through designToView() for the geometry and
 * shownTime() for the moment, so a click meets the layers where they were drawn. The finished
 * picture is cached; the setters mark it stale, while a change made directly on the tree does not.
 * prepareScene() has to run after the tree is complete, because it collects pointers to the
 * animations inside it.
 */
#include "OndrixMacEditor/EmptySectionList/LandscapeView.h"

#include <QMouseEvent>
#include <QPainter>
#include <cstdio>

#include "OndrixMacEditor/EmptySectionList/LandscapeImages.h"
#include "OrvexFoundation/Core/FatalError.h"

namespace ondrix {

// The corner anchor puts the root's origin on the design's origin. With the default centre anchor
// the tree would be drawn 500 points too far left and 350 too far up.
LandscapeView::LandscapeView(QWidget *parent) : QWidget(parent), m_root(std::make_unique<SceneLayer>(QString())) {
    m_root->bounds = designSize;
    m_root->anchorPoint = QPointF(0, 0);
}

LandscapeView::~LandscapeView() = default;

QPainterPath discPath() {
    QPainterPath disc;
    disc.addEllipse(QRectF(0, 0, 120, 120));
    return disc;
}

// Where rectangle and circle overlap, the odd-even rule leaves a hole. The rectangle reaches far
// beyond the 240-point mask on both sides, so the disc stays covered when the mask is moved
// sideways.
QPainterPath shadowMaskPath() {
    QPainterPath mask;
    mask.addRect(QRectF(QPointF(-200, 0), QPointF(440, 240)));
    mask.addEllipse(QRectF(60, 60, 120, 120));
    mask.setFillRule(Qt::OddEvenFill);
    return mask;
}

std::unique_ptr<SceneLayer> makeLayer(const QString &name, QSizeF bounds, QPointF position, QPointF anchor) {
    auto layer = std::make_unique<SceneLayer>(name);
    layer->bounds = bounds;
    layer->position = position;
    layer->anchorPoint = anchor;
    return layer;
}

namespace {
using Timing = SceneAnimation::Timing;
} // namespace

// The mask lies in the moon's coordinates and therefore turns with it; maskPosition is the centre
// of the hole. At (60, 60) the hole covers the disc exactly and nothing shows; at x = 180 it has
// moved clear and the full disc shows.
std::unique_ptr<SceneLayer> makeMoon(const QString &name, const QString &maskName, QPointF maskPosition, const QColor &fill,
                                     double opacity, const QString &rotationKey, double fromRotation, double toRotation) {
    auto moon = makeLayer(name, QSizeF(120, 120), QPointF(744, 406));
    moon->opacity = opacity;
    moon->path = discPath();
    moon->fillColor = fill;
    moon->mask = makeLayer(maskName, QSizeF(240, 240), maskPosition);
    moon->mask->path = shadowMaskPath();
    moon->animations.push_back(SceneAnimation::basic(rotationKey, QStringLiteral("transform.rotation.z"), fromRotation, toRotation,
                                                     Timing::easeInEaseOut));
    return moon;
}

std::unique_ptr<SceneLayer> makeSun(const QString &name, const QString &colorKey) {
    const QColor sun = sceneColor(0.975916, 0.843542, 0.572539, 1);
    auto layer = makeLayer(name, QSizeF(120, 120), QPointF(70, 406));
    layer->path = discPath();
    layer->fillColor = sun;
    layer->animations.push_back(SceneAnimation::keyframe(
        colorKey, QStringLiteral("fillColor"),
        {sun, sceneColor(0.963938, 0.7222, 0.184127, 1), sceneColor(0.869896, 0.541818, 0.133195, 1)}, {0, 0.46, 0.5},
        Timing::linear));
    return layer;
}

// The top-edge anchor and the factor -0.7 flip the picture upwards: its lower edge at y = 288 goes
// to -201.6 and, moved by 256, lands at 54.4.
std::unique_ptr<SceneLayer> makeStarsReflection(const QImage &stars, const QString &opacityKey) {
    auto layer = makeLayer(QStringLiteral("StarsReflection"), QSizeF(1000, 288), QPointF(500, 256), QPointF(0.5, 0));
    layer->opacity = 0.51;
    layer->transform = sceneShear(0, -0.7);
    layer->contents = stars;
    // The animated value replaces the 0.51 above: 0 until 0.96 s, then rising to 0.1 at 1 s and
    // staying there.
    layer->animations.push_back(SceneAnimation::keyframe(opacityKey, QStringLiteral("opacity"), {0.0, 0.0, 0.0, 0.1},
                                                         {0, 0.1, 0.48, 0.5}, Timing::easeInEaseOut));
    return layer;
}

std::unique_ptr<SceneLayer> makeSkyReflection(const QString &opacityKey) {
    auto layer = makeLayer(QStringLiteral("SkyReflection"), QSizeF(811, 811), QPointF(500, -58));
    layer->opacity = 0.23;
    layer->backgroundColor = sceneColor(0.136, 0.374, 0.68, 0);
    // The angles are radians, so 6.29 to 0 is about one full turn.
    layer->animations.push_back(SceneAnimation::basic(QStringLiteral("transformRotationZAnimation2"),
                                                      QStringLiteral("transform.rotation.z"), 6.29, 0.0, Timing::easeInEaseOut));
    layer->animations.push_back(SceneAnimation::keyframe(opacityKey, QStringLiteral("opacity"),
                                                         {0.2, 0.0, 0.0, 0.15, 0.0, 0.0, 0.15, 0.0},
                                                         {0.03, 0.2, 0.4, 0.5, 0.55, 0.82, 0.9, 0.97}, Timing::linear));
    return layer;
}

std::unique_ptr<SceneLayer> makeIslandShadow(QSizeF bounds, QPointF position, const QImage &image, const QString &opacityKey) {
    auto shadow = makeLayer(QStringLiteral("IslandShadow"), bounds, position);
    shadow->opacity = 0.12;
    shadow->transform = sceneShear(0.842056, 0.2);
    shadow->contents = image;
    shadow->contentsGravity = SceneLayer::Gravity::top;
    // The shear jumps back from -1 to 1 between 0.98 s and 1 s. The opacity below is 0 at both of
    // those key times, which hides the jump; keep the two lists in step.
    shadow->animations.push_back(SceneAnimation::keyframe(
        QStringLiteral("transformAnimation"), QStringLiteral("transform"),
        {sceneShear(1, 0.1), sceneShear(0, 0.15), sceneShear(-1, 0.1), sceneShear(1, 0.1), sceneShear(0, 0.15), sceneShear(-1, 0.1)},
        {0, 0.37, 0.49, 0.5, 0.7, 1}, Timing::linear));
    shadow->animations.push_back(SceneAnimation::keyframe(opacityKey, QStringLiteral("opacity"),
                                                          {0.0, 0.05, 0.2, 0.05, 0.0, 0.0, 0.2, 0.1, 0.0},
                                                          {0, 0.1, 0.37, 0.48, 0.49, 0.5, 0.7, 0.95, 1}, Timing::linear));
    return shadow;
}

QImage LandscapeView::requiredImage(const QString &name) {
    const QImage image = landscapeImage(name);
    if (image.isNull())
        orvex::fatalError(QStringLiteral("Warning: Unable to locate image named '") + name + QStringLiteral("'"));
    return image;
}

// The hash points into the layers' animation vectors, so adding an animation afterwards can leave
// its pointers dangling. If two animations share a key, the later one in tree order replaces the
// earlier.
void LandscapeView::prepareScene() {
    m_isSceneView = true;
    m_layerTreeAnimations.clear();
    for (const auto &[layer, animation] : m_root->treeAnimations())
        m_layerTreeAnimations.insert(animation->key, {layer, animation});
    setProgress(0.2f);
}

void LandscapeView::setProgress(float progress) {
    m_progress = progress;
    m_renderedIsCurrent = false;
    update();
}

// A name that is not in the tree changes nothing. No animation path sets the position, so the new
// x shows at whatever time is rendered.
void LandscapeView::setLayerPositionX(const QString &layerName, double x) {
    if (SceneLayer *layer = m_root->layerWithName(layerName)) {
        layer->position.setX(x);
        m_renderedIsCurrent = false;
        update();
    }
}

namespace {

// The larger ratio wins, so the view is filled and the excess is cut off evenly. A 500 × 700 view
// gives max(0.5, 1) = 1 and an x offset of -250.
QTransform designToView(QSize size) {
    const double cover = std::max(size.width() / LandscapeView::designSize.width(), size.height() / LandscapeView::designSize.height());
    QTransform transform;
    transform.translate((size.width() - LandscapeView::designSize.width() * cover) / 2,
                        (size.height() - LandscapeView::designSize.height() * cover) / 2);
    transform.scale(cover, cover);
    return transform;
}

} // namespace

const SceneLayer *LandscapeView::layerAt(QPointF point) const {
    return m_root->hitTest(designToView(size()).inverted().map(point), shownTime());
}

void LandscapeView::mouseReleaseEvent(QMouseEvent *event) {
    if (m_isSceneView)
        return;
    if (const SceneLayer *hit = layerAt(event->position())) {
        const QString name = hit->name.isEmpty() ? QStringLiteral("(unnamed)") : hit->name;
        std::fprintf(stdout, "Layer %s was clicked.\n", qPrintable(name));
        std::fflush(stdout);
    }
}

QImage LandscapeView::renderImage(QSize size, double scale) const {
    // linearBurn() edits the pixels of this image directly as premultiplied 32-bit values, so the
    // format must stay.
    QImage image(QSize(int(size.width() * scale), int(size.height() * scale)), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    // Cover the view with the design, centred.
    painter.setTransform(designToView(size));
    m_root->render(painter, shownTime());
    return image;
}

void LandscapeView::paintEvent(QPaintEvent *) {
    const double scale = devicePixelRatioF();
    // The size comparison catches a resize or a screen with another pixel ratio, which do not
    // clear the flag.
    if (!m_renderedIsCurrent || m_rendered.size() != size() * scale) {
        m_rendered = renderImage(size(), scale);
        m_renderedIsCurrent = true;
    }
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), m_rendered);
}

} // namespace ondrix
