#pragma once
#include "StyleKitExport.h"
#include <QStringList>
#include <vector>

#include "StyleKit/Graphics/GraphicsContext.h"

namespace ondrix {

/// A graphics context that paints nothing and writes down every call with
/// the state it was made in, so tests can check what a drawing does (its
/// transforms, layers, knock-outs, colours and balance) without pixels.
class STYLE_KIT_EXPORT RecordingContext final : public GraphicsContext {
public:
    struct Command {
        QString name;              // "save", "fill", "layer", …
        QString detail;            // the arguments as text
        GraphicsStateSnapshot state;  // the state the command ran in
        QRectF bounds;             // fill/stroke/clip/text: the box on the canvas
        Color color;               // fill/stroke/text colour
    };

    RecordingContext() = default;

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

    [[nodiscard]] const std::vector<Command> &commands() const { return m_commands; }
    /// One line per command, "name detail".
    [[nodiscard]] QStringList lines() const;
    /// Restores and layer ends with nothing to match.
    [[nodiscard]] int unmatchedCalls() const { return m_unmatched; }

private:
    void record(const QString &name, const QString &detail, QRectF bounds = {}, Color color = {});

    std::vector<GraphicsStateSnapshot> m_stack{GraphicsStateSnapshot{}};
    std::vector<int> m_layerSaveDepths;
    std::vector<Command> m_commands;
    int m_unmatched = 0;
};

} // namespace ondrix
