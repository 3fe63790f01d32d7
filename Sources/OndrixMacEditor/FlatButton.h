#pragma once
#include "OndrixMacEditorExport.h"
#include <QFont>
#include <QRectF>

#include "OndrixMacEditor/SpringButton.h"

namespace ondrix {

class AnimatedLayer;

/// A spring button drawn flat: a background with a border and rounded
/// corners, a title and an image. Border and background have normal, hover
/// and highlight (state on) colours, the title normal and highlight; changes
/// animate over `animationDuration`. A press toggles the state; a momentary
/// button toggles back on release. Leaving the button while pressed cancels
/// the press. The image is painted in the title's colour.
class ONDRIX_MAC_EDITOR_EXPORT FlatButton : public SpringButton {
    Q_OBJECT
public:
    enum class ImagePosition { noImage, imageOnly, imageLeft, imageRight, imageBelow, imageAbove, imageOverlaps, imageLeading, imageTrailing };
    enum class ControlSize { regular, small, mini, large };

    explicit FlatButton(QWidget *parent = nullptr);
    ~FlatButton() override;

    // Colours; every change updates the drawing.
    void setTitleColor(const std::optional<Color> &color) { m_titleColor = color; updateLayerColors(); }
    void setTitleHighlightColor(const std::optional<Color> &color) { m_titleHighlightColor = color; updateLayerColors(); }
    void setBackgroundColor(const std::optional<Color> &color) { m_backgroundColor = color; updateLayerColors(); }
    void setBackgroundHoverColor(const std::optional<Color> &color) { m_backgroundHoverColor = color; updateLayerColors(); }
    void setBackgroundHighlightColor(const std::optional<Color> &color) { m_backgroundHighlightColor = color; updateLayerColors(); }
    void setBorderColor(const std::optional<Color> &color) { m_borderColor = color; updateLayerColors(); }
    void setBorderHoverColor(const std::optional<Color> &color) { m_borderHoverColor = color; updateLayerColors(); }
    void setBorderHighlightColor(const std::optional<Color> &color) { m_borderHighlightColor = color; updateLayerColors(); }

    [[nodiscard]] double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius) { m_cornerRadius = radius; update(); }
    [[nodiscard]] double borderWidth() const { return m_borderWidth; }
    void setBorderWidth(double width) { m_borderWidth = width; update(); }
    [[nodiscard]] bool momentary() const { return m_momentary; }
    void setMomentary(bool momentary) { m_momentary = momentary; }
    [[nodiscard]] double animationDuration() const { return m_animationDuration; }
    void setAnimationDuration(double seconds) { m_animationDuration = seconds; }
    [[nodiscard]] double imageSpacing() const { return m_imageSpacing; }
    void setImageSpacing(double spacing) { m_imageSpacing = spacing; }
    [[nodiscard]] ImagePosition imagePosition() const { return m_imagePosition; }
    void setImagePosition(ImagePosition position) { m_imagePosition = position; update(); }
    [[nodiscard]] bool imageHugsTitle() const { return m_imageHugsTitle; }
    void setImageHugsTitle(bool hugs) { m_imageHugsTitle = hugs; update(); }
    [[nodiscard]] ControlSize controlSize() const { return m_controlSize; }
    void setControlSize(ControlSize size) { m_controlSize = size; update(); }
    /// None draws the title in the system font of the control size.
    void setTitleFont(const std::optional<QFont> &font) { m_font = font; update(); }
    [[nodiscard]] QFont titleFont() const;

    void setState(ControlState state) override;

    /// Where the image's top-left corner goes (rounded to whole points), or
    /// none when no image is drawn.
    [[nodiscard]] std::optional<QPointF> imageOrigin() const;
    /// Where the title goes, or none when no title is drawn.
    [[nodiscard]] std::optional<QRectF> titleFrame() const;

    /// Applies the colours for the current state, hover and press.
    void updateLayerColors();
    /// The colours shown for the roles now (animations included).
    [[nodiscard]] std::optional<Color> shownColor(const QString &role) const;
    /// Colour changes animated so far, for tests.
    [[nodiscard]] int colorAnimationsAdded() const { return m_colorAnimationsAdded; }
    [[nodiscard]] double alphaValue() const { return m_alphaValue; }
    [[nodiscard]] bool mouseIsDown() const { return m_mouseIsDown; }
    [[nodiscard]] bool mouseIsHovering() const { return m_mouseIsHovering; }

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override { mousePressEvent(event); }
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void animateColor(const QString &role, const std::optional<Color> &target);
    void toggle();
    [[nodiscard]] QSizeF titleSize() const;

    std::optional<Color> m_titleColor, m_titleHighlightColor, m_backgroundColor, m_backgroundHoverColor,
        m_backgroundHighlightColor, m_borderColor, m_borderHoverColor, m_borderHighlightColor;
    double m_cornerRadius = 0;
    double m_borderWidth = 0;
    bool m_momentary = true;
    double m_animationDuration = 0;
    double m_imageSpacing = 0;
    ImagePosition m_imagePosition = ImagePosition::noImage;
    bool m_imageHugsTitle = false;
    ControlSize m_controlSize = ControlSize::regular;
    std::optional<QFont> m_font;
    AnimatedLayer *m_layer;
    bool m_mouseIsDown = false;
    bool m_mouseIsHovering = false;
    double m_alphaValue = 1.0;
    int m_colorAnimationsAdded = 0;
};

} // namespace ondrix
