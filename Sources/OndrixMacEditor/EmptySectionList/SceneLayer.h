#pragma once
#include "OndrixMacEditorExport.h"
#include <QColor>
#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTransform>
#include <QVariant>
#include <memory>
#include <optional>
#include <vector>

class QPainter;

namespace ondrix {

/// One timed change of a layer property over the landscape's two-second
/// timeline: from one value to another, or through key frames. The scene is
/// always frozen, so an animation is only ever asked for its value at a time.
struct ONDRIX_MAC_EDITOR_EXPORT SceneAnimation {
    enum class Timing { linear, easeInEaseOut };

    QString key;      // the animation's name, unique in a tree
    QString keyPath;  // "opacity", "backgroundColor", "fillColor", "colors", "transform",
                      // "transform.rotation.z", "bounds", "filters.NAME.inputX"
    QList<QVariant> values;
    QList<double> keyTimes;  // fractions 0…1; empty spaces the values evenly
    Timing timing = Timing::linear;
    double duration = 2.0;

    static SceneAnimation basic(QString key, QString keyPath, QVariant from, QVariant to, Timing timing);
    static SceneAnimation keyframe(QString key, QString keyPath, QList<QVariant> values, QList<double> keyTimes, Timing timing);

    /// The value at `time` seconds; before the start and after the end the
    /// first and last values hold (fill mode both).
    [[nodiscard]] QVariant valueAt(double time) const;
};

/// A named image filter of a layer: exposure ("CIExposureAdjust", inputEV) or
/// monochrome ("CIColorMonochrome", inputColor and inputIntensity).
struct ONDRIX_MAC_EDITOR_EXPORT SceneFilter {
    QString name;
    double inputEV = 0;
    QColor inputColor;
    double inputIntensity = 1;
};

/// A node of the landscape: geometry, content and the animations that
/// change it. Coordinates are those of the flipped 1000 × 700 design.
class ONDRIX_MAC_EDITOR_EXPORT SceneLayer {
public:
    enum class Gravity { center, top };

    explicit SceneLayer(QString layerName) : name(std::move(layerName)) {}

    QString name;
    QSizeF bounds;
    QPointF position;
    QPointF anchorPoint{0.5, 0.5};
    double opacity = 1.0;
    bool hidden = false;
    bool masksToBounds = false;
    std::optional<QColor> backgroundColor;
    QTransform transform;   // m11 m12 m13 / m21 m22 m23 / m31 m32 m33 of the 2-D part
    double rotation = 0;    // radians, about the anchor point
    // Shape content.
    std::optional<QPainterPath> path;
    QColor fillColor = Qt::black;
    // Gradient content, from startPoint to endPoint in unit coordinates.
    QList<QColor> gradientColors;
    QList<double> gradientLocations;
    QPointF gradientStart{0.5, 0}, gradientEnd{0.5, 1};
    // Image content, drawn at scale 2.
    QImage contents;
    Gravity contentsGravity = Gravity::center;
    std::vector<SceneFilter> filters;
    bool linearBurnCompositing = false;
    std::unique_ptr<SceneLayer> mask;
    std::vector<std::unique_ptr<SceneLayer>> sublayers;
    std::vector<SceneAnimation> animations;

    SceneLayer *addSublayer(std::unique_ptr<SceneLayer> layer);
    /// The layer of that name in this tree (this one included), or none.
    [[nodiscard]] SceneLayer *layerWithName(const QString &name);
    /// The layer that carries the animation of that key, or none.
    [[nodiscard]] SceneLayer *layerWithAnimation(const QString &key);
    [[nodiscard]] SceneAnimation *animation(const QString &key);
    /// Every animation of the tree by key, with its layer.
    [[nodiscard]] std::vector<std::pair<SceneLayer *, SceneAnimation *>> treeAnimations();

    /// The frontmost visible layer of the tree under a point of the
    /// superlayer's coordinates at `time`, or none.
    [[nodiscard]] const SceneLayer *hitTest(QPointF point, double time) const;
    /// Paints the tree with every animation at `time` into the painter,
    /// whose coordinates are those of this layer's superlayer.
    void render(QPainter &painter, double time) const;
};

} // namespace ondrix
