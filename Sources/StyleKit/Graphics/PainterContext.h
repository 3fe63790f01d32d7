#pragma once
#include "StyleKitExport.h"
#include <memory>
#include <vector>

#include "StyleKit/Graphics/GraphicsContext.h"

class QPainter;
class QImage;

namespace ondrix {

/// The graphics context over a QPainter. The painter's transform on entry
/// is the canvas transform (y up for glyph canvases); transparency layers are
/// offscreen premultiplied images the size of the painter's device.
class STYLE_KIT_EXPORT PainterContext final : public GraphicsContext {
public:
    explicit PainterContext(QPainter &painter);
    ~PainterContext() override;

    /// Sets `painter` up for a canvas of `canvasHeight` points drawn at
    /// `scale` pixels per point, origin lower left and y up unless `flipped`.
    static void prepareCanvas(QPainter &painter, double canvasHeight, double scale, bool flipped);

    void saveGState() override;
    void restoreGState() override;
    void translate(double tx, double ty) override;
    void rotate(double radians) override;
    void scale(double sx, double sy) override;
    void setAlpha(double alpha) override;
    void setBlendMode(BlendMode mode) override;
    void beginTransparencyLayer() override;
    void endTransparencyLayer() override;
    void clip(const BezierPath &path) override;
    void fill(const BezierPath &path, const Color &color) override;
    void stroke(const BezierPath &path, const Color &color) override;
    void drawText(const QString &text, const GlyphFont &font, const Color &color, const QRectF &box, double dy) override;
    [[nodiscard]] GraphicsStateSnapshot snapshot() const override;

private:
    struct State {
        double alpha = 1.0;
        BlendMode blendMode = BlendMode::normal;
        int clipCount = 0;
    };
    struct Layer;

    [[nodiscard]] QPainter &painter() const;

    QPainter &m_base;
    std::vector<State> m_states;
    std::vector<std::unique_ptr<Layer>> m_layers;
    int m_saveDepth = 0;
};

} // namespace ondrix
