#pragma once
#include "OndrixMacEditorExport.h"
#include <QEasingCurve>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QVariant>

class QVariantAnimation;

namespace ondrix {

/// The settings that value changes made while it lives take: animated over a
/// duration with a timing curve, or applied at once. Transactions nest; the
/// innermost one counts. Without any, changes apply at once.
class ONDRIX_MAC_EDITOR_EXPORT LayerTransaction {
public:
    /// An animated transaction.
    LayerTransaction(double duration, QEasingCurve easing);
    /// A transaction whose changes apply at once (duration 0, actions off).
    LayerTransaction();
    /// Animated over `duration` with the ease-out curve when asked, else at once.
    static constexpr struct EaseOutWhenAnimated {} easeOutWhenAnimated{};
    LayerTransaction(EaseOutWhenAnimated, bool animated, double duration);
    ~LayerTransaction();
    LayerTransaction(const LayerTransaction &) = delete;
    LayerTransaction &operator=(const LayerTransaction &) = delete;

    [[nodiscard]] static const LayerTransaction *current();
    [[nodiscard]] double duration() const { return m_duration; }
    [[nodiscard]] const QEasingCurve &easing() const { return m_easing; }
    [[nodiscard]] bool animates() const { return m_duration > 0; }

    /// The platform's ease-out curve, a cubic Bézier through (0.58, 1).
    [[nodiscard]] static QEasingCurve easeOut();
    /// The ease-in-ease-out curve, through (0.42, 0) and (0.58, 1).
    [[nodiscard]] static QEasingCurve easeInEaseOut();

private:
    double m_duration = 0;
    QEasingCurve m_easing;
    const LayerTransaction *m_outer = nullptr;
};

/// A set of named values that a control draws from. A change of an animated
/// key inside an animated transaction runs from the value shown at that
/// moment to the new one; any other change applies at once. Every shown
/// change asks for a redraw through `displayNeeded`.
class ONDRIX_MAC_EDITOR_EXPORT AnimatedLayer : public QObject {
    Q_OBJECT
public:
    explicit AnimatedLayer(QSet<QString> animatedKeys, QObject *parent = nullptr);
    ~AnimatedLayer() override;

    /// The value last set (the model value).
    [[nodiscard]] QVariant value(const QString &key) const { return m_values.value(key); }
    /// The value shown now: mid-animation, the interpolated one.
    [[nodiscard]] QVariant presentationValue(const QString &key) const;
    void setValue(const QString &key, const QVariant &value);

    [[nodiscard]] bool isAnimating(const QString &key) const;
    /// Animations started since the layer was made, for tests and tuning.
    [[nodiscard]] int animationsStarted() const { return m_animationsStarted; }
    /// The running animation of a key, or none.
    [[nodiscard]] QVariantAnimation *animation(const QString &key) const { return m_running.value(key); }
    /// Ends every running animation at its target.
    void removeAllAnimations();

signals:
    void displayNeeded();

private:
    QSet<QString> m_animatedKeys;
    QHash<QString, QVariant> m_values;
    QHash<QString, QVariantAnimation *> m_running;
    int m_animationsStarted = 0;
};

} // namespace ondrix
