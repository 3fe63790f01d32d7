#pragma once
#include "OndrixMacEditorExport.h"
#include "OndrixMacEditor/SpringButton.h"

namespace ondrix {

class DotAnimationLayer;

/// A check box whose square is the dot glyph: an 18-point inner ring with a
/// filled dot while the box is on, changing over 0.2 seconds on a click. The
/// title follows the dot after `imagePadding`. A disabled box is drawn at
/// 20 % opacity.
class ONDRIX_MAC_EDITOR_EXPORT DotCheckbox : public SpringButton {
    Q_OBJECT
public:
    static constexpr double animationDuration = 0.2;
    static constexpr double dotSize = 18;

    explicit DotCheckbox(QWidget *parent = nullptr);
    ~DotCheckbox() override;

    [[nodiscard]] DotAnimationLayer &animationLayer() const { return *m_layer; }

    [[nodiscard]] double imagePadding() const { return m_imagePadding; }
    void setImagePadding(double padding);
    [[nodiscard]] std::optional<Color> tintColor() const { return m_tintColor; }
    void setTintColor(const std::optional<Color> &tintColor);

    /// Applies at once; a value equal to the current one changes nothing.
    void setState(ControlState state) override { setState(state, false); }
    void setState(ControlState state, bool animated);
    void updateState(bool animated);

    [[nodiscard]] double targetDotScale() const { return state() == ControlState::on ? 1.0 : 0.0; }
    [[nodiscard]] double targetInnerRingScale() const { return 0.85; }
    [[nodiscard]] double alphaValue() const { return m_alphaValue; }
    /// The dot's square, vertically centred at the leading edge.
    [[nodiscard]] QRectF dotRect() const;

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void clickTrackingDidEnd() override;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    DotAnimationLayer *m_layer;
    double m_imagePadding = 6.0;
    std::optional<Color> m_tintColor;
    double m_alphaValue = 1.0;
};

} // namespace ondrix
