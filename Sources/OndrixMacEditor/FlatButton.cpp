/*
 * Draws a flat button and keeps its colours in step with state, hover and press. Mouse events
 * change the two mouse flags and toggle the state; updateLayerColors then picks a target colour
 * for each role and hands it to the animated layer. The layer's displayNeeded signal schedules a
 * repaint, and paintEvent reads the colours shown at that moment rather than the targets. Title
 * and image positions come from two matching methods that must be changed together.
 */
#include "OndrixMacEditor/FlatButton.h"

#include <QApplication>
#include <QColor>
#include <QEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "OndrixMacEditor/AnimatedLayer.h"
#include "OndrixMacEditor/ThemedDrawing.h"

namespace ondrix {

namespace {
// The layer is created with these names and later asked for them, so both uses must share the same
// strings.
const QString borderColorKey = QStringLiteral("borderColor");
const QString backgroundColorKey = QStringLiteral("backgroundColor");
const QString foregroundColorKey = QStringLiteral("foregroundColor");

/// Halves away from zero.
double roundPoint(double value) { return std::round(value); }
} // namespace

FlatButton::FlatButton(QWidget *parent)
    : SpringButton(parent), m_layer(new AnimatedLayer(QSet<QString>{borderColorKey, backgroundColorKey, foregroundColorKey}, this)) {
    // QWidget::update has several overloads; qOverload picks the one without arguments.
    connect(m_layer, &AnimatedLayer::displayNeeded, this, qOverload<>(&QWidget::update));
    m_alphaValue = isEnabled() ? 1.0 : 0.5;
    setMouseTracking(true);
}

FlatButton::~FlatButton() = default;

QFont FlatButton::titleFont() const {
    // An explicit font wins over the control size.
    if (m_font)
        return *m_font;
    QFont font = QApplication::font();
    // pointSizeF is -1 for a font set in pixels, hence the fallback. From 13 points, small becomes
    // 11, mini 9 and large 14.
    const double system = font.pointSizeF() > 0 ? font.pointSizeF() : 13.0;
    const double small = system - 2;
    switch (m_controlSize) {
    case ControlSize::regular:
        font.setPointSizeF(system);
        break;
    case ControlSize::small:
        font.setPointSizeF(small);
        break;
    case ControlSize::mini:
        font.setPointSizeF(small - 2);
        break;
    case ControlSize::large:
        font.setPointSizeF(system + 1);
        break;
    }
    return font;
}

QSizeF FlatButton::titleSize() const {
    const QFontMetricsF metrics(titleFont());
    return QSizeF(metrics.horizontalAdvance(text()), metrics.height());
}

QSize FlatButton::sizeHint() const {
    const QSizeF title = titleSize();
    const QSizeF imageSize = image() ? image()->size() : QSizeF();
    // Spacing counts twice because the hugging layout leaves that much between image and title. A
    // 40 by 15 title, a 16 by 16 image and spacing 4 give 40 + 16 + 8 + 16 = 80 by 16 + 8 = 24.
    return QSize(int(std::ceil(title.width() + imageSize.width() + 2 * m_imageSpacing + 16)),
                 int(std::ceil(std::max(title.height(), imageSize.height()) + 8)));
}

std::optional<QPointF> FlatButton::imageOrigin() const {
    if (!image() || m_imagePosition == ImagePosition::noImage)
        return std::nullopt;
    const double W = width(), H = height(), iw = image()->size().width(), ih = image()->size().height();
    const QSizeF title = titleSize();
    const double tw = title.width(), th = title.height(), S = m_imageSpacing;
    const bool hug = m_imageHugsTitle;
    // Centred on both axes by default; each case below moves only one axis. Image-only and
    // overlapping images keep the centre.
    double x = (W - iw) / 2, y = (H - ih) / 2;
    switch (m_imagePosition) {
    case ImagePosition::imageLeft:
    case ImagePosition::imageLeading:
        // Hugging centres image and title as a group. With width 100, image 16, title 40 and
        // spacing 4, the image starts at 18 and the title at 42, leaving 18 free on both sides and
        // a gap of 8. Without hugging the image sits 4 from the left edge and the title ends 4
        // from the right. Leading is treated as left, whatever the layout direction.
        x = hug ? (W - iw - tw) / 2 - S : S;
        break;
    case ImagePosition::imageRight:
    case ImagePosition::imageTrailing:
        x = hug ? (W - iw + tw) / 2 + S : W - iw - S;
        break;
    case ImagePosition::imageBelow:
        y = hug ? (H - ih + th) / 2 + S : H - ih - S;
        break;
    case ImagePosition::imageAbove:
        y = hug ? (H - ih - th) / 2 - S : S;
        break;
    default:
        break;
    }
    return QPointF(roundPoint(x), roundPoint(y));
}

std::optional<QRectF> FlatButton::titleFrame() const {
    if (text().isEmpty() || m_imagePosition == ImagePosition::imageOnly)
        return std::nullopt;
    const double W = width(), H = height();
    // A missing image counts as zero size, but the position still applies: with imageLeft and no
    // hugging the title stays at the right edge.
    const double iw = image() ? image()->size().width() : 0, ih = image() ? image()->size().height() : 0;
    const QSizeF title = titleSize();
    const double tw = title.width(), th = title.height(), S = m_imageSpacing;
    const bool hug = m_imageHugsTitle;
    double x = (W - tw) / 2, y = (H - th) / 2;
    switch (m_imagePosition) {
    case ImagePosition::imageLeft:
    case ImagePosition::imageLeading:
        // The counterpart of the same case in imageOrigin, with the signs turned round.
        x = hug ? (W + iw - tw) / 2 + S : W - tw - S;
        break;
    case ImagePosition::imageRight:
    case ImagePosition::imageTrailing:
        x = hug ? (W - iw - tw) / 2 - S : S;
        break;
    case ImagePosition::imageBelow:
        y = hug ? (H - ih - th) / 2 - S : S;
        break;
    case ImagePosition::imageAbove:
        y = hug ? (H + ih - th) / 2 + S : H - th - S;
        break;
    default:
        break;
    }
    return QRectF(roundPoint(x), roundPoint(y), std::ceil(tw), std::ceil(th));
}

void FlatButton::setState(ControlState state) {
    // The state has to be stored first, because updateLayerColors reads it back through state().
    storeState(state);
    updateLayerColors();
}

std::optional<Color> FlatButton::shownColor(const QString &role) const {
    // The presentation value includes a running animation, whereas value(), used in animateColor,
    // gives what was last set. An invalid variant means no colour.
    const QVariant shown = m_layer->presentationValue(role);
    if (!shown.isValid())
        return std::nullopt;
    return fromQColor(shown.value<QColor>());
}

void FlatButton::animateColor(const QString &role, const std::optional<Color> &target) {
    // Roles whose colour stays the same, or stays absent, are left alone, so the counter rises
    // only for real changes.
    const QVariant current = m_layer->value(role);
    const QVariant wanted = colorValue(target);
    if (!current.isValid() && !wanted.isValid())
        return;
    if (current.isValid() && wanted.isValid() && current.value<QColor>() == wanted.value<QColor>())
        return;
    ++m_colorAnimationsAdded;
    m_layer->setValue(role, wanted);
}

void FlatButton::updateLayerColors() {
    m_layer->removeAllAnimations();
    // The transaction has to stay a named local: it lives until the method ends and so spans all
    // three colour changes below.
    const LayerTransaction transaction(m_animationDuration, QEasingCurve(QEasingCurve::Linear));
    const bool on = state() == ControlState::on;
    // A press suppresses the hover colour so that the highlight can show through.
    const bool hovering = m_mouseIsHovering && !m_mouseIsDown;
    // Hover comes before highlight, and highlight before normal. A missing hover or highlight
    // colour falls through to the next one; a missing normal colour leaves the role without any.
    const auto choose = [&](const std::optional<Color> &hover, const std::optional<Color> &highlight,
                            const std::optional<Color> &normal) -> std::optional<Color> {
        if (hover && hovering)
            return hover;
        if (on && highlight)
            return highlight;
        return normal;
    };
    animateColor(borderColorKey, choose(m_borderHoverColor, m_borderHighlightColor, m_borderColor));
    animateColor(backgroundColorKey, choose(m_backgroundHoverColor, m_backgroundHighlightColor, m_backgroundColor));
    // The title has no hover colour, so only the state decides.
    animateColor(foregroundColorKey, on && m_titleHighlightColor ? m_titleHighlightColor : m_titleColor);
}

// Goes through setState, so each toggle also refreshes the colours.
void FlatButton::toggle() { setState(state() == ControlState::on ? ControlState::off : ControlState::on); }

// Double clicks are forwarded here as well, so a quick second press toggles again like the first.
void FlatButton::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::RightButton) {
        SpringButton::mousePressEvent(event);
        return;
    }
    if (event->button() != Qt::LeftButton || !isEnabled())
        return;
    // Guards only the colour refresh; the toggle below happens on each accepted press.
    const bool wasDown = m_mouseIsDown;
    m_mouseIsDown = true;
    if (m_backgroundHighlightColor && !wasDown)
        updateLayerColors();
    toggle();
}

void FlatButton::enterEvent(QEnterEvent *) {
    const bool wasHovering = m_mouseIsHovering;
    m_mouseIsHovering = true;
    if (m_backgroundHoverColor && !wasHovering)
        updateLayerColors();
    if (m_mouseIsDown)
        toggle();
}

void FlatButton::leaveEvent(QEvent *) {
    const bool wasHovering = m_mouseIsHovering;
    m_mouseIsHovering = false;
    if (m_backgroundHoverColor && wasHovering)
        updateLayerColors();
    if (m_mouseIsDown) {
        // Clearing the flag before toggling back cancels the press: a later release finds it false
        // and returns without emitting action().
        m_mouseIsDown = false;
        if (m_backgroundHighlightColor)
            updateLayerColors();
        toggle();
    }
}

void FlatButton::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton)
        return;
    const bool wasHovering = m_mouseIsHovering;
    // Release ends the hover state too, so hover colours return only with the next enter event.
    m_mouseIsHovering = false;
    if (m_backgroundHoverColor && wasHovering)
        updateLayerColors();
    if (!m_mouseIsDown)
        return;
    m_mouseIsDown = false;
    if (m_backgroundHighlightColor)
        updateLayerColors();
    // The press has already toggled once. A momentary button that was off goes on and then off
    // again here, while any other button keeps the new state.
    if (m_momentary)
        toggle();
    // Emitted last, so receivers see the final state and colours.
    emit action();
}

void FlatButton::changeEvent(QEvent *event) {
    SpringButton::changeEvent(event);
    // A disabled button lets clicks through to what lies beneath, and is
    // drawn at half strength so that it looks as it acts.
    if (event->type() == QEvent::EnabledChange) {
        setAttribute(Qt::WA_TransparentForMouseEvents, !isEnabled());
        // The same two values as in the constructor; paintEvent applies them to everything it
        // draws.
        m_alphaValue = isEnabled() ? 1.0 : 0.5;
        update();
    }
}

void FlatButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_alphaValue);
    // A stroke is centred on its path, so the shape is inset by half the border. A border of 2
    // insets it by 1 and its outer edge meets the widget's edge.
    const QRectF bounds = QRectF(rect()).adjusted(m_borderWidth / 2, m_borderWidth / 2, -m_borderWidth / 2, -m_borderWidth / 2);
    QPainterPath shape;
    shape.addRoundedRect(bounds, m_cornerRadius, m_cornerRadius);
    if (const auto background = shownColor(backgroundColorKey))
        painter.fillPath(shape, toQColor(*background));
    // The width check matters because Qt draws a pen of width 0 as a one-pixel line instead of
    // nothing.
    if (const auto border = shownColor(borderColorKey); border && m_borderWidth > 0)
        painter.strokePath(shape, QPen(toQColor(*border), m_borderWidth));
    // Image and title share this colour. Without one the title uses the palette's button text
    // colour, and the image is drawn with none passed.
    const std::optional<Color> title = shownColor(foregroundColorKey);
    if (const auto origin = imageOrigin())
        drawImage(painter, image(), QRectF(*origin, image()->size()), title);
    if (const auto frame = titleFrame()) {
        painter.setFont(titleFont());
        painter.setPen(title ? toQColor(*title) : palette().color(QPalette::ButtonText));
        // titleFrame has already placed the text, so it is drawn from the top left, and glyphs
        // reaching past the measured frame are not cut off.
        painter.drawText(*frame, Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, text());
    }
}

} // namespace ondrix
