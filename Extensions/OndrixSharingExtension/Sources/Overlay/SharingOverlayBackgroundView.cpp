#include "Sources/Overlay/SharingOverlayBackgroundView.h"

#include <QEvent>
#include <QPainter>
#include <QRandomGenerator>
#include <QTimer>
#include <algorithm>
#include "OndrixMacEditor/EmptySectionList/LandscapeView.h"
#include "OndrixMacEditor/EmptySectionList/SceneLayer.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "Sources/Overlay/ParachuteEmitter.h"
#include "Sources/Overlay/ParachuteImages.h"

namespace ondrix {

ParachutesLayer *ParachutesLayer::make(LandscapeView &landscape, bool dark, std::uint32_t seed) {
    const SceneLayer *universe = landscape.rootLayer().layerWithName(QStringLiteral("Universe"));
    if (!universe) {
        ORVEX_LOG_ERROR(QStringLiteral("Failed to locate Universe layer"));
        return nullptr;
    }
    const QRectF frame(universe->position - QPointF(universe->bounds.width() * universe->anchorPoint.x(),
                                                    universe->bounds.height() * universe->anchorPoint.y()),
                       universe->bounds);
    auto emitter = std::make_unique<ParachuteEmitter>(seed, LandscapeView::designSize.width() / 2, dark, &ParachuteImages::exists);
    return new ParachutesLayer(landscape, std::move(emitter), frame);
}

ParachutesLayer::ParachutesLayer(LandscapeView &landscape, std::unique_ptr<ParachuteEmitter> emitter, QRectF universe)
    : QWidget(&landscape), m_emitter(std::move(emitter)), m_universe(universe) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(landscape.rect());
    landscape.installEventFilter(this);
    setWindowOpacity(0.97);
    m_clock.start();
    m_timer = new QTimer(this);
    m_timer->setInterval(50);
    connect(m_timer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    m_timer->start();
    show();
}

ParachutesLayer::~ParachutesLayer() = default;

double ParachutesLayer::time() const { return m_fixedTime >= 0 ? m_fixedTime : m_clock.elapsed() / 1000.0; }

void ParachutesLayer::setTime(double seconds) {
    m_fixedTime = seconds;
    m_timer->stop();
    update();
}

bool ParachutesLayer::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::Resize && watched == parentWidget())
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void ParachutesLayer::paintEvent(QPaintEvent *) {
    // The landscape covers the view with its design; the parachutes follow it.
    const QSizeF design = LandscapeView::designSize;
    const double factor = std::max(width() / design.width(), height() / design.height());
    const QPointF offset((width() - design.width() * factor) / 2, (height() - design.height() * factor) / 2);
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(0.97);
    painter.translate(offset);
    painter.scale(factor, factor);
    painter.setClipRect(m_universe);
    for (const ParachuteParticle &particle : m_emitter->particles(time())) {
        const QImage image = ParachuteImages::image(particle.imageName);
        if (image.isNull() || particle.scale <= 0 || particle.alpha <= 0)
            continue;
        const QSizeF size = image.deviceIndependentSize() * particle.scale;
        // Emitters count y upwards from the universe's bottom.
        const QPointF centre(m_universe.left() + particle.position.x(), m_universe.bottom() - particle.position.y());
        painter.save();
        painter.setOpacity(0.97 * particle.alpha);
        painter.translate(centre);
        painter.rotate(-particle.rotation * 180 / M_PI);
        painter.drawImage(QRectF(QPointF(-size.width() / 2, -size.height() / 2), size), image);
        painter.restore();
    }
}

Parachutable::Parachutable() : m_seed(QRandomGenerator::global()->generate()) {}
Parachutable::~Parachutable() = default;

void Parachutable::setShowParachutes(bool show) {
    if (show && !m_parachutesLayer) {
        m_parachutesLayer = ParachutesLayer::make(landscape(), isDark(), m_seed);
    } else if (!show && m_parachutesLayer) {
        delete m_parachutesLayer.data();
    }
}

SharingOverlayBackgroundView::SharingOverlayBackgroundView(QWidget *parent) : EmptySectionListOverlayBackgroundView(parent) {}

SharingOverlayDarkBackgroundView::SharingOverlayDarkBackgroundView(QWidget *parent)
    : EmptySectionListOverlayDarkBackgroundView(parent) {}

} // namespace ondrix
