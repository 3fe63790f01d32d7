#pragma once
#include "OndrixMacEditorExport.h"
#include <QHash>
#include <QImage>
#include <QWidget>
#include <memory>

#include "OndrixMacEditor/EmptySectionList/SceneLayer.h"

namespace ondrix {

/// A view showing a landscape layer tree in its 1000 × 700 design, scaled
/// to cover the view. A scene view freezes every animation of the tree at
/// `progress` seconds of the two-second timeline; an illustration shows its
/// start. Clicks and keys on the landscape do nothing and go no further.
class ONDRIX_MAC_EDITOR_EXPORT LandscapeView : public QWidget {
    Q_OBJECT
public:
    static constexpr QSizeF designSize{1000, 700};

    ~LandscapeView() override;

    [[nodiscard]] SceneLayer &rootLayer() const { return *m_root; }

    /// Seconds into the timeline; every change re-applies the animations.
    [[nodiscard]] float progress() const { return m_progress; }
    void setProgress(float progress);
    [[nodiscard]] bool isSceneView() const { return m_isSceneView; }
    /// Every animation of the tree by key, collected when the scene was prepared.
    [[nodiscard]] const QHash<QString, std::pair<SceneLayer *, SceneAnimation *>> &layerTreeAnimations() const {
        return m_layerTreeAnimations;
    }
    /// Moves a layer horizontally (the moon's shadow), keeping its y.
    void setLayerPositionX(const QString &layerName, double x);

    /// The landscape at the current progress, at `size` points and `scale`.
    [[nodiscard]] QImage renderImage(QSize size, double scale) const;
    /// The layer under a point of the view, or none.
    [[nodiscard]] const SceneLayer *layerAt(QPointF point) const;
    /// The frozen moment shown now, in seconds (0 for an illustration).
    [[nodiscard]] double shownTime() const { return m_isSceneView ? double(m_progress) : 0.0; }

    [[nodiscard]] QSize sizeHint() const override { return QSize(500, 350); }

protected:
    explicit LandscapeView(QWidget *parent);

    /// Collects the tree's animations and freezes them at 0.2 seconds.
    void prepareScene();
    /// A picture of the landscape by name; a missing picture stops the process.
    [[nodiscard]] static QImage requiredImage(const QString &name);

    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *) override {}
    /// An illustration reports the layer under a click, for tuning the
    /// layout; a scene view ignores clicks.
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *) override {}

    std::unique_ptr<SceneLayer> m_root;

private:
    float m_progress = 0;
    bool m_isSceneView = false;
    QHash<QString, std::pair<SceneLayer *, SceneAnimation *>> m_layerTreeAnimations;
    mutable QImage m_rendered;
    mutable bool m_renderedIsCurrent = false;
};

/// Colours of the landscape as the design gives them, 0…1 per component.
[[nodiscard]] inline QColor sceneColor(double red, double green, double blue, double alpha) {
    return QColor::fromRgbF(float(red), float(green), float(blue), float(alpha));
}

/// The moon's disc and the mask with the round hole that is its shadow.
[[nodiscard]] ONDRIX_MAC_EDITOR_EXPORT QPainterPath discPath();
[[nodiscard]] ONDRIX_MAC_EDITOR_EXPORT QPainterPath shadowMaskPath();

/// An identity transform with the two second-row values given.
[[nodiscard]] inline QTransform sceneShear(double m21, double m22) { return QTransform(1, 0, 0, m21, m22, 0, 0, 0, 1); }

// Parts both landscapes share; the animation keys differ between the trees.

/// A disc of 120 points masked by a shadow layer, turning against the sky.
[[nodiscard]] ONDRIX_MAC_EDITOR_EXPORT std::unique_ptr<SceneLayer> makeMoon(const QString &name, const QString &maskName, QPointF maskPosition,
                                                   const QColor &fill, double opacity, const QString &rotationKey,
                                                   double fromRotation, double toRotation);
/// The sun's disc, reddening towards the evening.
[[nodiscard]] ONDRIX_MAC_EDITOR_EXPORT std::unique_ptr<SceneLayer> makeSun(const QString &name, const QString &colorKey);
/// The stars mirrored in the sea.
[[nodiscard]] ONDRIX_MAC_EDITOR_EXPORT std::unique_ptr<SceneLayer> makeStarsReflection(const QImage &stars, const QString &opacityKey);
/// The sky's twin in the sea, turning the other way.
[[nodiscard]] ONDRIX_MAC_EDITOR_EXPORT std::unique_ptr<SceneLayer> makeSkyReflection(const QString &opacityKey);
/// The island's shadow on the sea, swinging with the sun.
[[nodiscard]] ONDRIX_MAC_EDITOR_EXPORT std::unique_ptr<SceneLayer> makeIslandShadow(QSizeF bounds, QPointF position, const QImage &image,
                                                           const QString &opacityKey);

/// A layer with its bounds, position and anchor.
[[nodiscard]] ONDRIX_MAC_EDITOR_EXPORT std::unique_ptr<SceneLayer> makeLayer(const QString &name, QSizeF bounds, QPointF position,
                                                    QPointF anchor = QPointF(0.5, 0.5));

} // namespace ondrix
