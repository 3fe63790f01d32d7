/*
 * Keeps named values whose changes either apply at once or run as interpolations that ask for
 * redraws. LayerTransaction objects form a stack per thread through their outer pointers, and
 * setValue reads the innermost one at the moment of the change. The model value takes the new
 * value immediately, while the shown value comes from the key's running animation until that ends.
 */
#include "OndrixMacEditor/AnimatedLayer.h"

#include <QColor>
#include <QPointF>
#include <QVariantAnimation>

namespace ondrix {

namespace {
thread_local const LayerTransaction *innermost = nullptr;

QEasingCurve bezier(QPointF c1, QPointF c2) {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(c1, c2, QPointF(1, 1));
    return curve;
}
} // namespace

LayerTransaction::LayerTransaction(double duration, QEasingCurve easing)
    : m_duration(duration), m_easing(std::move(easing)), m_outer(innermost) {
    innermost = this;
}

LayerTransaction::LayerTransaction() : m_outer(innermost) { innermost = this; }

LayerTransaction::LayerTransaction(EaseOutWhenAnimated, bool animated, double duration)
    : m_duration(animated ? duration : 0), m_easing(animated ? easeOut() : QEasingCurve()), m_outer(innermost) {
    innermost = this;
}

// Restoring the outer pointer is right only if transactions end in the reverse order of their
// creation, as scoped locals do.
LayerTransaction::~LayerTransaction() { innermost = m_outer; }

const LayerTransaction *LayerTransaction::current() { return innermost; }

QEasingCurve LayerTransaction::easeOut() { return bezier(QPointF(0, 0), QPointF(0.58, 1)); }
QEasingCurve LayerTransaction::easeInEaseOut() { return bezier(QPointF(0.42, 0), QPointF(0.58, 1)); }

AnimatedLayer::AnimatedLayer(QSet<QString> animatedKeys, QObject *parent)
    : QObject(parent), m_animatedKeys(std::move(animatedKeys)) {}

AnimatedLayer::~AnimatedLayer() = default;

QVariant AnimatedLayer::presentationValue(const QString &key) const {
    if (QVariantAnimation *running = m_running.value(key))
        return running->currentValue();
    return m_values.value(key);
}

bool AnimatedLayer::isAnimating(const QString &key) const { return m_running.contains(key); }

void AnimatedLayer::setValue(const QString &key, const QVariant &value) {
    // Read before the running animation is dropped, so a change midway, say at 0.4 on the way from
    // 0 to 1, continues from 0.4 without a jump.
    const QVariant from = presentationValue(key);
    if (QVariantAnimation *running = m_running.take(key)) {
        running->stop();
        running->deleteLater();
    }
    m_values.insert(key, value);
    const LayerTransaction *transaction = LayerTransaction::current();
    // Only values with a start and an end of one kind can be interpolated.
    const bool animate = transaction && transaction->animates() && m_animatedKeys.contains(key) && from.isValid()
                         && value.isValid() && from.metaType() == value.metaType() && from != value;
    if (animate) {
        auto *animation = new QVariantAnimation(this);
        animation->setStartValue(from);
        animation->setEndValue(value);
        // Seconds become whole milliseconds: 0.25 gives 250. The animation keeps its own duration
        // and curve, so it can outlive the transaction.
        animation->setDuration(int(transaction->duration() * 1000));
        animation->setEasingCurve(transaction->easing());
        connect(animation, &QVariantAnimation::valueChanged, this, &AnimatedLayer::displayNeeded);
        connect(animation, &QVariantAnimation::finished, this, [this, key, animation] {
            // The entry may already belong to a later animation of the same key, which must stay.
            if (m_running.value(key) == animation)
                m_running.remove(key);
            animation->deleteLater();
            emit displayNeeded();
        });
        // Stored before start() so that a finish during start() finds its entry to remove.
        m_running.insert(key, animation);
        ++m_animationsStarted;
        animation->start();
    }
    emit displayNeeded();
}

void AnimatedLayer::removeAllAnimations() {
    // The map is emptied first, so presentationValue already returns the targets from m_values
    // while the copied pointers are stopped.
    const auto running = m_running;
    m_running.clear();
    for (QVariantAnimation *animation : running) {
        animation->stop();
        animation->deleteLater();
    }
    emit displayNeeded();
}

} // namespace ondrix
