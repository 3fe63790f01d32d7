#pragma once
#include "OndrixMacEditorExport.h"
#include <QRectF>
#include <optional>

#include "OndrixMacEditor/AnimatedLayer.h"
#include "StyleKit/Graphics/GraphicsContext.h"

class QPainter;

namespace ondrix {

/// The drawing layer of the dot toggles: the current theme's upcoming-dot
/// glyph with its six parts at their own scales (0 hides a part, 1 shows it
/// at its drawn size), in the tint colour when one is set.
class ONDRIX_MAC_EDITOR_EXPORT DotAnimationLayer : public AnimatedLayer {
    Q_OBJECT
public:
    static const QStringList &scaleKeys();  // ringScale … checkmarkRingScale

    explicit DotAnimationLayer(QObject *parent = nullptr);

    [[nodiscard]] double scale(const QString &key) const { return value(key).toDouble(); }
    [[nodiscard]] std::optional<Color> tintColor() const;

    /// While set, the next update that would not animate does; the next
    /// redraw clears it.
    [[nodiscard]] bool allowsImplicitContentAnimations() const { return m_allowsImplicitContentAnimations; }
    void setAllowsImplicitContentAnimations(bool allows) { m_allowsImplicitContentAnimations = allows; }

    /// Draws the glyph at the values shown now into `bounds`.
    void draw(QPainter &painter, const QRectF &bounds);

private:
    bool m_allowsImplicitContentAnimations = false;
};

} // namespace ondrix
