#pragma once
#include "OndrixMacEditorExport.h"
#include <QPointF>
#include <QSizeF>
#include <optional>
#include "OndrixMacEditor/TextEditor/TextAttachmentCell.h"
#include "Platform/Images/Image.h"

namespace ondrix {

/// The fixed-size cell of the style sheet's inline pictures and of the caps
/// of a token: a badge before the token's text, an empty spacer after it.
/// The picture sits `baselineOffset` points below the baseline.
class ONDRIX_MAC_EDITOR_EXPORT TextTokenAttachmentCell final : public TextAttachmentCell {
public:
    TextTokenAttachmentCell(QSizeF size, double baselineOffset, std::optional<platform::Image> image = std::nullopt);
    ~TextTokenAttachmentCell() override;

    [[nodiscard]] QSizeF size() const { return m_size; }
    [[nodiscard]] double baselineOffset() const { return m_baselineOffset; }
    [[nodiscard]] const std::optional<platform::Image> &image() const { return m_image; }

    [[nodiscard]] QSizeF cellSize() const { return m_size; }
    /// The base cell's offset (none) lowered by `baselineOffset`.
    [[nodiscard]] QPointF cellBaselineOffset() const { return QPointF(0, -m_baselineOffset); }

    [[nodiscard]] QRectF cellFrame(platform::TextAttachment &attachment, double availableWidth,
                                   const platform::AttributedString *text, qsizetype characterIndex) override;
    void draw(QPainter &painter, const QRectF &frame, platform::TextAttachment &attachment,
              const TextAttachmentCellContext &context) override;

private:
    QSizeF m_size;
    double m_baselineOffset;
    std::optional<platform::Image> m_image;
};

} // namespace ondrix
