#pragma once
#include "OndrixMacEditorExport.h"
#include <array>

#include "OndrixMacEditor/SpringButton.h"

namespace ondrix {

class DotAnimationLayer;

/// The round toggle: the upcoming-dot glyph whose six parts grow and shrink
/// in 0.15 seconds as the enabled flag, the state and the check-mark mode
/// change. A mixed state is drawn as off.
class ONDRIX_MAC_EDITOR_EXPORT DotButton : public SpringButton {
    Q_OBJECT
public:
    static constexpr double animationDuration = 0.15;

    explicit DotButton(QWidget *parent = nullptr);
    ~DotButton() override;

    [[nodiscard]] DotAnimationLayer &animationLayer() const { return *m_layer; }

    [[nodiscard]] std::optional<Color> tintColor() const { return m_tintColor; }
    void setTintColor(const std::optional<Color> &tintColor);

    /// Plain setters apply at once; the two-argument forms may animate. A
    /// value equal to the current one changes nothing.
    void setState(ControlState state) override;
    void setState(ControlState state, bool animated);
    void setEnabledState(bool enabled, bool animated);
    [[nodiscard]] bool showsCheckmark() const { return m_showsCheckMark; }
    void setShowsCheckmark(bool showsCheckmark) { setShowsCheckMark(showsCheckmark, false); }
    void setShowsCheckMark(bool showsCheckmark, bool animated);

    /// Sent on the second click of a double click instead of a toggle.
    void setDoubleAction(std::function<void()> doubleAction) { m_doubleAction = std::move(doubleAction); }

    /// The next update that would apply at once animates instead.
    void allowImplicitContentAnimations();
    /// Brings the layer to the current flags, state and mode.
    void updateState(bool animated);

    /// The target scale of each part (in the layer's key order) for the
    /// current flags.
    [[nodiscard]] std::array<double, 6> targetScales() const;
    [[nodiscard]] static std::array<double, 6> targetScales(bool enabled, bool on, bool checkmark);

    [[nodiscard]] QSize sizeHint() const override { return QSize(34, 34); }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void clickTrackingDidEnd() override { updateState(true); }
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    DotAnimationLayer *m_layer;
    std::optional<Color> m_tintColor;
    bool m_showsCheckMark = false;
    bool m_changingEnabled = false;
    std::function<void()> m_doubleAction;
};

} // namespace ondrix
