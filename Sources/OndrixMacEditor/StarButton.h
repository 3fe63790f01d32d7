#pragma once
#include "OndrixMacEditorExport.h"
#include "OndrixMacEditor/AnimatedLayer.h"
#include "OndrixMacEditor/SpringButton.h"

namespace ondrix {

/// The star toggle's drawing: a filled star at "scale" rotated by "rotation"
/// degrees and its outline at "outlineScale", painted in "tintColor" when set.
class ONDRIX_MAC_EDITOR_EXPORT StarAnimationLayer : public AnimatedLayer {
    Q_OBJECT
public:
    explicit StarAnimationLayer(QObject *parent = nullptr);

    /// Every scale and the rotation is exactly 0 or 1: a resting image that
    /// the theme's cache keeps.
    [[nodiscard]] bool hasRestingValues() const;
    /// The image cache key of the resting image shown now.
    [[nodiscard]] QString restingImageKey() const;
    void draw(QPainter &painter, const QRectF &bounds);
};

/// A toggle drawn as a star: on, the filled star grows and the outline
/// shrinks away; off, the reverse, over 0.3 seconds, also when the state is
/// set in code. A mixed state is drawn as off.
class ONDRIX_MAC_EDITOR_EXPORT StarButton : public SpringButton {
    Q_OBJECT
public:
    static constexpr double animationDuration = 0.3;

    explicit StarButton(QWidget *parent = nullptr);

    [[nodiscard]] StarAnimationLayer &animationLayer() const { return *m_layer; }
    [[nodiscard]] std::optional<Color> tintColor() const { return m_tintColor; }
    void setTintColor(const std::optional<Color> &tintColor);

    /// Animates; a value equal to the current one changes nothing.
    void setState(ControlState state) override { setState(state, true); }
    void setState(ControlState state, bool animated);
    void updateState(bool animated);

    [[nodiscard]] QSize sizeHint() const override { return QSize(24, 24); }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void clickTrackingDidEnd() override { updateState(true); }
    void paintEvent(QPaintEvent *event) override;

private:
    StarAnimationLayer *m_layer;
    std::optional<Color> m_tintColor;
};

} // namespace ondrix
