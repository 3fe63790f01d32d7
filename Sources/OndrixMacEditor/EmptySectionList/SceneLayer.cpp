/*
 * Evaluates timed property changes and paints a tree of layers as it looks at one moment. For each
 * layer, present() copies the stored properties and lets the animations overwrite the copy,
 * placement() turns the result into a transform, and renderLayer() draws either straight into the
 * painter or through a transparent buffer when pixels have to be masked, filtered or blended as a
 * whole. Rendering leaves the layers themselves unchanged. hitTest() uses the same copy and the
 * same transform, so a change to either function affects drawing and hit testing together.
 */
#include "OndrixMacEditor/EmptySectionList/SceneLayer.h"

#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "OndrixMacEditor/AnimatedLayer.h"

namespace ondrix {

// Two values with no key times are the form that valueAt() recognises as a from-to run and eases
// as a whole.
SceneAnimation SceneAnimation::basic(QString key, QString keyPath, QVariant from, QVariant to, Timing timing) {
    SceneAnimation animation;
    animation.key = std::move(key);
    animation.keyPath = std::move(keyPath);
    animation.values = {std::move(from), std::move(to)};
    animation.timing = timing;
    return animation;
}

// Values and key times are matched by index, and the times must ascend, since valueAt() takes the
// first one that is not below the wanted fraction. Surplus entries in the longer list are ignored.
SceneAnimation SceneAnimation::keyframe(QString key, QString keyPath, QList<QVariant> values, QList<double> keyTimes, Timing timing) {
    SceneAnimation animation;
    animation.key = std::move(key);
    animation.keyPath = std::move(keyPath);
    animation.values = std::move(values);
    animation.keyTimes = std::move(keyTimes);
    animation.timing = timing;
    return animation;
}

namespace {

double mix(double a, double b, double f) { return a + (b - a) * f; }

QColor mixColors(const QColor &a, const QColor &b, double f) {
    return QColor::fromRgbF(float(mix(a.redF(), b.redF(), f)), float(mix(a.greenF(), b.greenF(), f)),
                            float(mix(a.blueF(), b.blueF(), f)), float(mix(a.alphaF(), b.alphaF(), f)));
}

// The type of the first value decides how both are read, so neighbouring key values must have the
// same type. Lists are mixed entry by entry up to the shorter length, and a type without a branch
// of its own is read as a number.
QVariant interpolate(const QVariant &a, const QVariant &b, double f) {
    if (a.typeId() == QMetaType::QColor)
        return mixColors(a.value<QColor>(), b.value<QColor>(), f);
    if (a.typeId() == QMetaType::QVariantList) {
        const QVariantList from = a.toList(), to = b.toList();
        QVariantList result;
        for (qsizetype index = 0; index < std::min(from.size(), to.size()); ++index)
            result.append(interpolate(from[index], to[index], f));
        return result;
    }
    if (a.typeId() == QMetaType::QTransform) {
        const QTransform x = a.value<QTransform>(), y = b.value<QTransform>();
        // Component by component: the landscape's transforms only shear and scale.
        return QTransform(mix(x.m11(), y.m11(), f), mix(x.m12(), y.m12(), f), mix(x.m13(), y.m13(), f),
                          mix(x.m21(), y.m21(), f), mix(x.m22(), y.m22(), f), mix(x.m23(), y.m23(), f),
                          mix(x.m31(), y.m31(), f), mix(x.m32(), y.m32(), f), mix(x.m33(), y.m33(), f));
    }
    if (a.typeId() == QMetaType::QRectF) {
        const QRectF x = a.toRectF(), y = b.toRectF();
        return QRectF(mix(x.x(), y.x(), f), mix(x.y(), y.y(), f), mix(x.width(), y.width(), f), mix(x.height(), y.height(), f));
    }
    return mix(a.toDouble(), b.toDouble(), f);
}

} // namespace

QVariant SceneAnimation::valueAt(double time) const {
    if (values.isEmpty())
        return {};
    // Times outside the run are clamped, which makes the first and last values hold. The duration
    // is a divisor and must be above zero.
    double fraction = std::clamp(time / duration, 0.0, 1.0);
    // A from-to animation eases its whole run; key frames ease each segment,
    // so every key time is reached exactly at its moment.
    const bool eased = timing == Timing::easeInEaseOut;
    if (eased && keyTimes.isEmpty() && values.size() == 2)
        fraction = LayerTransaction::easeInEaseOut().valueForProgress(fraction);
    // Excludes the from-to form, whose fraction is already eased above; without this it would be
    // eased twice.
    const bool easeSegments = eased && !(keyTimes.isEmpty() && values.size() == 2);
    QList<double> times = keyTimes;
    // Even spacing: three values get 0, 0.5 and 1. A single value gets 0, which avoids dividing by
    // zero.
    if (times.isEmpty()) {
        for (qsizetype index = 0; index < values.size(); ++index)
            times.append(values.size() == 1 ? 0.0 : double(index) / double(values.size() - 1));
    }
    const qsizetype count = std::min(times.size(), values.size());
    // Also covers a first key time above 0: the first value holds until then. Past this check the
    // fraction lies after times[0], so the loop can start at the second key.
    if (fraction <= times.first())
        return values.first();
    for (qsizetype index = 1; index < count; ++index) {
        // With two equal key times the earlier value shows at that exact moment and the later one
        // takes over right after it, which makes a jump.
        if (fraction <= times[index]) {
            // For example, 0.2 s of 2 s is the fraction 0.1. Between the keys 0.03 and 0.2 that
            // gives f = 0.07 / 0.17, about 0.41, and an opacity going linearly from 0.2 to 0 is
            // then about 0.12.
            const double span = times[index] - times[index - 1];
            double f = span > 0 ? (fraction - times[index - 1]) / span : 1.0;
            if (easeSegments)
                f = LayerTransaction::easeInEaseOut().valueForProgress(f);
            return interpolate(values[index - 1], values[index], f);
        }
    }
    // Reached when the last key time is below the fraction, as with keys that end at 0.5: the last
    // value holds for the rest of the run.
    return values[count - 1];
}

// The tree takes ownership. The returned pointer survives later additions, because growing the
// vector moves the owning pointers and not the layers. Later sublayers are drawn on top of earlier
// ones.
SceneLayer *SceneLayer::addSublayer(std::unique_ptr<SceneLayer> layer) {
    sublayers.push_back(std::move(layer));
    return sublayers.back().get();
}

// Searches depth first: this layer, its mask, then the sublayers in drawing order. With duplicate
// names the first match wins.
SceneLayer *SceneLayer::layerWithName(const QString &wanted) {
    if (name == wanted)
        return this;
    if (mask) {
        if (SceneLayer *found = mask->layerWithName(wanted))
            return found;
    }
    for (const auto &sublayer : sublayers) {
        if (SceneLayer *found = sublayer->layerWithName(wanted))
            return found;
    }
    return nullptr;
}

// Looks at this layer alone. The pointer refers into the animations vector and may dangle once
// another animation is added.
SceneAnimation *SceneLayer::animation(const QString &key) {
    for (SceneAnimation &candidate : animations) {
        if (candidate.key == key)
            return &candidate;
    }
    return nullptr;
}

// If a key occurs twice, the first layer in the order of treeAnimations() is returned.
SceneLayer *SceneLayer::layerWithAnimation(const QString &key) {
    for (const auto &[layer, animation] : treeAnimations()) {
        if (animation->key == key)
            return layer;
    }
    return nullptr;
}

// The order is own animations, then the mask's, then those of the sublayers. The animation
// pointers lead into each layer's vector, so they hold only as long as those vectors are not
// changed.
std::vector<std::pair<SceneLayer *, SceneAnimation *>> SceneLayer::treeAnimations() {
    std::vector<std::pair<SceneLayer *, SceneAnimation *>> found;
    for (SceneAnimation &own : animations)
        found.emplace_back(this, &own);
    if (mask) {
        const auto masked = mask->treeAnimations();
        found.insert(found.end(), masked.begin(), masked.end());
    }
    for (const auto &sublayer : sublayers) {
        const auto below = sublayer->treeAnimations();
        found.insert(found.end(), below.begin(), below.end());
    }
    return found;
}

namespace {

/// A layer's properties as shown at one moment.
struct Presented {
    // present() fills these fields by position, so their order has to match its initialiser.
    QSizeF bounds;
    double opacity;
    std::optional<QColor> backgroundColor;
    QColor fillColor;
    QTransform transform;
    double rotation;
    QList<QColor> gradientColors;
    std::vector<SceneFilter> filters;
};

// Animations are applied in list order, so the later of two with the same key path wins. A key
// path that matches no branch has no effect.
Presented present(const SceneLayer &layer, double time) {
    Presented shown{layer.bounds, layer.opacity, layer.backgroundColor, layer.fillColor, layer.transform,
                    layer.rotation, layer.gradientColors, layer.filters};
    for (const SceneAnimation &animation : layer.animations) {
        // An animation without values yields an invalid variant, which reads as 0 for a number; an
        // opacity animation therefore needs at least one value.
        const QVariant value = animation.valueAt(time);
        const QString &path = animation.keyPath;
        if (path == QLatin1String("opacity")) {
            shown.opacity = value.toDouble();
        } else if (path == QLatin1String("backgroundColor")) {
            shown.backgroundColor = value.value<QColor>();
        } else if (path == QLatin1String("fillColor")) {
            shown.fillColor = value.value<QColor>();
        } else if (path == QLatin1String("colors")) {
            shown.gradientColors.clear();
            for (const QVariant &color : value.toList())
                shown.gradientColors.append(color.value<QColor>());
        } else if (path == QLatin1String("transform")) {
            shown.transform = value.value<QTransform>();
        } else if (path == QLatin1String("transform.rotation.z")) {
            shown.rotation = value.toDouble();
        } else if (path == QLatin1String("bounds")) {
            // The size alone is taken; the rectangle's origin plays no part, since the layer is
            // placed by its position and anchor.
            shown.bounds = value.toRectF().size();
        } else if (path.startsWith(QLatin1String("filters."))) {
            // The path must split into exactly three parts, so a filter name containing a dot
            // would not be matched. The exposure and the colour can be animated, the intensity
            // cannot.
            const QStringList parts = path.split(QLatin1Char('.'));
            for (SceneFilter &filter : shown.filters) {
                if (parts.size() == 3 && filter.name == parts[1]) {
                    if (parts[2] == QLatin1String("inputEV"))
                        filter.inputEV = value.toDouble();
                    else if (parts[2] == QLatin1String("inputColor"))
                        filter.inputColor = value.value<QColor>();
                }
            }
        }
    }
    return shown;
}

// The sRGB transfer curve and its inverse. Exposure is a multiplication of light, so it needs
// linear values: 0.5 becomes about 0.214, one stop doubles that to 0.428, and encoding it again
// gives about 0.69.
double toLinear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
double toSRGB(double c) { return c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1 / 2.4) - 0.055; }

void applyFilter(QImage &image, const SceneFilter &filter) {
    // An inputEV of 0 gives a gain of 1 and leaves the brightness alone; 1 doubles the light and
    // -1 halves it.
    const double gain = std::pow(2.0, filter.inputEV);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Most of a layer's buffer is empty.
            if (qAlpha(line[x]) == 0)
                continue;
            // The colour is separated from its alpha first, because the curve is not linear and
            // would shift the colours of half-transparent edges.
            QColor pixel = QColor::fromRgba(qUnpremultiply(line[x]));
            double r = pixel.redF(), g = pixel.greenF(), b = pixel.blueF();
            if (filter.name == QLatin1String("CIExposureAdjust")) {
                r = toSRGB(std::min(1.0, toLinear(r) * gain));
                g = toSRGB(std::min(1.0, toLinear(g) * gain));
                b = toSRGB(std::min(1.0, toLinear(b) * gain));
            } else if (filter.name == QLatin1String("CIColorMonochrome")) {
                // The weights add up to 1, so a white pixel has luminance 1 and at intensity 1
                // takes on inputColor itself. Intensity 0 keeps the pixel's own colour.
                const double luminance = 0.2126 * r + 0.7152 * g + 0.0722 * b;
                r = mix(r, luminance * filter.inputColor.redF(), filter.inputIntensity);
                g = mix(g, luminance * filter.inputColor.greenF(), filter.inputIntensity);
                b = mix(b, luminance * filter.inputColor.blueF(), filter.inputIntensity);
            }
            pixel.setRgbF(float(r), float(g), float(b), pixel.alphaF());
            line[x] = qPremultiply(pixel.rgba());
        }
    }
}

/// Linear burn: source + destination − 1 per channel, weighted by the source's coverage.
void linearBurn(QImage &destination, const QImage &source, double opacity) {
    // Pixels are paired by their coordinates, so both images need the same origin and pixel ratio,
    // and the source must be at least as large as the destination.
    for (int y = 0; y < destination.height(); ++y) {
        auto *to = reinterpret_cast<QRgb *>(destination.scanLine(y));
        const auto *from = reinterpret_cast<const QRgb *>(source.constScanLine(y));
        for (int x = 0; x < destination.width(); ++x) {
            const QRgb s = qUnpremultiply(from[x]);
            const int coverage = int(qAlpha(s) * opacity);
            if (coverage == 0)
                continue;
            const QRgb d = qUnpremultiply(to[x]);
            // For example, 200 under 180 burns to 200 + 180 - 255 = 125; at a coverage of 128 the
            // result is (200 * 127 + 125 * 128) / 255 = 162. A white source changes nothing.
            const auto burn = [&](int dc, int sc) {
                const int burned = std::max(0, dc + sc - 255);
                return (dc * (255 - coverage) + burned * coverage) / 255;
            };
            // The destination keeps its own alpha, so burning cannot make transparent areas
            // visible.
            to[x] = qPremultiply(qRgba(burn(qRed(d), qRed(s)), burn(qGreen(d), qGreen(s)), burn(qBlue(d), qBlue(s)), qAlpha(d)));
        }
    }
}

// Sharing the device's pixel ratio lets the painter's transform be reused unchanged on the buffer.
// The fill is needed because a new QImage holds uninitialised pixels.
QImage blankLike(const QPainter &painter) {
    const QPaintDevice *device = painter.device();
    const qreal ratio = device->devicePixelRatioF();
    QImage image(int(device->width() * ratio), int(device->height() * ratio), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    return image;
}

// Paints in the layer's own coordinates, back to front: background, gradient, shape, picture.
// Shape and picture may reach beyond the bounds unless the layer clips.
void drawContent(QPainter &painter, const SceneLayer &layer, const Presented &shown) {
    const QRectF box(QPointF(0, 0), shown.bounds);
    if (shown.backgroundColor && shown.backgroundColor->alpha() > 0)
        painter.fillRect(box, *shown.backgroundColor);
    if (!shown.gradientColors.isEmpty()) {
        QLinearGradient gradient(QPointF(layer.gradientStart.x() * box.width(), layer.gradientStart.y() * box.height()),
                                 QPointF(layer.gradientEnd.x() * box.width(), layer.gradientEnd.y() * box.height()));
        for (qsizetype index = 0; index < shown.gradientColors.size(); ++index) {
            // Colours without a location are spread evenly, so three of them fall on 0, 0.5 and 1.
            // The lower limit of 1 avoids dividing by zero for a single colour.
            const double location = index < layer.gradientLocations.size()
                                        ? layer.gradientLocations[index]
                                        : double(index) / double(std::max<qsizetype>(1, shown.gradientColors.size() - 1));
            gradient.setColorAt(std::clamp(location, 0.0, 1.0), shown.gradientColors[index]);
        }
        painter.fillRect(box, gradient);
    }
    if (layer.path) {
        // The copy allows the fill rule to be set on a const layer; odd-even is what cuts the hole
        // into a mask made of two overlapping shapes.
        QPainterPath path = *layer.path;
        path.setFillRule(Qt::OddEvenFill);
        painter.fillPath(path, shown.fillColor);
    }
    if (!layer.contents.isNull()) {
        // Contents are drawn at scale 2.
        const QSizeF size(layer.contents.width() / 2.0, layer.contents.height() / 2.0);
        // The picture keeps its own size and is not stretched to the bounds; one larger than the
        // box gives a negative offset and overhangs equally on both sides.
        const double x = (box.width() - size.width()) / 2;
        // The design is flipped, and in flipped geometry the platform's "top"
        // gravity names the edge at the larger y: the picture rests on the
        // layer's lower edge (the island on the waterline).
        const double y = layer.contentsGravity == SceneLayer::Gravity::top ? box.height() - size.height()
                                                                           : (box.height() - size.height()) / 2;
        painter.drawImage(QRectF(QPointF(x, y), size), layer.contents);
    }
}

// Qt applies the leftmost factor first: the anchor moves to the origin, the layer is transformed
// and turned about it, and then goes to its position. The corner of an unrotated 120-point layer
// centred at (744, 406) goes from (0, 0) to (-60, -60) and on to (684, 346).
QTransform placement(const SceneLayer &layer, const Presented &shown) {
    QTransform toAnchor;
    toAnchor.translate(-layer.anchorPoint.x() * shown.bounds.width(), -layer.anchorPoint.y() * shown.bounds.height());
    QTransform spin;
    spin.rotateRadians(shown.rotation);
    QTransform at;
    at.translate(layer.position.x(), layer.position.y());
    return toAnchor * shown.transform * spin * at;
}

// Needed ahead of its definition because renderInside() and renderLayer() call each other to walk
// down the tree.
void renderLayer(const SceneLayer &layer, QPainter &painter, double time);

void renderInside(const SceneLayer &layer, const Presented &shown, QPainter &painter, double time) {
    // The clip also covers the sublayers. It ends with the caller's restore() or with the buffer's
    // own painter.
    if (layer.masksToBounds)
        painter.setClipRect(QRectF(QPointF(0, 0), shown.bounds), Qt::IntersectClip);
    drawContent(painter, layer, shown);
    for (const auto &sublayer : layer.sublayers)
        renderLayer(*sublayer, painter, time);
}

void renderLayer(const SceneLayer &layer, QPainter &painter, double time) {
    if (layer.hidden)
        return;
    const Presented shown = present(layer, time);
    // This skips the sublayers as well, even those that would reach outside an empty box.
    if (shown.opacity <= 0 || shown.bounds.isEmpty())
        return;
    painter.save();
    // The layer's own placement comes first and the superlayer's transform after it, so nested
    // layers accumulate.
    painter.setTransform(placement(layer, shown) * painter.transform());
    // Masks, filters and burning need finished pixels. Opacity with sublayers needs them too:
    // faded one by one, overlapping sublayers would show through each other.
    const bool needsBuffer = layer.mask || !shown.filters.empty() || layer.linearBurnCompositing
                             || (shown.opacity < 1 && !layer.sublayers.empty());
    if (!needsBuffer) {
        painter.setOpacity(painter.opacity() * shown.opacity);
        renderInside(layer, shown, painter, time);
        painter.restore();
        return;
    }
    QImage buffer = blankLike(painter);
    {
        // This painter starts at full opacity; the layer's opacity is applied once, when the
        // buffer is drawn back. The block ends the painter before the filters edit the pixels.
        QPainter inner(&buffer);
        inner.setRenderHints(painter.renderHints());
        inner.setTransform(painter.transform());
        renderInside(layer, shown, inner, time);
        if (layer.mask) {
            QImage mask = blankLike(painter);
            {
                QPainter maskPainter(&mask);
                maskPainter.setRenderHints(painter.renderHints());
                maskPainter.setTransform(painter.transform());
                // The mask is rendered like any layer, in this layer's coordinates and at the same
                // time, so it follows the layer's movement and plays its own animations.
                renderLayer(*layer.mask, maskPainter, time);
            }
            inner.resetTransform();
            // Multiplies the buffer by the mask's alpha, so the mask's colour does not matter. A
            // mask that draws nothing erases the layer.
            inner.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            inner.drawImage(QRectF(QPointF(0, 0), QSizeF(buffer.size()) / buffer.devicePixelRatio()), mask);
        }
    }
    for (const SceneFilter &filter : shown.filters)
        applyFilter(buffer, filter);
    // The buffer's pixels are already in their final place; keeping the transform would apply it a
    // second time.
    painter.resetTransform();
    const QRectF whole(QPointF(0, 0), QSizeF(buffer.size()) / buffer.devicePixelRatio());
    // The device check is what makes the cast valid. On another kind of device the layer is drawn
    // normally, without the burn.
    if (layer.linearBurnCompositing && painter.device()->devType() == QInternal::Image) {
        // No painter mode burns: blend the pixels directly.
        linearBurn(*static_cast<QImage *>(painter.device()), buffer, painter.opacity() * shown.opacity);
    } else {
        painter.setOpacity(painter.opacity() * shown.opacity);
        painter.drawImage(whole, buffer);
    }
    painter.restore();
}

} // namespace

void SceneLayer::render(QPainter &painter, double time) const { renderLayer(*this, painter, time); }

const SceneLayer *SceneLayer::hitTest(QPointF point, double time) const {
    if (hidden)
        return nullptr;
    const Presented shown = present(*this, time);
    bool invertible = false;
    // The point arrives in the superlayer's coordinates, and the inverse placement brings it into
    // this layer's. A transform that flattens the layer to a line has no inverse, and such a layer
    // cannot be hit.
    const QPointF local = placement(*this, shown).inverted(&invertible).map(point);
    if (!invertible)
        return nullptr;
    const bool inside = QRectF(QPointF(0, 0), shown.bounds).contains(local);
    if (masksToBounds && !inside)
        return nullptr;
    // Runs backwards because the sublayer drawn last lies in front. Without clipping, a sublayer
    // can be hit outside this layer's bounds.
    for (auto sublayer = sublayers.rbegin(); sublayer != sublayers.rend(); ++sublayer) {
        if (const SceneLayer *hit = (*sublayer)->hitTest(local, time))
            return hit;
    }
    // The test is against the box and not the drawn shape, so the corner beside a disc counts as a
    // hit.
    return inside ? this : nullptr;
}

} // namespace ondrix
