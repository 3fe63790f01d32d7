#include "OndrixMacEditor/EmptySectionList/LandscapeView.h"

#include <QPainter>

#include "OndrixMacEditor/EmptySectionList/LandscapeImages.h"
#include "OrvexFoundation/Core/FatalError.h"

namespace ondrix {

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

QImage LandscapeView::requiredImage(const QString &name) {
    const QImage image = landscapeImage(name);
    if (image.isNull())
        orvex::fatalError(QStringLiteral("Warning: Unable to locate image named '") + name + QStringLiteral("'"));
    return image;
}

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

void LandscapeView::setLayerPositionX(const QString &layerName, double x) {
    if (SceneLayer *layer = m_root->layerWithName(layerName)) {
        layer->position.setX(x);
        m_renderedIsCurrent = false;
        update();
    }
}

QImage LandscapeView::renderImage(QSize size, double scale) const {
    QImage image(QSize(int(size.width() * scale), int(size.height() * scale)), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    // Cover the view with the design, centred.
    const double cover = std::max(size.width() / designSize.width(), size.height() / designSize.height());
    painter.translate((size.width() - designSize.width() * cover) / 2, (size.height() - designSize.height() * cover) / 2);
    painter.scale(cover, cover);
    m_root->render(painter, shownTime());
    return image;
}

void LandscapeView::paintEvent(QPaintEvent *) {
    const double scale = devicePixelRatioF();
    if (!m_renderedIsCurrent || m_rendered.size() != size() * scale) {
        m_rendered = renderImage(size(), scale);
        m_renderedIsCurrent = true;
    }
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), m_rendered);
}

} // namespace ondrix
