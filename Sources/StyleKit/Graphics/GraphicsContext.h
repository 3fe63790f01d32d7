#pragma once
#include "StyleKitExport.h"
#include <QRectF>
#include <QString>
#include <QTransform>

#include "OrvexFoundation/Core/Color.h"
#include "StyleKit/Graphics/BezierPath.h"
#include "StyleKit/Graphics/GlyphFont.h"

namespace ondrix {

using Color = orvex::Color;

enum class BlendMode { normal, destinationOut, sourceAtop };

/// What a drawing may change and must give back: the tests compare it before
/// and after every glyph.
struct STYLE_KIT_EXPORT GraphicsStateSnapshot {
    QTransform transform;
    double alpha = 1.0;
    BlendMode blendMode = BlendMode::normal;
    int clipCount = 0;       // clips added since the context was made
    int saveDepth = 0;
    int layerDepth = 0;
    friend bool operator==(const GraphicsStateSnapshot &, const GraphicsStateSnapshot &) = default;
};

/// The drawing surface the glyphs paint on: a y-up canvas with a graphics
/// state stack, transparency layers, blend modes, clips, global alpha, path
/// fills and strokes and one text rule. Implemented over QPainter for
/// pixels and by a recorder for tests.
class STYLE_KIT_EXPORT GraphicsContext {
public:
    virtual ~GraphicsContext();

    virtual void saveGState() = 0;
    virtual void restoreGState() = 0;
    virtual void translate(double tx, double ty) = 0;
    virtual void rotate(double radians) = 0;
    virtual void scale(double sx, double sy) = 0;
    /// Global alpha, clamped to 0…1.
    virtual void setAlpha(double alpha) = 0;
    virtual void setBlendMode(BlendMode mode) = 0;
    /// Starts a layer with alpha 1 and normal blending inside; the matching
    /// end composites it with the alpha, blend mode and clip in force at begin.
    virtual void beginTransparencyLayer() = 0;
    virtual void endTransparencyLayer() = 0;
    /// Intersects the clip with the path's interior by its winding rule.
    virtual void clip(const BezierPath &path) = 0;
    virtual void fill(const BezierPath &path, const Color &color) = 0;
    /// Strokes with the path's own width, cap, join and miter limit.
    virtual void stroke(const BezierPath &path, const Color &color) = 0;
    /// The text rule: the text is laid out centred in the width of `box`,
    /// centred vertically by its measured height, moved up by `dy`, and cut
    /// by the box.
    virtual void drawText(const QString &text, const GlyphFont &font, const Color &color, const QRectF &box, double dy) = 0;

    [[nodiscard]] virtual GraphicsStateSnapshot snapshot() const = 0;

    /// The context glyph bodies draw into on this thread, or none.
    [[nodiscard]] static GraphicsContext *current();
};

/// Makes a context current on this thread for its lifetime (contexts nest).
class STYLE_KIT_EXPORT CurrentGraphicsContext {
public:
    explicit CurrentGraphicsContext(GraphicsContext &context);
    ~CurrentGraphicsContext();
    CurrentGraphicsContext(const CurrentGraphicsContext &) = delete;
    CurrentGraphicsContext &operator=(const CurrentGraphicsContext &) = delete;
};

} // namespace ondrix
